// The extent of model space gathered record by record in the list's order, as the extent walk
// does and as the reader does while it appends them: what the list hands back is what was
// appended, so a drawing read need not be walked again for its extent.
#ifndef DXFVIEW_EXTENT_H_
#define DXFVIEW_EXTENT_H_

#include <displist/displist.h>

#include <cstdint>
#include <string>
#include <utility>

#include "frontend/block_outlines.h"
#include "frontend/wide_outline.h"
#include "records.h"

namespace dxfview {

class RecordsExtent {
 public:
  // bounds: gather the boxes of model space's texts and arrowheads too (Finish's bounds).
  explicit RecordsExtent(bool bounds) : bounds_(bounds) {}
  RecordsExtent(const RecordsExtent&) = delete;
  RecordsExtent& operator=(const RecordsExtent&) = delete;

  // The next record; text is its text for a text or multi-line text (null for none).
  void Add(const ENTITA& e, const char* text);
  // The extent of model space, inserts by what their blocks draw, a text by its anchor;
  // bounds, if gathered, gets what a picture of it must show: that and the texts' boxes.
  Box Finish(Box* bounds);
  // The box of what an insert of block draws, placed; the blocks are those added so far.
  Box Placed(std::int32_t block, const Placing& p, const Box* within = nullptr) {
    return blocks_.Placed(block, p, within);
  }
  long records() const { return records_; }
  long entities() const { return entities_; }

 private:
  void ClosePoly();
  void SplineArrowhead(double x, double y);
  // The record into model space's box or a block's outline.
  template <class S>
  [[gnu::always_inline]] inline void Take(S& box, const ENTITA& e, const char* text);

  const bool bounds_;
  long records_ = 0, entities_ = 0;
  Box model_, marks_;  // marks: texts and arrowheads, for the bounds
  std::string text_;   // of the model-space text whose continuation comes next
  BlockOutlines blocks_;
  ENTITA head_{};
  bool have_last_ = false, closed_ = false, hidden_ = false, spline_ = false;
  long spline_n_ = 0;
  std::pair<double, double> c0_, c1_, c2_;
  double lx_ = 0, ly_ = 0, lb_ = 0, fx_ = 0, fy_ = 0;
  double lw0_ = 0, lw1_ = 0;  // the last vertex's widths
  bool poly_in_block_ = false;
  WideOutline wide_;
};

}  // namespace dxfview

#endif  // DXFVIEW_EXTENT_H_
