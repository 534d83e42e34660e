#include "serve/spatial_order.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "frontend/walks.h"

namespace dxfview::serve {
namespace {

constexpr int kBits = 6;  // per pass: 64 lists
constexpr int kLists = 1 << kBits;

bool HasText(char k) {
  return k == kText || k == kMText || k == kInsert || k == kDimension || k == kBlock;
}
bool Needed(const ENTITA& e) {
  return (Flags(e) & kInBlock) || e.Ch1 == kBlock || e.Ch1 == kLinetype || e.Ch1 == kLinetypeDash;
}

// One entity's records, with the texts of those that have one.
struct Entity {
  std::vector<ENTITA> records;
  std::vector<std::string> texts;
  void Clear() { records.clear(), texts.clear(); }
};

// The Z-order key of where e begins: its head's point, or its first vertex or boundary point
// for a polyline or a hatch, whose head holds none. 12 bits of x and of y.
std::uint32_t Key(const Entity& e, const Tiling& t) {
  double x = NAN, y = NAN;
  for (const ENTITA& r : e.records) {
    if (r.Ch1 == kPoly || r.Ch1 == kHatch) continue;
    if (std::isfinite(r.Val1) && std::isfinite(r.Val2)) {
      x = r.Val1, y = r.Val2;
      break;
    }
  }
  auto cell = [&](double v) -> std::uint32_t {
    if (!std::isfinite(v)) return 0;
    const double c = std::floor(v * 4096);
    return std::uint32_t(c < 0 ? 0 : c > 4095 ? 4095 : c);
  };
  const std::uint32_t cx = cell((x - t.x0) / t.side), cy = cell((t.y1 - y) / t.side);
  std::uint32_t key = 0;
  for (int b = 11; b >= 0; --b) key = (key << 2) | (((cy >> b) & 1) << 1) | ((cx >> b) & 1);
  return key;  // 24 bits
}

// Appends e's records to out; owner numbers the records appended to out so far when out is the
// copy (its continuations name their entity's record there).
bool Append(ServedList& out, Entity& e, long* owner) {
  long head = owner ? *owner : 0;
  for (std::size_t i = 0; i < e.records.size(); ++i) {
    ENTITA r = e.records[i];
    if (owner && i > 0 && Continues(r.Ch1)) r.IVal = std::int32_t(head);
    out.Add(r.Ch1, r.Ch2, r.Ch3, r.Ch4, r.Val1, r.Val2, r.Val3, r.Val4, r.Val5, r.IVal,
            HasText(r.Ch1) ? e.texts[i].data() : nullptr);
    if (out.GetErr() == DL_ERR_TEXTCUT) out.ClearErr();
    if (out.GetErr() != DL_OK) return false;
    if (owner) ++*owner;
  }
  return true;
}

// Walks list entity by entity: f(entity, needed) for each, an entity of a block or a pen
// needed by every picture.
template <class F>
bool Entities(ServedList& list, F f) {
  Entity e;
  bool needed = false;
  for (long g = 0; g < list.Groups(); ++g) {
    ENTITA* r;
    int n;
    if (!list.LoadGroup(g, &r, &n)) return false;
    for (int i = 0; i < n; ++i) {
      // A record that needs its place in order goes as it is, as does an orphan continuation.
      const bool starts = !Continues(r[i].Ch1) || e.records.empty() || Needed(r[i]);
      if (starts && !e.records.empty()) {
        if (!f(e, needed)) return false;
        e.Clear();
      }
      if (starts) needed = Needed(r[i]);
      e.records.push_back(r[i]);
      e.texts.emplace_back(HasText(r[i].Ch1) ? list.GetEntText(r + i) : "");
      if (list.GetErr() != DL_OK && list.GetErr() != DL_ERR_TEXTCUT) return false;
    }
  }
  return e.records.empty() || f(e, needed);
}

bool Failed(const ServedList& l) {
  return l.GetErr() != DL_OK && l.GetErr() != DL_ERR_TEXTCUT;
}

}  // namespace

double BoxSpread(const Box& b, const Tiling& t) {
  return b.empty() ? 0 : std::fmin((b.x1 - b.x0) * (b.y1 - b.y0) / (t.side * t.side), 1);
}

double GroupSpread(const TileIndex& index, const Tiling& t) {
  if (index.groups() == 0) return 0;
  double sum = 0;
  for (const Box& b : index.boxes()) sum += BoxSpread(b, t);
  return sum / double(index.groups());
}

std::unique_ptr<ServedList> SpatialCopy(ServedList& in, const Tiling& t, std::string* why) {
  auto out = std::make_unique<ServedList>();
  long numbered = 0;
  *why = "the display list failed while copying it in spatial order";
  if (Failed(*out)) return nullptr;
  {
    std::vector<std::unique_ptr<ServedList>> coarse(kLists);
    for (auto& l : coarse) l = std::make_unique<ServedList>();
    const bool read = Entities(in, [&](Entity& e, bool needed) {
      if (needed) return Append(*out, e, &numbered);
      return Append(*coarse[Key(e, t) >> (24 - kBits)], e, nullptr);
    });
    if (!read) return nullptr;
    // Each coarse list, split by the next six bits of the key, into the copy in key order.
    for (auto& c : coarse) {
      std::vector<std::unique_ptr<ServedList>> fine(kLists);
      for (auto& l : fine) l = std::make_unique<ServedList>();
      if (!Entities(*c, [&](Entity& e, bool) {
            return Append(*fine[(Key(e, t) >> (24 - 2 * kBits)) & (kLists - 1)], e, nullptr);
          }))
        return nullptr;
      c.reset();
      for (auto& f : fine) {
        if (Failed(*f) ||
            !Entities(*f, [&](Entity& e, bool) { return Append(*out, e, &numbered); }))
          return nullptr;
        f.reset();
      }
    }
  }
  if (Failed(*out)) return nullptr;
  why->clear();
  return out;
}

}  // namespace dxfview::serve
