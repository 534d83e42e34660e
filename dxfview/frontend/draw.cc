#include "frontend/draw.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "frontend/colours.h"
#include "frontend/font.h"
#include "frontend/layout.h"
#include "frontend/mtext_codes.h"
#include "frontend/mtext_runs.h"
#include "frontend/text.h"

namespace dxfview {

namespace {
constexpr double kPi = 3.14159265358979323846;
// The records a backend without block definitions keeps of the blocks, at most: a drawing's
// blocks are few and small, and a crafted one gets inserts drawn empty past this.
constexpr std::size_t kKeptBytes = std::size_t(64) << 20;
constexpr int kDepth = 16;  // nested inserts drawn, at most
}  // namespace

struct Drawer::Block {
  double bx = 0, by = 0;
  Box box;  // of its own entities; with its inserts' once resolved (BoxOf)
  // The inserts in it, placed into its box when first asked for: a block may insert one
  // defined after it.
  std::vector<std::pair<ENTITA, ENTITA>> uses;
  int resolved = 0;             // 1 being resolved, 2 resolved
  std::vector<ENTITA> records;  // for a backend that does not keep blocks
  std::vector<std::string> texts;
  bool kept = true;
  // For a backend that keeps blocks: whether its definition has passed, whether it is one of
  // a name defined before, and how deep the uses in it go.
  // Settled: closed, and so is every block its uses lead to (which then cannot lead to a
  // block whose definition has not passed).
  bool closed = false, again = false, settled = false;
  int depth = 0;
};

View ViewOf(const Box& extent, const Box* window) {
  View v;
  v.window = window != nullptr;
  v.box = window ? *window : extent;
  if (v.box.empty()) v.box.x0 = 0, v.box.y0 = 0, v.box.x1 = 1, v.box.y1 = 1;
  double w = std::fmax(v.box.x1 - v.box.x0, 1e-9), h = std::fmax(v.box.y1 - v.box.y0, 1e-9);
  // Far from the origin a nanometre is below a double's precision, and a box of none could not
  // be placed in a picture: it takes the least size its coordinates express.
  if (v.box.x0 + w == v.box.x0) w = std::fabs(v.box.x0) * 1e-9;
  if (v.box.y1 - h == v.box.y1) h = std::fabs(v.box.y1) * 1e-9;
  // A box of no height or width grows down and right from its top left, where the picture is
  // placed.
  v.box.x1 = v.box.x0 + w, v.box.y0 = v.box.y1 - h;
  v.w = w, v.h = h;
  v.margin = window ? 0 : 0.02 * std::fmax(w, h);
  v.point_r = 0.002 * std::fmax(w, h);
  return v;
}

Drawer::Drawer(Backend& out, const std::vector<Layer>& layers, const View& view)
    : Drawer(out, layers, view, nullptr, nullptr, nullptr, nullptr, 0) {}

Drawer::Drawer(Backend& out, const std::vector<Layer>& layers, const View& view, Blocks* blocks,
               Dashes* dashes, long long* budget, LeftOut* left_out, int depth)
    : out_(out),
      draw_(&out),
      layers_(layers),
      view_(view),
      blocks_(blocks),
      dashes_(dashes),
      budget_(budget ? budget : &own_budget_),
      left_out_(left_out ? left_out : &own_left_out_),
      depth_(depth) {
  if (blocks_ == nullptr) own_blocks_ = std::make_unique<Blocks>(), blocks_ = own_blocks_.get();
  if (dashes_ == nullptr) own_dashes_ = std::make_unique<Dashes>(), dashes_ = own_dashes_.get();
}

Drawer::~Drawer() = default;

void Drawer::Finish() {
  FlushPoly();
  FlushHatch();
  CloseBlock();
}

// A block's records are kept as they pass, for a backend that draws them again per insert.
void Drawer::Record(const ENTITA& e, const char* text) {
  if (depth_ == 0) *budget_ += 100, uses_budget_ += 16, *pattern_budget_ += kPatternPiecesPerRecord;
  if (filling_ != nullptr && (Flags(e) & kInBlock) && e.Ch1 != kBlock && filling_->kept &&
      !out_.KeepsBlocks()) {
    const std::size_t bytes = sizeof e + sizeof(std::string) + (text ? std::strlen(text) : 0);
    if (kept_bytes_ + bytes > kKeptBytes) {
      filling_->kept = false, filling_->records.clear(), filling_->texts.clear();
    } else {
      kept_bytes_ += bytes;
      filling_->records.push_back(e);
      filling_->texts.emplace_back(text ? text : "");
    }
  }
  if (e.Ch1 != kVertex && e.Ch1 != kEdge) FlushPoly();
  if (e.Ch1 != kHatchPath && e.Ch1 != kHatchLine && e.Ch1 != kHatchDash) FlushHatch();
  if (!(Flags(e) & kInBlock)) CloseBlock();
  // A backend without block definitions draws a block only through its inserts: the
  // definition passes to nothing, for the block's box.
  draw_ = in_block_ && depth_ == 0 && !out_.KeepsBlocks() ? &nothing_ : &out_;
  if (e.Ch1 != kBlock && !Continues(e.Ch1)) hidden_ = (Flags(e) & kHidden) != 0;
  if (hidden_ && e.Ch1 != kBlock) return;  // with its continuations
  Box b;
  switch (e.Ch1) {
    case kBlock:
      CloseBlock();
      filling_ = &(*blocks_)[e.IVal];
      filling_id_ = e.IVal;
      {
        const bool again = filling_->closed || filling_->again;
        *filling_ = Block();
        filling_->again = again;
      }
      filling_->bx = e.Val1, filling_->by = e.Val2;
      if (out_.KeepsBlocks()) out_.BeginBlock(e.IVal);
      in_block_ = true;
      if (!out_.KeepsBlocks()) draw_ = &nothing_;
      break;
    case kLine:
      b.Add(e.Val1, e.Val2), b.Add(e.Val3, e.Val4);
      if (!Outside(e, b)) draw_->Line(e.Val1, e.Val2, e.Val3, e.Val4, PaintOf(e));
      break;
    case kCircle:
      b.AddCircle(e.Val1, e.Val2, e.Val3);
      if (!Outside(e, b)) draw_->Circle(e.Val1, e.Val2, e.Val3, PaintOf(e), false);
      break;
    case kArc:
      b.AddCircle(e.Val1, e.Val2, e.Val3);
      if (!Outside(e, b)) Arc(e);
      break;
    case kEllipse:
    case kSolid:
    case kFace:
    case kInsert:
    case kDimension:
      head_ = e;
      break;
    case kEllipseEnd:
      b.AddCircle(head_.Val1, head_.Val2, std::hypot(head_.Val3, head_.Val4));
      if (!Outside(head_, b)) Ellipse(head_, e.Val1, e.Val2);
      break;
    case kSolidEnd: {
      const double xy[8] = {head_.Val1, head_.Val2, head_.Val3, head_.Val4,
                            e.Val3,     e.Val4,     e.Val1,     e.Val2};
      for (int i = 0; i < 8; i += 2) b.Add(xy[i], xy[i + 1]);
      if (Outside(head_, b)) break;
      if (head_.Ch1 == kFace) {
        Face(head_, e);
        break;
      }
      draw_->Polygon(xy, 4, PaintOf(head_));
      break;
    }
    case kPoly:
    case kMLine:
    case kMesh:
    case kProxy:
      poly_ = e;
      path_.clear();
      arrow_ready_ = false;
      poly_box_ = Box();
      poly_pieces_ = poly_shown_ = false;
      in_poly_ = true;
      mesh_ = false;
      poly_selected_ = false;
      break;
    case kVertex:
      Vertex(e);
      break;
    case kEdge:
      Edge(e);
      break;
    case kHatch:
    case kWipeout:
      FlushHatch();
      hatch_ = e;
      hatch_path_.clear();
      hatch_box_ = Box();
      in_hatch_ = true;
      hatch_selected_ = false;
      pattern_.Clear();
      break;
    case kHatchPath:
      HatchPath(e);
      break;
    case kHatchLine:
    case kHatchDash:
      if (in_hatch_) pattern_.Take(e);
      break;
    case kPoint:
      b.Add(e.Val1, e.Val2);
      if (!Outside(e, b)) draw_->Circle(e.Val1, e.Val2, view_.point_r, PaintOf(e), true);
      break;
    case kText:
    case kMText:  // drawn with its continuation
      head_ = e;
      text_ = text ? text : "";
      break;
    case kTextEnd:
    case kMTextEnd:
      Text(head_, text_.c_str(), &e);
      break;
    case kLinetype:
      linetype_ = int(e.Val1);
      (*dashes_)[linetype_].dashes.clear();
      (*dashes_)[linetype_].weight = e.Val3;
      break;
    case kLinetypeDash:
      Dash(e.Val1);
      break;
    case kInsertEnd:
      Insert(head_, e);
      break;
    default:
      break;
  }
}

// The cheap test of the walk: an entity of model space whose box misses the window. Inside a
// block, the box goes into the block's.
bool Drawer::Outside(const ENTITA& e, const Box& b) {
  if (Flags(e) & kInBlock) {
    if (filling_ != nullptr && depth_ == 0) filling_->box.Add(b);
    return false;
  }
  if (observe_ && depth_ == 0) observe_(b);
  if (!Misses(e, b)) return false;
  ++skipped_;
  return true;
}

bool Drawer::Misses(const ENTITA& e, const Box& b) const {
  if ((Flags(e) & kInBlock) || !view_.window || depth_ > 0) return false;
  const Box& w = view_.box;
  // A box of no finite point (a crafted entity) cannot be placed: it is drawn, as without a
  // window.
  if (b.empty()) return false;
  return b.x1 < w.x0 || b.x0 > w.x1 || b.y1 < w.y0 || b.y0 > w.y1;
}

// An entity's colour: BYBLOCK is the insert's colour; BYLAYER on layer 0 in a block the
// insert's layer's colour. An insert's layer is given.
Paint Drawer::PaintOf(const ENTITA& e, std::int32_t layer) const {
  Paint p;
  p.selected = (Flags(e) & kSelected) != 0;
  const auto pen = dashes_->find(static_cast<unsigned char>(e.Ch2));
  if (e.Ch2 != 0 && pen != dashes_->end()) {
    if (!pen->second.dashes.empty()) p.dashes = &pen->second.dashes;
    p.weight = pen->second.weight;
  }
  int aci = static_cast<unsigned char>(e.Ch3);
  if (Flags(e) & kByLayer) {
    if (layer < 0) layer = e.IVal;
    if (layer == 0 && (Flags(e) & kInBlock)) {
      p.kind = Paint::kInherited;
      return p;
    }
    aci =
        layer >= 0 && std::size_t(layer) < layers_.size() ? layers_[std::size_t(layer)].colour : 7;
  }
  if (aci == 0)
    p.kind = Paint::kByBlock;
  else
    p.rgb = AciColour(aci);
  return p;
}

// One use of the block per copy of the grid. The insert's colour is what the block's BYBLOCK
// entities take; its layer's colour what its layer-0 entities inherit.
void Drawer::Insert(const ENTITA& h, const ENTITA& grid) {
  const auto found = blocks_->find(h.IVal);
  const Block* block = found == blocks_->end() ? nullptr : &found->second;
  if (h.Ch1 == kDimension && h.IVal < 0) return;  // no block of its own
  const double bx = block ? block->bx : 0, by = block ? block->by : 0;
  if (block && !(Flags(h) & kInBlock) && view_.window && depth_ == 0) {
    const Box b = BoxOf(h.IVal, 0).InsertedGrid(bx, by, h.Val1, h.Val2, h.Val3, h.Val4, h.Val5,
                                                grid.Val1, grid.Val2, grid.Val3, grid.Val4);
    if (!b.empty() && Outside(h, b)) return;
  } else if ((Flags(h) & kInBlock) && filling_ != nullptr && depth_ == 0) {
    filling_->uses.emplace_back(h, grid);  // its block may come after this one
  }
  const auto layer = std::int32_t(grid.Val5);
  const Paint colour = PaintOf(h, layer);
  Paint inherited;
  const bool inherits = !(layer == 0 && (Flags(h) & kInBlock));
  if (inherits) {
    const int aci = std::size_t(layer) < layers_.size() ? layers_[std::size_t(layer)].colour : 7;
    inherited.rgb = AciColour(aci);
    inherited.selected = (Flags(h) & kSelected) != 0;
  }
  // An insert smaller than two pixels of a raster picture is a dot of its layer's colour: its
  // block's entities would each cost a path to make the same dot.
  if (view_.pixel > 0 && block != nullptr && depth_ == 0 && !(Flags(h) & kInBlock)) {
    const Box b = BoxOf(h.IVal, 0).InsertedGrid(bx, by, h.Val1, h.Val2, h.Val3, h.Val4, h.Val5,
                                                grid.Val1, grid.Val2, grid.Val3, grid.Val4);
    if (!b.empty() && b.x1 - b.x0 < 2 * view_.pixel && b.y1 - b.y0 < 2 * view_.pixel) {
      draw_->Line(b.x0, b.y0, b.x1, b.y1, inherits ? inherited : colour);
      return;
    }
  }
  // A crafted grid could ask for billions of copies: a million is drawn at most.
  const long columns = long(std::fmin(std::fmax(grid.Val1, 1), 1e6));
  const long rows = long(std::fmin(std::fmax(grid.Val2, 1), 1e6 / double(columns)));
  if (out_.KeepsBlocks()) {
    const Placement at{h.Val1, h.Val2, h.Val5, 0, 0, h.Val3, h.Val4, bx, by};
    return KeptUse(h, block, at, columns, rows, grid.Val3, grid.Val4, colour,
                   inherits ? &inherited : nullptr);
  }
  auto place = [&](long r, long c) {
    return Placement{h.Val1, h.Val2, h.Val5, double(c) * grid.Val3, double(r) * grid.Val4, h.Val3,
                     h.Val4, bx,     by};
  };
  // Drawn again for each copy: a copy of nothing costs nothing, and what is not drawn is
  // counted, so that the picture can say so.
  if (block == nullptr || draw_ == &nothing_ || (block->kept && block->records.empty())) return;
  const long long copies = static_cast<long long>(rows) * columns;
  if (!block->kept) {
    left_out_->unkept += copies;
    return;
  }
  if (depth_ >= kDepth) {
    left_out_->deep += copies;
    return;
  }
  // Through a window, the copies of a grid that lie outside it are passed over one by one, each
  // at the cost of a record: thousands of grids of a million copies still end in the budget.
  const bool each = view_.window && depth_ == 0 && !(Flags(h) & kInBlock);
  const auto n = static_cast<long long>(block->records.size());
  for (long r = 0; r < rows; ++r)
    for (long c = 0; c < columns; ++c) {
      const Placement at = place(r, c);
      const bool shown =
          !each || !Misses(h, BoxOf(h.IVal, 0).Inserted(bx, by, h.Val1, h.Val2, h.Val3, h.Val4,
                                                        h.Val5, at.ox, at.oy));
      const long long cost = shown ? n : 1;
      if (*budget_ < cost) {
        left_out_->budget += copies - (static_cast<long long>(r) * columns + c);
        return;
      }
      *budget_ -= cost;
      if (shown) Replay(*block, at, colour, inherits ? &inherited : nullptr);
    }
}

// A block's box with its inserts' boxes placed in it, resolved when first asked for, once
// the blocks it inserts have been defined. A block that leads back to itself, or a chain of
// them deeper than the picture draws, adds nothing more.
const Box& Drawer::BoxOf(std::int32_t id, int depth) {
  static const Box kNone;
  const auto it = blocks_->find(id);
  if (it == blocks_->end()) return kNone;
  Block& b = it->second;
  if (b.resolved == 2) return b.box;
  if (b.resolved == 1 || depth > 4 * kDepth) return kNone;
  b.resolved = 1;
  std::vector<std::pair<ENTITA, ENTITA>> uses;
  uses.swap(b.uses);
  for (const auto& [h, grid] : uses) {
    const Box& inner = BoxOf(h.IVal, depth + 1);
    const auto found = blocks_->find(h.IVal);
    if (inner.empty() || found == blocks_->end()) continue;
    b.box.Add(inner.InsertedGrid(found->second.bx, found->second.by, h.Val1, h.Val2, h.Val3, h.Val4,
                                 h.Val5, grid.Val1, grid.Val2, grid.Val3, grid.Val4));
  }
  b.resolved = 2;
  return b.box;
}

// The longest chain of the uses written so far (in the direction of g: uses, or users) from
// block from, in uses; whether one reaches block to, where a use of from in to would close a
// cycle of uses, which no viewer finishes. A search that would cost more than what is left of
// its budget says so through affordable. The uses written form no cycle.
int Drawer::Longest(const Graph& g, std::int32_t from, std::int32_t to, bool* reaches,
                    bool* affordable) {
  std::map<std::int32_t, int> done;  // the longest chain from each block searched
  std::vector<std::pair<std::int32_t, std::size_t>> stack{{from, 0}};
  while (!stack.empty()) {
    const std::int32_t b = stack.back().first;
    if (b == to) *reaches = true;
    const auto it = g.find(b);
    const std::size_t n = it == g.end() ? 0 : it->second.size();
    if (stack.back().second < n) {
      const std::int32_t u = it->second[stack.back().second++];
      if (--search_budget_ < 0) {
        *affordable = false;
        return 0;
      }
      if (!done.count(u)) stack.emplace_back(u, 0);
      continue;
    }
    int most = 0;
    for (std::size_t k = 0; k < n; ++k) most = std::max(most, done[it->second[k]] + 1);
    done[b] = most;
    stack.pop_back();
  }
  return done[from];
}

// A use of a kept block, or of its grid. Inside a block: never of itself, nor of one that leads
// back to it, nor in a block of a name defined before (its uses could lead to the first
// definition's), nor deeper than kDepth; never more elements than the budget. What is left out
// is counted.
void Drawer::KeptUse(const ENTITA& h, const Block* block, const Placement& at, long columns,
                     long rows, double dx, double dy, const Paint& colour, const Paint* inherited) {
  const bool nested = (Flags(h) & kInBlock) && filling_ != nullptr;
  if (block == nullptr && !nested) return;  // a block never defined: counted as read
  if (nested) {
    if (h.IVal == filling_id_ || filling_->again) {
      ++left_out_->uses;
      return;
    }
    // A settled block leads to no block still being defined, and its depth is known; another
    // needs the search. The chain through the new use: the blocks that lead to this one (in a
    // drawing whose blocks come in the order of their uses, none), this use, and its block's.
    bool affordable = true, cycle = false;
    const bool settled = block != nullptr && block->settled;
    const int down =
        settled ? block->depth : Longest(uses_, h.IVal, filling_id_, &cycle, &affordable);
    bool none = false;
    const int up = Longest(used_by_, filling_id_, -1, &none, &affordable);
    if (cycle || !affordable || up + 1 + down >= kDepth) {
      ++left_out_->uses;
      return;
    }
  }
  const long long cost = columns * rows > 1 ? columns + rows : 1;
  if (uses_budget_ < cost) {
    ++left_out_->uses;
    return;
  }
  uses_budget_ -= cost;
  if (nested) {
    uses_[filling_id_].push_back(h.IVal);
    used_by_[h.IVal].push_back(filling_id_);
  }
  if (columns * rows > 1)
    out_.UseGrid(h.IVal, at, columns, rows, dx, dy, colour, inherited);
  else
    out_.Use(h.IVal, at, colour, inherited);
}

void Drawer::Replay(const Block& b, const Placement& at, const Paint& colour,
                    const Paint* inherited) {
  out_.Push(at, colour, inherited);
  Drawer inner(out_, layers_, view_, blocks_, dashes_, budget_, left_out_, depth_ + 1);
  inner.pattern_budget_ = pattern_budget_;
  for (std::size_t i = 0; i < b.records.size(); ++i) {
    const ENTITA& e = b.records[i];
    inner.Record(e, e.Ch1 == kText || e.Ch1 == kMText ? b.texts[i].c_str() : nullptr);
  }
  inner.Finish();
  out_.Pop();
}

void Drawer::Arc(const ENTITA& e) {
  double sweep = std::fmod(e.Val5 - e.Val4, 360.0);
  if (sweep <= 0) sweep += 360.0;
  const double a0 = e.Val4 * kPi / 180, a1 = (e.Val4 + sweep) * kPi / 180, r = e.Val3;
  Segment m{Segment::kMove};
  m.x = e.Val1 + r * std::cos(a0), m.y = e.Val2 + r * std::sin(a0);
  Segment a{Segment::kArc};
  a.x = e.Val1 + r * std::cos(a1), a.y = e.Val2 + r * std::sin(a1);
  a.cx = e.Val1, a.cy = e.Val2, a.rx = r, a.ry = r, a.t0 = a0, a.t1 = a1;
  a.large = sweep > 180, a.sweep = true;
  draw_->Path({m, a}, PaintOf(e), 0);
}

void Drawer::Ellipse(const ENTITA& h, double t0, double t1) {
  const double cx = h.Val1, cy = h.Val2, mx = h.Val3, my = h.Val4, ratio = h.Val5;
  const double rx = std::hypot(mx, my), ry = rx * ratio, rot = std::atan2(my, mx) * 180 / kPi;
  double sweep = std::fmod(t1 - t0, 2 * kPi);
  if (sweep <= 1e-9) sweep += 2 * kPi;
  if (sweep > 2 * kPi - 1e-9) {
    draw_->Ellipse(cx, cy, rx, ry, rot, PaintOf(h));
    return;
  }
  auto at = [&](double t, double* x, double* y) {
    *x = cx + mx * std::cos(t) - ratio * my * std::sin(t);
    *y = cy + my * std::cos(t) + ratio * mx * std::sin(t);
  };
  Segment m{Segment::kMove}, a{Segment::kArc};
  at(t0, &m.x, &m.y);
  at(t0 + sweep, &a.x, &a.y);
  a.cx = cx, a.cy = cy, a.rx = rx, a.ry = ry, a.deg = rot, a.t0 = t0, a.t1 = t0 + sweep;
  a.large = sweep > kPi, a.sweep = true;
  draw_->Path({m, a}, PaintOf(h), 0);
}

// The visible edges of a 3DFACE, 1-2-3-4 and back, as one unfilled path.
void Drawer::Face(const ENTITA& h, const ENTITA& end) {
  const double x[4] = {h.Val1, h.Val3, end.Val1, end.Val3};
  const double y[4] = {h.Val2, h.Val4, end.Val2, end.Val4};
  const int hidden = int(h.Val5);
  std::vector<Segment> d;
  bool pen = false;  // the path is at the edge's start
  for (int i = 0; i < 4; ++i) {
    if (hidden & (1 << i)) {
      pen = false;
      continue;
    }
    if (!pen) {
      Segment m{Segment::kMove};
      m.x = x[i], m.y = y[i];
      d.push_back(m);
    }
    Segment l{Segment::kLine};
    l.x = x[(i + 1) % 4], l.y = y[(i + 1) % 4];
    d.push_back(l);
    pen = true;
  }
  if (!d.empty()) draw_->Path(d, PaintOf(h), 0);
}

// A straight or bulged piece from (x0, y0) to (x, y); its box goes into box.
Segment Drawer::To(double x0, double y0, double x, double y, double bulge, Box* box) const {
  Segment s{Segment::kLine};
  s.x = x, s.y = y;
  double cx, cy, r, a0, a1;
  if (BulgeArc(x0, y0, x, y, bulge, &cx, &cy, &r, &a0, &a1)) {
    s.kind = Segment::kArc;
    s.cx = cx, s.cy = cy, s.rx = r, s.ry = r;
    s.large = std::fabs(4 * std::atan(bulge)) > kPi, s.sweep = bulge > 0;
    // From the segment's start to its end: clockwise for a negative bulge.
    s.t0 = std::atan2(y0 - cy, x0 - cx), s.t1 = std::atan2(y - cy, x - cx);
    if (bulge > 0 && s.t1 < s.t0) s.t1 += 2 * kPi;
    if (bulge < 0 && s.t1 > s.t0) s.t1 -= 2 * kPi;
    // The arc bulges at most its sagitta beyond the chord.
    const double sag = std::fabs(bulge) * std::hypot(x - x0, y - y0) / 2;
    box->Add(std::fmin(x, x0) - sag, std::fmin(y, y0) - sag);
    box->Add(std::fmax(x, x0) + sag, std::fmax(y, y0) + sag);
  }
  box->Add(x, y);
  return s;
}

void Drawer::Step(double x, double y, double bulge) {
  path_.push_back(To(lx_, ly_, x, y, bulge, &poly_box_));
}

void Drawer::Vertex(const ENTITA& v) {
  if (!in_poly_) return;
  poly_selected_ = poly_selected_ || (Flags(v) & kSelected);
  if (path_.empty()) {
    Segment m{Segment::kMove};
    m.x = v.Val1, m.y = v.Val2;
    path_.push_back(m);
    poly_box_.Add(v.Val1, v.Val2);
    fx_ = v.Val1, fy_ = v.Val2;
    spline_n_ = 0;
  } else if (Flags(poly_) & kSpline) {  // three vertices per cubic Bézier
    poly_box_.Add(v.Val1, v.Val2);      // the curve lies within its controls' hull
    // A spline leader's arrowhead points along the curve's start: to its first control.
    if (poly_.Val3 > 0 && !arrow_ready_) Arrowhead(v.Val1, v.Val2);
    const long n = spline_n_++ % 3;
    if (n == 0) {
      cubic_.x1 = v.Val1, cubic_.y1 = v.Val2;
    } else if (n == 1) {
      cubic_.x2 = v.Val1, cubic_.y2 = v.Val2;
    } else {
      cubic_.x = v.Val1, cubic_.y = v.Val2;
      path_.push_back(cubic_);
    }
  } else {
    Step(v.Val1, v.Val2, lb_);
    Band(v.Val1, v.Val2);
    if (poly_.Val3 > 0 && !arrow_ready_ && !mesh_) Arrowhead(v.Val1, v.Val2);
  }
  lx_ = v.Val1, ly_ = v.Val2, lb_ = v.Val3, lw0_ = v.Val4, lw1_ = v.Val5;
  PolyPiece();
}

// A piece of a long polyline, for a backend that takes pieces: drawn where the polyline's box
// so far meets the window (it only grows), and the next piece starts where this one ends.
void Drawer::PolyPiece() {
  const std::size_t piece = draw_->PathPiece();
  if (piece == 0 || path_.size() < piece || mesh_) return;
  ENTITA style = poly_;
  if (poly_selected_) style.Ch4 = char(Flags(style) | kSelected);
  if (!Misses(poly_, poly_box_)) {
    draw_->Path(path_, PaintOf(style),
                poly_.Val2 > 0 && !(Flags(poly_) & kSpline) ? poly_.Val2 : 0);
    poly_shown_ = true;
  }
  Segment m{Segment::kMove};
  m.x = path_.back().x, m.y = path_.back().y;
  path_.clear();
  path_.push_back(m);
  poly_pieces_ = true;
}

// The segment to (x, y) as a band of the widths its start vertex gives, when it has any and
// its polyline no constant width: straight, a quadrilateral; bulged, a stroke of their mean.
void Drawer::Band(double x, double y) {
  if (poly_.Val2 > 0 || (Flags(poly_) & kSpline) || (lw0_ <= 0 && lw1_ <= 0)) return;
  const double dx = x - lx_, dy = y - ly_, len = std::hypot(dx, dy);
  if (!(len > 0)) return;
  double cx, cy, r, a0, a1;
  if (BulgeArc(lx_, ly_, x, y, lb_, &cx, &cy, &r, &a0, &a1)) {
    Box box;
    Segment m{Segment::kMove};
    m.x = lx_, m.y = ly_;
    draw_->Path({m, To(lx_, ly_, x, y, lb_, &box)}, PaintOf(poly_), (lw0_ + lw1_) / 2);
    return;
  }
  const double nx = -dy / len / 2, ny = dx / len / 2;
  const double xy[8] = {lx_ + nx * lw0_, ly_ + ny * lw0_, x + nx * lw1_,   y + ny * lw1_,
                        x - nx * lw1_,   y - ny * lw1_,   lx_ - nx * lw0_, ly_ - ny * lw0_};
  draw_->Band(xy, PaintOf(poly_));
}

// A linetype's dashes as dashes and gaps in turn, from a dash (a dot is a dash of no length,
// drawn by the round cap).
void Drawer::Dash(double length) {
  if (linetype_ <= 0) return;
  std::vector<double>& d = (*dashes_)[linetype_].dashes;
  const bool gap = length < 0;
  if (d.empty() && gap) d.push_back(0);
  if (!d.empty() && (d.size() % 2 == 0) == gap)
    d.back() += std::fabs(length);  // two dashes, or two gaps, in a row
  else
    d.push_back(std::fabs(length));
}

// A mesh's edge: a path of its own within the mesh's. The path goes out every thousand edges,
// so that a mesh of millions takes no more memory than a thousand.
void Drawer::Edge(const ENTITA& g) {
  if (!in_poly_) return;
  mesh_ = true;
  // An edge of a colour of its own (an MLINE's element, a proxy's piece) ends the path of the
  // colour before it.
  const unsigned char by_layer = Flags(g) & kByLayer;
  if (g.Ch3 != poly_.Ch3 || by_layer != (Flags(poly_) & kByLayer)) {
    if (!path_.empty()) draw_->Path(path_, PaintOf(poly_), 0);
    path_.clear();
    poly_.Ch3 = g.Ch3, poly_.Ch4 = char((Flags(poly_) & ~kByLayer) | by_layer);
  }
  Box b;
  b.Add(g.Val1, g.Val2);
  const Segment l = To(g.Val1, g.Val2, g.Val3, g.Val4, g.Val5, &b);  // bulged: an arc's piece
  if (Outside(poly_, b)) return;
  Segment m{Segment::kMove};
  m.x = g.Val1, m.y = g.Val2;
  path_.push_back(m), path_.push_back(l);
  if (++edges_ % 1000 == 0) {
    draw_->Path(path_, PaintOf(poly_), 0);
    path_.clear();
  }
}

void Drawer::FlushPoly() {
  if (!in_poly_) return;
  in_poly_ = false;
  if (path_.empty()) return;
  if (Flags(poly_) & kClosed) {
    Step(fx_, fy_, lb_);
    Band(fx_, fy_);
    // A close would go back to the last piece's start.
    if (!poly_pieces_) path_.push_back(Segment{Segment::kClose});
  }
  // A mesh's edges were tested one by one; a piece shown was tested.
  if (!mesh_ && !poly_shown_ && Outside(poly_, poly_box_)) return;
  ENTITA style = poly_;
  if (poly_selected_) style.Ch4 = char(Flags(style) | kSelected);
  // A wide polyline is a band of its width.
  if (path_.size() > 1 || !poly_pieces_)
    draw_->Path(path_, PaintOf(style),
                poly_.Val2 > 0 && !(Flags(poly_) & kSpline) ? poly_.Val2 : 0);
  if (arrow_ready_) draw_->Polygon(arrow_, 3, PaintOf(style));
}

// A leader's arrowhead, at its first vertex, once a vertex (x, y) that differs from it gives its
// direction.
void Drawer::Arrowhead(double x, double y) {
  if (!ArrowheadAt(fx_, fy_, x, y, poly_.Val3, arrow_)) return;
  for (int i = 2; i < 6; i += 2) poly_box_.Add(arrow_[i], arrow_[i + 1]);
  arrow_ready_ = true;
}

// A hatch's boundary, loop by loop: filled when solid, drawn when a pattern.
void Drawer::HatchPath(const ENTITA& h) {
  if (!in_hatch_) return;
  hatch_selected_ = hatch_selected_ || (Flags(h) & kSelected);
  // A step that is none of the five (a crafted list) is a straight piece; a path starts with a
  // loop whatever its first step says.
  int step = h.Val4 >= 0 && h.Val4 <= 4 ? int(h.Val4) : 1;
  if (hatch_path_.empty()) step = 0;
  if (step == 0) {
    if (!hatch_path_.empty()) hatch_path_.push_back(Segment{Segment::kClose});
    Segment m{Segment::kMove};
    m.x = h.Val1, m.y = h.Val2;
    hatch_path_.push_back(m);
    hatch_box_.Add(h.Val1, h.Val2);
  } else if (step == 1) {
    hatch_path_.push_back(To(hx_, hy_, h.Val1, h.Val2, h.Val3, &hatch_box_));
  } else {
    hatch_box_.Add(h.Val1, h.Val2);
    if (step == 2) {
      cubic_.x1 = h.Val1, cubic_.y1 = h.Val2;
    } else if (step == 3) {
      cubic_.x2 = h.Val1, cubic_.y2 = h.Val2;
    } else {
      cubic_.x = h.Val1, cubic_.y = h.Val2;
      hatch_path_.push_back(cubic_);
    }
  }
  if (step != 2 && step != 3) hx_ = h.Val1, hy_ = h.Val2;
}

void Drawer::FlushHatch() {
  if (!in_hatch_) return;
  in_hatch_ = false;
  if (hatch_path_.empty() || Outside(hatch_, hatch_box_)) return;
  hatch_path_.push_back(Segment{Segment::kClose});
  ENTITA style = hatch_;
  if (hatch_selected_) style.Ch4 = char(Flags(style) | kSelected);
  if (hatch_.Ch1 == kWipeout) {  // what it covers, drawn before it, is hidden
    Paint background;
    background.rgb = "#ffffff";
    background.selected = (Flags(style) & kSelected) != 0;
    draw_->Fill(hatch_path_, background);
    return;
  }
  if (hatch_.Val1 != 0) {
    draw_->Fill(hatch_path_, PaintOf(style));
    return;
  }
  draw_->Path(hatch_path_, PaintOf(style), 0);
  if (draw_ == &nothing_) return;
  // A block's hatch is drawn at any scale its inserts give it: as lines.
  const double pixel = Flags(hatch_) & kInBlock ? 0 : std::fmax(view_.w, view_.h) / 1600;
  const Hatching shown =
      pattern_.Draw(hatch_path_, hatch_box_, PaintOf(style), pixel, *draw_, pattern_budget_);
  if (shown == Hatching::kTone) draw_->Fill(hatch_path_, PaintOf(style));
  if (shown == Hatching::kTooMany) ++left_out_->patterns;
}

// A TEXT or an MTEXT, with its continuation.
void Drawer::Text(const ENTITA& e, const char* raw, const ENTITA* end) {
  if (e.Ch1 == kMText && Styled(raw)) {
    const StyledMText m = LayOutStyled(e, raw, end);
    Box b = m.box;  // generously, as below: a leaning or kerned run reaches a little further
    const double pad = 2 * m.tallest;
    b.Add(b.x0 - pad, b.y0 - pad);
    b.Add(b.x1 + pad, b.y1 + pad);
    if (((Flags(e) & kInBlock) || view_.window) && Outside(e, b)) return;
    DrawStyled(m, *draw_, [&](const MTextStyle& s) {
      ENTITA styled = e;  // an inline colour: an index (BYBLOCK, BYLAYER too) or a true colour
      if (s.aci >= 0 && s.aci <= 255) styled.Ch3 = char(s.aci), styled.Ch4 &= char(~kByLayer);
      if (s.aci == 256) styled.Ch4 |= char(kByLayer);
      Paint p = PaintOf(styled);
      if (s.rgb >= 0) p.kind = Paint::kRgb, p.rgb = RgbColour(s.rgb);
      return p;
    });
    return;
  }
  std::vector<std::string> lines;
  const TextRun t = LayOut(e, raw, end, &lines);
  const double size = t.size, x0 = t.x0, sx = t.sx, sy = t.sy, x = t.x, y = t.y;
  const double total = t.step * double(lines.size() - 1);
  // Its box, generously: the longest line's advance (or an em per byte, cheaper than the
  // advance and never less) and the lines' height around the anchor, in any direction.
  if ((Flags(e) & kInBlock) || view_.window) {
    std::size_t longest = 0;
    for (const auto& l : lines) longest = std::max(longest, l.size());
    const double reach = (double(longest) * size + std::fabs(x0)) * std::fmax(std::fabs(sx), 1) +
                         (total + 2 * size) * std::fmax(std::fabs(sy), 1);
    Box b;
    b.AddCircle(x, y, reach);
    if (Outside(e, b)) return;
  }
  draw_->Text(t, PaintOf(e));
}

void Drawer::CloseBlock() {
  if (!in_block_) return;
  FlushPoly();
  FlushHatch();
  if (out_.KeepsBlocks()) out_.EndBlock();
  if (filling_ != nullptr) {
    filling_->closed = filling_->settled = true;
    for (std::int32_t u : uses_[filling_id_]) {
      const auto it = blocks_->find(u);
      filling_->settled = filling_->settled && it != blocks_->end() && it->second.settled;
      if (filling_->settled) filling_->depth = std::max(filling_->depth, it->second.depth + 1);
    }
  }
  in_block_ = false;
  filling_ = nullptr;
}

}  // namespace dxfview
