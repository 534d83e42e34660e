// The outlines of a drawing's blocks, resolved when first placed rather than in file order: a
// block may insert one that the BLOCKS section defines after it, and a dimension in a block
// may name its anonymous block after it. A block's own entities go into its outline as its
// definition passes; the inserts in it are kept as uses, placed once every block is in.
#ifndef DXFVIEW_BLOCK_OUTLINES_H_
#define DXFVIEW_BLOCK_OUTLINES_H_

#include <cstdint>
#include <map>
#include <vector>

#include "frontend/outline.h"
#include "records.h"

namespace dxfview {

// An insert's placement and grid, as its records hold them.
struct Placing {
  double x, y, sx, sy, deg, columns, rows, dx, dy;
};

class BlockOutlines {
 public:
  // A block's definition starts, with its base point; its entities follow.
  void Begin(std::int32_t block, double bx, double by);
  // The block being defined (block 0, based at the origin, before any).
  Outline& Current();
  // An insert of block in the block being defined.
  void Use(std::int32_t block, const Placing& p);
  // The box of what an insert of block draws: exact, of its outline placed; for an insert not
  // turned, its block's box placed (exact as well). Empty for a block never defined.
  // within: the box the insert's is added to; where its block's box placed lies in it, that
  // is given, which adds as little: most inserts lie within what is already drawn, and cost
  // no more than their box.
  Box Placed(std::int32_t block, const Placing& p, const Box* within = nullptr);

 private:
  struct Use_ {
    std::int32_t block;
    Placing at;
  };
  struct Entry {
    double bx = 0, by = 0;
    Outline outline;
    std::vector<Use_> uses;  // until resolved
    int state = 0;           // 0 defined, 1 being resolved, 2 resolved
  };
  const Entry* Resolve(std::int32_t block, int depth);
  // The copies of a grid that bound the rest: its corners.
  template <class F>
  static void Corners(const Placing& p, F f);

  std::map<std::int32_t, Entry> blocks_;
  Entry* current_ = nullptr;
  std::int32_t last_ = 0;  // the block last resolved or found resolved
  Entry* last_entry_ = nullptr;
  // Elements placed, at most: past it a block is placed as its box, so that a crafted drawing
  // of millions of inserts of a block of thousands of extremes takes no longer than the rest.
  long long budget_ = 200000000;
};

}  // namespace dxfview

#endif  // DXFVIEW_BLOCK_OUTLINES_H_
