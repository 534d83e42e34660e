// An MLINE's vertices carry its final geometry: for each element, its parameters along the
// vertex's miter, the first of which is the element's distance from the vertex, scale and
// justification applied (as ezdxf's virtual_entities reads them). Its style (in the OBJECTS
// section, after the entities) is not needed for where the lines lie; a vertex that lacks an
// element's parameters takes the STANDARD style's offsets (0.5 and -0.5, scaled, justified).
#include <algorithm>
#include <cmath>
#include <vector>

#include "records.h"

#include "reading/figures.h"

namespace dxfview {
namespace {

constexpr std::size_t kMaxElements = 1024;

struct MVertex {
  double x = 0, y = 0, mx = 0, my = 0;
  std::vector<double> offsets;  // each element's first parameter (NaN: none given)
};

// A 16-bit integer of the file's: any other number is none of its values.
int Small(double v) {
  return v >= -32768 && v <= 32767 ? int(v) : 0;
}

}  // namespace

long MLineEdges(const dxf::RawGroups& g, std::vector<FigureEdge>* out) {
  std::vector<MVertex> v;
  double scale = 1;
  int justification = 0, flags = 0;
  long elements = 0;
  bool first_param = false;  // the next 41 is its element's first
  for (const dxf::RawGroups::Item& it : g.items()) {
    switch (it.code) {
      case 40:
        scale = it.real;
        break;
      case 70:
        justification = Small(it.real);
        break;
      case 71:
        flags = Small(it.real);
        break;
      case 73:
        elements = it.real >= 0 && it.real <= double(kMaxElements) ? long(it.real) : 0;
        break;
      case 11:
        if (v.size() >= kMaxFigureEdges) break;
        v.emplace_back();
        v.back().x = it.real;
        break;
      case 21:
        if (!v.empty()) v.back().y = it.real;
        break;
      case 13:
        if (!v.empty()) v.back().mx = it.real;
        break;
      case 23:
        if (!v.empty()) v.back().my = it.real;
        break;
      case 74:
        if (!v.empty() && v.back().offsets.size() < kMaxElements) {
          v.back().offsets.push_back(NAN);
          first_param = it.real >= 1;
        }
        break;
      case 41:
        if (first_param && !v.empty() && !v.back().offsets.empty())
          v.back().offsets.back() = it.real;
        first_param = false;
        break;
      default:
        break;
    }
  }
  for (const MVertex& m : v) elements = std::max(elements, long(m.offsets.size()));
  if (v.size() < 2 || elements == 0) return 0;
  // The STANDARD style's two elements, where the vertex says nothing.
  const double shift = justification == 0 ? 0.5 : justification == 2 ? -0.5 : 0;
  auto offset = [&](const MVertex& m, long e) {
    if (std::size_t(e) < m.offsets.size() && !std::isnan(m.offsets[std::size_t(e)]))
      return m.offsets[std::size_t(e)];
    return e == 0 ? scale * (0.5 - shift) : e == 1 ? scale * (-0.5 - shift) : 0.0;
  };
  const bool closed = (flags & 2) != 0;
  const std::size_t n = v.size(), segments = closed ? n : n - 1;
  for (long e = 0; e < elements; ++e)
    for (std::size_t i = 0; i < segments; ++i) {
      if (out->size() >= kMaxFigureEdges) return elements;
      const MVertex &a = v[i], &b = v[(i + 1) % n];
      const double da = offset(a, e), db = offset(b, e);
      out->push_back(
          FigureEdge{a.x + a.mx * da, a.y + a.my * da, b.x + b.mx * db, b.y + b.my * db, 0});
    }
  return elements;
}

// An MLINESTYLE: its name (2) and handle (5); after its elements' number (71), each element's
// offset (49), colour (62) and linetype (6). The fill colour (62) comes before them.
void MLineColours::Style(const dxf::RawGroups& g) {
  std::vector<int> colours;
  bool elements = false;
  for (const dxf::RawGroups::Item& it : g.items()) {
    if (it.code == 71) elements = true;
    if (elements && it.code == 49 && colours.size() < kMaxElements) colours.push_back(256);
    if (elements && it.code == 62 && !colours.empty())
      colours.back() = it.real >= 0 && it.real <= 256 ? int(it.real) : 256;
  }
  if (styles_.size() >= 4096) return;  // a drawing has a few
  if (!g.Text(5).empty()) styles_["#" + g.Text(5)] = colours;
  if (!g.Text(2).empty()) styles_[g.Text(2)] = colours;
}

void MLineColours::Use(std::int32_t head, const dxf::RawGroups& g, long elements, long edges) {
  if (uses_.size() >= kMaxFigureEdges) return;
  const std::string& handle = g.Text(340);
  uses_.push_back(Use_{head, handle.empty() ? "" : "#" + handle, g.Text(2), elements, edges});
}

void MLineColours::Apply(DISPLIST& list) const {
  // Each use's element colours: none where its style is not known (by its handle, else its
  // name) or all its elements are the MLINE's own colour (BYBLOCK).
  std::vector<const std::vector<int>*> colours;
  bool any = false;
  for (const Use_& u : uses_) {
    auto it = styles_.find(u.handle);
    if (it == styles_.end()) it = styles_.find(u.name);
    const std::vector<int>* c = it != styles_.end() ? &it->second : nullptr;
    if (c != nullptr && long(c->size()) != u.elements) c = nullptr;  // not of this MLINE
    if (c != nullptr && std::all_of(c->begin(), c->end(), [](int k) { return k == 0; }))
      c = nullptr;
    colours.push_back(c);
    any = any || c != nullptr;
  }
  if (!any) return;
  std::size_t next = 0;  // the next use, in the order of their heads
  long n = 0;
  const Use_* in = nullptr;
  const std::vector<int>* now = nullptr;
  for (ENTITA* r = list.First(); r != nullptr; r = list.Next(), ++n) {
    if (in != nullptr && r->Ch1 == kEdge && n - in->head <= in->edges) {
      const long per = std::max(in->edges / std::max(in->elements, 1L), 1L);
      const long e = (n - in->head - 1) / per;
      const int c = e < long(now->size()) ? (*now)[std::size_t(e)] : 0;
      if (c == 256)
        r->Ch3 = 0, r->Ch4 = char(Flags(*r) | kByLayer);
      else if (c > 0)
        r->Ch3 = char(c), r->Ch4 = char(Flags(*r) & ~kByLayer);
      continue;
    }
    in = nullptr;
    while (next < uses_.size() && uses_[next].head < n) ++next;
    if (next == uses_.size()) break;
    if (uses_[next].head == n && colours[next] != nullptr) in = &uses_[next], now = colours[next];
  }
}

}  // namespace dxfview
