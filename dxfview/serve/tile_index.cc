#include "serve/tile_index.h"

#include <algorithm>
#include <cmath>

#include "frontend/draw.h"
#include "frontend/walks.h"
#include "interrupts.h"
#include "output/backend.h"

namespace dxfview::serve {

bool ServedList::LoadGroup(long g, ENTITA** records, int* n) {
  if (g < 0 || g > LastGrup) return false;
  ReadGrup(g, 0);
  if (BufGrup != g || !GrupLoaded || GetErr() != DL_OK) return false;
  *records = GrupBuf;
  *n = g == LastGrup ? NumEnt : GRUP_ENTS;
  return true;
}

void ServedList::KeepFileNames() const {
  KeepLeftover(Leftover::kGroups, GrupFileName);
  KeepLeftover(Leftover::kTexts, TXFileName);
}

Tiling Tiling::Of(const Box& bounds, long entities) {
  Tiling t;
  double cx = 0, cy = 0, span = 0;
  if (!bounds.empty()) {
    cx = bounds.x0 / 2 + bounds.x1 / 2, cy = bounds.y0 / 2 + bounds.y1 / 2;
    span = std::fmax(bounds.x1 - bounds.x0, bounds.y1 - bounds.y0);
  }
  // A margin of 2% each side, as a picture of the whole drawing has; a drawing of one point
  // gets a side in proportion to where it lies.
  if (!(span > 0) || !std::isfinite(span))
    span = std::fmax(1, std::fmax(std::fabs(cx), std::fabs(cy)) * 1e-6);
  t.side = span * 1.04;
  t.x0 = cx - t.side / 2, t.y1 = cy + t.side / 2;
  // Deep enough that a deepest tile holds some tens of entities of an even drawing, and not so
  // deep that a tile's corners lose their digits.
  const double per_side = std::sqrt(std::fmax(double(entities), 1) / 64);
  t.max_level = std::clamp(int(std::ceil(std::log2(std::fmax(per_side, 1)))) + 2, 4, 20);
  return t;
}

bool Tiling::Valid(int z, long long x, long long y) const {
  if (z < 0 || z > max_level) return false;
  const long long n = 1ll << z;
  return x >= 0 && y >= 0 && x < n && y < n;
}

Box Tiling::TileBox(int z, long long x, long long y) const {
  const double s = side / double(1ll << z);
  Box b;
  b.Add(x0 + double(x) * s, y1 - double(y + 1) * s);
  b.Add(x0 + double(x + 1) * s, y1 - double(y) * s);
  return b;
}

namespace {

// Takes the primitives of the index's walk, which draws nothing.
struct Nowhere : Backend {
  void Line(double, double, double, double, const Paint&) override {}
  void Circle(double, double, double, const Paint&, bool) override {}
  void Ellipse(double, double, double, double, double, const Paint&) override {}
  void Path(const std::vector<Segment>&, const Paint&, double) override {}
  void Fill(const std::vector<Segment>&, const Paint&) override {}
  void Polygon(const double*, int, const Paint&) override {}
  void Band(const double*, const Paint&) override {}
  void Text(const TextRun&, const Paint&) override {}
  bool KeepsBlocks() const override { return false; }  // as the PNG backend
};

bool Needed(const ENTITA& e) {
  return (Flags(e) & kInBlock) || e.Ch1 == kBlock || e.Ch1 == kLinetype || e.Ch1 == kLinetypeDash;
}

}  // namespace

void TileIndex::Mark(long first, long last, const Box& box, bool always) {
  for (long g = std::max(first, 0l); g <= last && g < long(boxes_.size()); ++g) {
    boxes_[g].Add(box);
    if (always) always_[g] = 1;
  }
}

bool TileIndex::Build(ServedList& list, const std::vector<Layer>& layers, const Box& bounds,
                      const std::function<void(long group, ENTITA*)>& also) {
  const long n = list.Groups();
  boxes_.assign(n, Box());
  always_.assign(n, 0);
  texts_.assign(n, 0);
  layer_counts_.assign(layers.size(), 0);
  // Through a window that nothing meets, the walk tests every entity of model space against
  // it, with the box a picture through any window would test.
  View view = ViewOf(bounds, &bounds);
  view.box = Box();
  Nowhere nowhere;
  Drawer draw(nowhere, layers, view);
  Box entity;
  bool unplaced = false;
  draw.ObserveBoxes([&](const Box& b) {
    if (b.empty()) unplaced = true;
    entity.Add(b);
  });
  long begun = 0;  // the group of the entity whose boxes come
  bool insert = false;
  auto count = [&](double layer) {
    if (layer >= 0 && layer < double(layer_counts_.size())) ++layer_counts_[std::size_t(layer)];
  };
  for (long g = 0; g < n; ++g) {
    ENTITA* r;
    int k;
    if (!list.LoadGroup(g, &r, &k)) return false;
    for (int i = 0; i < k; ++i) {
      ENTITA& e = r[i];
      if (Needed(e)) always_[g] = 1;
      const bool model = !Needed(e) && !(Flags(e) & kHidden);
      if (model && (e.Ch1 == kText || e.Ch1 == kMText)) texts_[g] = 1;
      if (!Continues(e.Ch1) && model && IsEntity(e.Ch1)) {
        insert = e.Ch1 == kInsert || e.Ch1 == kDimension;
        if (!insert) count(e.IVal);
      } else if (e.Ch1 == kInsertEnd && insert) {
        count(e.Val5), insert = false;
      }
      draw.Record(e, e.Ch1 == kText || e.Ch1 == kMText ? list.GetEntText(&e) : nullptr);
      if (also) also(g, &e);
      if (!Continues(e.Ch1)) {
        // What came before this record belongs to groups begun..g: the last entity's boxes
        // (a polyline's once its last vertex is known), and this one's own.
        Mark(begun, g, entity, unplaced);
        entity = Box(), unplaced = false, begun = g;
      }
    }
  }
  draw.Finish();
  Mark(begun, n - 1, entity, unplaced);
  return true;
}

std::vector<long> TileIndex::GroupsFor(const Box& w) const {
  std::vector<long> out;
  for (long g = 0; g < long(boxes_.size()); ++g) {
    const Box& b = boxes_[g];
    const bool meets = !b.empty() && !(b.x1 < w.x0 || b.x0 > w.x1 || b.y1 < w.y0 || b.y0 > w.y1);
    if (always_[g] || meets) out.push_back(g);
  }
  return out;
}

std::vector<long> TileIndex::TextGroups() const {
  std::vector<long> out;
  for (long g = 0; g < long(texts_.size()); ++g)
    if (texts_[g]) out.push_back(g);
  return out;
}

long WalkGroups(ServedList& list, const std::vector<long>& groups,
                const std::function<void(ENTITA*)>& f, bool* failed) {
  long handed = 0, last = -2;
  for (long g : groups) {
    ENTITA* r;
    int k;
    if (!list.LoadGroup(g, &r, &k)) {
      if (failed) *failed = true;
      return handed;
    }
    int i = 0;
    // An entity begun in a group passed over misses the window: its records here are not drawn.
    if (g != last + 1)
      while (i < k && Continues(r[i].Ch1)) ++i;
    for (; i < k; ++i, ++handed) f(r + i);
    last = g;
  }
  return handed;
}

}  // namespace dxfview::serve
