// What dxfview asks of the matrices it gives cairo.
#ifndef DXFVIEW_CAIRO_MATRIX_H_
#define DXFVIEW_CAIRO_MATRIX_H_

#include <cairo.h>

#include <cmath>

namespace dxfview {

// How far m stretches a distance, at most: its largest singular value.
inline double Stretch(const cairo_matrix_t& m) {
  const double sum = m.xx * m.xx + m.yx * m.yx + m.xy * m.xy + m.yy * m.yy;
  const double det = m.xx * m.yy - m.yx * m.xy;
  return std::sqrt((sum + std::sqrt(std::fmax(sum * sum - 4 * det * det, 0))) / 2);
}

// Whether cairo can use m: it fails the whole picture on a transformation it cannot invert, and
// a crafted drawing has any numbers.
inline bool Usable(const cairo_matrix_t& m) {
  const double v[6] = {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
  for (double x : v)
    if (!std::isfinite(x)) return false;
  const double det = m.xx * m.yy - m.yx * m.xy;  // as cairo tests it
  return det != 0 && std::isfinite(det);
}

}  // namespace dxfview

#endif  // DXFVIEW_CAIRO_MATRIX_H_
