#include "output/png_lines.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace dxfview {
namespace {

inline int Floor(double v) {  // of a value well within int's range
  const int i = int(v);
  return i - (v < i);
}

// A segment of a stroke half pixels wide either side, laid down along its longer axis u: each
// step of one pixel along it covers the pixels across it (axis v) by the area of the stroke's
// band there. u is columns and v rows when kColumns, the other way round when not. (u0, v0) to
// (u1, v1) with u0 < u1; only steps from ua to ub and pixels across from va to vb (exclusive)
// are painted. An end that is a polyline's own is cut square across the step it falls in; one
// joined to the next segment (join0, join1) owns that step whole if its middle is on this
// side, so that a polyline's pieces share it without inking it twice.
template <bool kColumns>
void Along(const Rows& rows, double u0, double v0, double u1, double v1, double half, int ua,
           int ub, int va, int vb, bool join0, bool join1, std::uint32_t ink) {
  const double slope = (v1 - v0) / (u1 - u0);
  const double across = half * std::sqrt(1 + slope * slope);  // the band's half, across u
  double a = std::max(u0, double(ua)), b = std::min(u1, double(ub));
  // Only the steps whose band reaches va to vb, with a pixel to spare.
  if (slope != 0) {
    double sa = u0 + (va - across - 1 - v0) / slope, sb = u0 + (vb + across + 1 - v0) / slope;
    if (sa > sb) std::swap(sa, sb);
    if (sa > a) a = sa;
    if (sb < b) b = sb;
  } else if (v0 + across < va - 1 || v0 - across > vb + 1) {
    return;
  }
  if (!(a < b)) return;
  const int first = Floor(a), last = int(std::ceil(b)) - 1;
  const double lowest = va - 1.0, highest = vb + 1.0;
  for (int i = first; i <= last; ++i) {
    double l = i, r = i + 1.0;
    if (u0 > l) {
      if (!join0)
        l = u0;
      else if (i + 0.5 < u0)
        continue;
    }
    if (u1 < r) {
      if (!join1)
        r = u1;
      else if (i + 0.5 >= u1)
        continue;
    }
    const double along = r - l;
    const double mid = v0 + ((l + r) * 0.5 - u0) * slope;
    if (!(along > 0) || !(mid > lowest - across && mid < highest + across)) continue;
    const double top = mid - across, bottom = mid + across;
    const double scale = along * 256;
    const int ja = std::max(Floor(top), va), jb = std::min(Floor(bottom), vb - 1);
    const std::size_t step = kColumns ? rows.stride : 1;
    std::uint32_t* p =
        kColumns ? rows.data + std::size_t(i) : rows.data + std::size_t(i) * rows.stride;
    p += std::size_t(ja) * step;
    // Two or three pixels across for a stroke under two pixels wide.
    for (int j = ja; j <= jb; ++j, p += step) {
      const double inside = std::min(bottom, double(j + 1)) - std::max(top, double(j));
      Blend(p, std::uint32_t(std::min(int(inside * scale + 0.5), 256)), ink);
    }
  }
}

void Segment(const Rows& rows, double x0, double y0, double x1, double y1, double half, bool join0,
             bool join1, std::uint32_t ink) {
  const double dx = x1 - x0, dy = y1 - y0;
  if (!std::isfinite(dx) || !std::isfinite(dy)) return;
  if (std::fabs(dx) >= std::fabs(dy)) {
    if (dx == 0) return;  // no length: a flat end draws nothing
    if (dx < 0) std::swap(x0, x1), std::swap(y0, y1), std::swap(join0, join1);
    Along<true>(rows, x0, y0, x1, y1, half, 0, rows.w, rows.y0, rows.y1, join0, join1, ink);
  } else {
    if (dy < 0) std::swap(x0, x1), std::swap(y0, y1), std::swap(join0, join1);
    Along<false>(rows, y0, x0, y1, x1, half, rows.y0, rows.y1, 0, rows.w, join0, join1, ink);
  }
}

}  // namespace

double PolylineBreak() {
  return std::numeric_limits<double>::quiet_NaN();
}

void StrokeThin(const Rows& rows, const double* xy, std::size_t n, double width,
                std::uint32_t rgb) {
  Rows r = rows;
  r.y0 = std::max(r.y0, 0), r.y1 = std::min(r.y1, r.h);
  if (!(width > 0) || !(width < kThinPixels) || r.y0 >= r.y1 || r.w <= 0) return;
  // Each polyline from its first point to its last: a closed one is joined where it closes.
  for (std::size_t first = 0; first < n;) {
    if (std::isnan(xy[2 * first])) {
      ++first;
      continue;
    }
    std::size_t last = first;
    while (last + 1 < n && !std::isnan(xy[2 * (last + 1)])) ++last;
    const double* a = xy + 2 * first;
    const double* b = xy + 2 * last;
    const bool closed = last > first + 1 && a[0] == b[0] && a[1] == b[1];
    for (std::size_t i = first; i < last; ++i) {
      const double* p = xy + 2 * i;
      Segment(r, p[0], p[1], p[2], p[3], width / 2, closed || i > first, closed || i + 1 < last,
              rgb);
    }
    first = last + 1;
  }
}

}  // namespace dxfview
