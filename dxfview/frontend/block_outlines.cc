#include "frontend/block_outlines.h"

#include <cmath>
#include <utility>

namespace dxfview {
namespace {
// Nested deeper than this, a block adds nothing to its user's outline: a chain of blocks each
// inserting the next is drawn 16 deep at most, and resolving it must not exhaust the stack.
constexpr int kDepth = 64;
}  // namespace

void BlockOutlines::Begin(std::int32_t block, double bx, double by) {
  last_entry_ = nullptr;
  Entry& e = blocks_[block];
  e = Entry();
  e.bx = bx, e.by = by;
  current_ = &e;
}

Outline& BlockOutlines::Current() {
  if (current_ == nullptr) current_ = &blocks_[0];
  return current_->outline;
}

void BlockOutlines::Use(std::int32_t block, const Placing& p) {
  if (current_ == nullptr) Current();
  current_->uses.push_back(Use_{block, p});
}

// As Box::InsertedGrid: most inserts are one copy.
template <class F>
void BlockOutlines::Corners(const Placing& p, F f) {
  const double ox = (std::fmax(1, p.columns) - 1) * p.dx, oy = (std::fmax(1, p.rows) - 1) * p.dy;
  if (ox == 0 && oy == 0 && !std::signbit(ox) && !std::signbit(oy)) return f(0.0, 0.0);
  for (double cx : {0.0, ox})
    for (double ry : {0.0, oy}) f(cx, ry);
}

const BlockOutlines::Entry* BlockOutlines::Resolve(std::int32_t block, int depth) {
  // A drawing's inserts take turns on a few blocks: the last one found is asked first.
  if (block == last_ && last_entry_ != nullptr && last_entry_->state == 2) return last_entry_;
  const auto it = blocks_.find(block);
  if (it == blocks_.end()) return nullptr;
  Entry& e = it->second;
  if (e.state == 2) return last_ = block, last_entry_ = &e;
  if (e.state == 1 || depth > kDepth) return nullptr;  // a block that inserts itself
  e.state = 1;
  std::vector<Use_> uses;
  uses.swap(e.uses);
  for (const Use_& u : uses) {
    const Entry* inner = Resolve(u.block, depth + 1);
    if (inner == nullptr || inner->outline.box().empty()) continue;
    const Placing& p = u.at;
    Corners(p, [&](double ox, double oy) {
      const Box& b = inner->outline.box();
      const Affine m = Affine::Insert(inner->bx, inner->by, p.x, p.y, p.sx, p.sy, p.deg, ox, oy);
      const long long cost = static_cast<long long>(inner->outline.size());
      // Not turned, its box placed is the box of what it draws placed.
      const Box box = p.deg == 0 || budget_ < cost
                          ? b.Inserted(inner->bx, inner->by, p.x, p.y, p.sx, p.sy, p.deg, ox, oy)
                          : inner->outline.Placed(m);
      if (budget_ < cost) {  // its box's corners stand for it
        e.outline.Add(box.x0, box.y0), e.outline.Add(box.x1, box.y1);
        e.outline.Add(box.x0, box.y1), e.outline.Add(box.x1, box.y0);
        return;
      }
      budget_ -= cost;
      e.outline.Add(inner->outline, m, box);
    });
  }
  e.outline.Reduce();
  e.state = 2;
  return last_ = block, last_entry_ = &e;
}

Box BlockOutlines::Placed(std::int32_t block, const Placing& p, const Box* within) {
  const Entry* e = Resolve(block, 0);
  if (e == nullptr) return Box();
  const Outline& o = e->outline;
  const long long cost = static_cast<long long>(o.size());
  const Box box = o.box().InsertedGrid(e->bx, e->by, p.x, p.y, p.sx, p.sy, p.deg, p.columns, p.rows,
                                       p.dx, p.dy);
  if (p.deg == 0 || budget_ < cost) return box;
  if (within != nullptr && !box.empty() && box.x0 >= within->x0 && box.x1 <= within->x1 &&
      box.y0 >= within->y0 && box.y1 <= within->y1)
    return box;
  Box out;
  Corners(p, [&](double ox, double oy) {
    budget_ -= cost;
    out.Add(o.Placed(Affine::Insert(e->bx, e->by, p.x, p.y, p.sx, p.sy, p.deg, ox, oy)));
  });
  return out;
}

}  // namespace dxfview
