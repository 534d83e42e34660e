/*
 * Grows a box from drawing records fed one at a time, keeping a few fields between calls so that a
 * shape spread over several records can be measured once its last one arrives. Add closes a
 * pending polyline, drops hidden entities and hands the record to Take, which works on either
 * model_ or the current block's outline. Inserts in model space bring block outlines back into
 * model_. Text boxes and arrowheads go to marks_ alone, and Finish, called after the last record,
 * joins them to the bounds.
 */
#include "frontend/extent.h"

#include <type_traits>
#include <vector>

#include "frontend/layout.h"
#include "frontend/mtext_codes.h"
#include "frontend/mtext_runs.h"
#include "frontend/walks.h"

namespace dxfview {

// A closed polyline's last segment, back to its first vertex, once something else follows.
void RecordsExtent::ClosePoly() {
  if (!have_last_) {  // most records: no polyline before them
    closed_ = false;
    return;
  }
  // The closing segment takes the last vertex's bulge and widths, since a vertex describes the
  // segment that leaves it. A closed square of four vertices gets three segments in Take and its
  // fourth here. The wide outline is finished for open polylines too.
  auto close = [this](auto& box) {
    if (closed_ && have_last_) {
      box.AddBulge(lx_, ly_, fx_, fy_, lb_);
      wide_.Segment(box, lx_, ly_, fx_, fy_, lb_, lw0_, lw1_);
    }
    wide_.Finish(box);
  };
  if (poly_in_block_)
    close(blocks_.Current());
  else
    close(model_);
  // With both cleared, a second call adds nothing, so Finish may call this whatever record came
  // last.
  closed_ = have_last_ = false;
}

// S is Box for model space and the outline type for a block, so one set of cases serves both.
template <class S>
inline void RecordsExtent::Take(S& box, const ENTITA& e, const char* text) {
  switch (e.Ch1) {
    case kLine:
      box.Add(e.Val1, e.Val2);
      box.Add(e.Val3, e.Val4);
      break;
    case kArc:
      box.AddArc(e.Val1, e.Val2, e.Val3, e.Val4, e.Val5);
      break;
    case kCircle:
      box.AddCircle(e.Val1, e.Val2, e.Val3);
      break;
    case kEllipse:
    case kSolid:
    case kFace:
    case kInsert:
    case kDimension:
      head_ = e;
      break;
    case kText:
    case kMText:
      head_ = e;
      box.Add(e.Val1, e.Val2);
      // The string comes with this record but is laid out at the end record, so it is copied; null
      // becomes an empty text.
      if (bounds_ && !(Flags(e) & kInBlock)) text_ = text != nullptr ? text : "";
      break;
    case kTextEnd:  // aligned and fit: the other end too
      // Only the remainder by 8 counts: 11 gives 3 and adds the second point, 9 gives 1 and does
      // not.
      if (int(head_.Val5) % 8 == 3 || int(head_.Val5) % 8 == 5) box.Add(e.Val1, e.Val2);
      [[fallthrough]];
    case kMTextEnd:
      if (bounds_ && !(Flags(head_) & kInBlock)) {
        std::vector<std::string> lines;
        marks_.Add(head_.Ch1 == kMText && Styled(text_)
                       ? LayOutStyled(head_, text_.c_str(), &e).box
                       : TextBox(LayOut(head_, text_.c_str(), &e, &lines)));
      }
      break;
    case kEllipseEnd:
      box.AddEllipse(head_.Val1, head_.Val2, head_.Val3, head_.Val4, head_.Val5, e.Val1, e.Val2);
      break;
    case kEdge:
      if (e.Val5 != 0) box.AddBulge(e.Val1, e.Val2, e.Val3, e.Val4, e.Val5);
      box.Add(e.Val1, e.Val2), box.Add(e.Val3, e.Val4);
      break;
    case kHatch:        // its boundary follows
    case kMultileader:  // its parts follow
    case kTable:
    case kTolerance:
    case kWipeout:
    case kHatchLine:  // the pattern is drawn within the boundary
    case kHatchDash:
    case kLinetype:
    case kLinetypeDash:
      break;
    // Control points (steps 2 and 3) are only stored, as they may lie off the curve; step 4 then
    // adds the cubic from c0_. Steps 0, 1 and 4 move c0_ to the point reached.
    case kHatchPath: {  // as the reader extends it
      const int step = int(e.Val4);
      if (step == 1) box.AddBulge(c0_.first, c0_.second, e.Val1, e.Val2, e.Val3);
      if (step == 4)
        box.AddCubic(c0_.first, c0_.second, c1_.first, c1_.second, c2_.first, c2_.second, e.Val1,
                     e.Val2);
      if (step == 2) c1_ = {double(e.Val1), double(e.Val2)};
      if (step == 3) c2_ = {double(e.Val1), double(e.Val2)};
      if (step == 0 || step == 1 || step == 4) {
        box.Add(e.Val1, e.Val2);
        c0_ = {double(e.Val1), double(e.Val2)};
      }
      break;
    }
    case kSolidEnd:
      box.Add(head_.Val1, head_.Val2), box.Add(head_.Val3, head_.Val4);
      box.Add(e.Val1, e.Val2), box.Add(e.Val3, e.Val4);
      break;
    case kPoly:
    case kMLine:
    case kMesh:
    case kProxy:
      head_ = e;  // a leader's arrowhead goes into the bounds
      have_last_ = false;
      closed_ = (Flags(e) & kClosed) != 0;
      spline_ = (Flags(e) & kSpline) != 0, spline_n_ = 0;
      poly_in_block_ = (Flags(e) & kInBlock) != 0;
      wide_.Start(spline_ ? 0 : double(e.Val2), closed_);
      break;
    case kVertex:
      if (spline_) {  // its first point, then three per cubic Bézier
        const std::pair<double, double> v = {double(e.Val1), double(e.Val2)};  // packed: by value
        // Seven vertices make two cubics: numbers 0, 3 and 6 lie on the curve, the others are
        // controls.
        const long k = spline_n_++ % 3;
        if (spline_n_ > 1) SplineArrowhead(v.first, v.second);
        if (spline_n_ == 1) {
          box.Add(v.first, v.second), c0_ = v, fx_ = v.first, fy_ = v.second;
        } else if (k == 1) {
          c1_ = v;
        } else if (k == 2) {
          c2_ = v;
        } else {
          box.AddCubic(c0_.first, c0_.second, c1_.first, c1_.second, c2_.first, c2_.second, v.first,
                       v.second);
          c0_ = v;
        }
        break;
      }
      if (have_last_) {
        box.AddBulge(lx_, ly_, e.Val1, e.Val2, lb_);
        wide_.Segment(box, lx_, ly_, e.Val1, e.Val2, lb_, lw0_, lw1_);
      } else {
        fx_ = e.Val1, fy_ = e.Val2;
      }
      // The tip is the first vertex. If this vertex coincides with it there is no direction, so
      // the size is kept for the next one; zeroing it after success adds the arrowhead once.
      if (have_last_ && head_.Val3 > 0 && bounds_ && !(Flags(head_) & kInBlock)) {
        double xy[6];
        if (ArrowheadAt(fx_, fy_, e.Val1, e.Val2, head_.Val3, xy)) {
          for (int i = 0; i < 6; i += 2) marks_.Add(xy[i], xy[i + 1]);
          head_.Val3 = 0;
        }
      }
      box.Add(e.Val1, e.Val2);
      lx_ = e.Val1, ly_ = e.Val2, lb_ = e.Val3, have_last_ = true;
      lw0_ = e.Val4, lw1_ = e.Val5;
      break;
    case kInsertEnd: {  // placed once its block and those it inserts are all in
      const Placing p{head_.Val1, head_.Val2, head_.Val3, head_.Val4, head_.Val5,
                      e.Val1,     e.Val2,     e.Val3,     e.Val4};
      // Chosen at compile time: model space needs the placed box now, while a block only notes the
      // use, to be resolved when it is itself placed.
      if constexpr (std::is_same_v<S, Box>)
        box.Add(blocks_.Placed(head_.IVal, p, &box));
      else
        blocks_.Use(head_.IVal, p);
      break;
    }
    default:
      box.Add(e.Val1, e.Val2);  // texts and points: their anchor
  }
}

void RecordsExtent::Add(const ENTITA& e, const char* text) {
  // Must precede Begin and the hidden test: the pending polyline closes into the block that is
  // current now, even if this record is hidden.
  if (e.Ch1 != kVertex) ClosePoly();
  ++records_;
  if (IsEntity(e.Ch1)) ++entities_;
  if (e.Ch1 == kBlock) {
    blocks_.Begin(e.IVal, e.Val1, e.Val2);
    return;
  }
  if (!Continues(e.Ch1)) hidden_ = (Flags(e) & kHidden) != 0;  // its continuations follow it
  if (hidden_) return;
  if (Flags(e) & kInBlock)
    Take(blocks_.Current(), e, text);
  else
    Take(model_, e, text);
}

// A spline leader's arrowhead, in the bounds, along its start to the first control point
// that differs from it, as it is drawn.
void RecordsExtent::SplineArrowhead(double x, double y) {
  double xy[6];
  if (head_.Val3 > 0 && bounds_ && !(Flags(head_) & kInBlock) &&
      ArrowheadAt(fx_, fy_, x, y, head_.Val3, xy)) {
    for (int i = 0; i < 6; i += 2) marks_.Add(xy[i], xy[i + 1]);
    head_.Val3 = 0;
  }
}

// The returned box leaves marks_ out; only bounds includes them.
Box RecordsExtent::Finish(Box* bounds) {
  ClosePoly();
  if (bounds != nullptr) *bounds = model_, bounds->Add(marks_);
  return model_;
}

}  // namespace dxfview
