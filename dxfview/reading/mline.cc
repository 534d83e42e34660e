// An MLINE's vertices carry its final geometry: for each element, its parameters along the
// vertex's miter, the first of which is the element's distance from the vertex, scale and
// justification applied (as ezdxf's virtual_entities reads them). Its style (in the OBJECTS
// section, after the entities) is not needed for where the lines lie; a vertex that lacks an
// element's parameters takes the STANDARD style's offsets (0.5 and -0.5, scaled, justified).
#include <cmath>
#include <vector>

#include "reading/figures.h"

namespace dxfview {
namespace {

constexpr std::size_t kMaxElements = 1024;

struct MVertex {
  double x = 0, y = 0, mx = 0, my = 0;
  std::vector<double> offsets;  // each element's first parameter (NaN: none given)
};

}  // namespace

void MLineEdges(const dxf::RawGroups& g, std::vector<FigureEdge>* out) {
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
        justification = int(it.real);
        break;
      case 71:
        flags = int(it.real);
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
  if (v.size() < 2 || elements == 0) return;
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
      if (out->size() >= kMaxFigureEdges) return;
      const MVertex &a = v[i], &b = v[(i + 1) % n];
      const double da = offset(a, e), db = offset(b, e);
      out->push_back(
          FigureEdge{a.x + a.mx * da, a.y + a.my * da, b.x + b.mx * db, b.y + b.my * db, 0});
    }
}

}  // namespace dxfview
