// A thin stroke's points in pixels, for png_lines.h's StrokeThin, built from the primitives'
// segments as cairo would build its path from them: arcs and curves flattened to a quarter
// pixel, no arc that cairo would not draw.
#ifndef DXFVIEW_PNG_THIN_PATH_H_
#define DXFVIEW_PNG_THIN_PATH_H_

#include <cairo.h>

#include <cstddef>
#include <functional>
#include <vector>

#include "output/backend.h"

namespace dxfview {

// The points of a thin stroke painted at once, at most: a piece of a path.
constexpr std::size_t kThinPoints = 16384;

// Each call adds in drawing units, m taking them to pixels.
class ThinPath {
 public:
  void Clear() { xy_.clear(); }
  void Line(const cairo_matrix_t& m, double x0, double y0, double x1, double y1);
  // An elliptic arc (counter-clockwise when t1 > t0), on from the points before it; a whole
  // ellipse ends exactly where it began.
  void Arc(const cairo_matrix_t& m, double cx, double cy, double rx, double ry, double deg,
           double t0, double t1);
  // A path's segments. Each time kThinPoints points are built, paint is called and the path
  // goes on from its last point: a path of arcs each thousands of pixels across would
  // otherwise be millions of them.
  void Segments(const cairo_matrix_t& m, const std::vector<Segment>& d,
                const std::function<void()>& paint);
  // x and y in turn; a point whose x is not a number starts the next polyline.
  const std::vector<double>& points() const { return xy_; }
  // The box of the points, x0 y0 x1 y1; false where fewer than two are finite.
  bool Bounds(double* box) const;

 private:
  void To(const cairo_matrix_t& m, double x, double y);
  void Break();

  std::vector<double> xy_;
};

}  // namespace dxfview

#endif  // DXFVIEW_PNG_THIN_PATH_H_
