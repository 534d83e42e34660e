// The outline of a polyline drawn with width, for its extent: what is drawn, not its centre line.
// A constant width is a stroke of that width with butt ends and miter joins, cut to a bevel
// past a miter of four widths (SVG's default limit, which the PNG is drawn with too); a segment
// with widths of its own vertex is a band from the one width to the other, a bulged one a
// stroke of their mean, as they are drawn. An arc's stroke is bounded by the arcs along its
// sides. The centre line lies inside and goes into the extent as before; the sink is a Box or
// an Outline.
#ifndef DXFVIEW_WIDE_OUTLINE_H_
#define DXFVIEW_WIDE_OUTLINE_H_

#include <cmath>

#include "records.h"

namespace dxfview {

class WideOutline {
 public:
  // A polyline begins: its constant width (0: none, its vertices' own widths count).
  void Start(double width, bool closed) {
    h_ = width > 0 && std::isfinite(width) ? width / 2 : 0;
    closed_ = closed, have_ = false;
  }
  // The segment from (x0, y0) to (x1, y1) with bulge; w0 and w1: its start vertex's widths.
  template <class S>
  void Segment(S& s, double x0, double y0, double x1, double y1, double bulge, double w0,
               double w1) {
    if (h_ == 0 && !(w0 > 0) && !(w1 > 0)) return;  // most segments: asked where they pass
    Wide(s, x0, y0, x1, y1, bulge, w0, w1);
  }
  // The polyline's end: a closed one's join back at its first vertex (its closing segment is
  // in).
  template <class S>
  void Finish(S& s) {
    if (closed_ && have_ && h_ > 0) Join(s, fx_, fy_, tx_, ty_, ftx_, fty_);
    have_ = false;
  }

 private:
  template <class S>
  [[gnu::noinline]] void Wide(S& s, double x0, double y0, double x1, double y1, double bulge,
                              double w0, double w1) {
    const double dx = x1 - x0, dy = y1 - y0, len = std::hypot(dx, dy);
    if (!(len > 0) || !std::isfinite(len)) return;  // no direction: no join either
    const double ux = dx / len, uy = dy / len;
    double cx, cy, r, a0, a1;
    const bool arc = BulgeArc(x0, y0, x1, y1, bulge, &cx, &cy, &r, &a0, &a1);
    if (h_ == 0) {
      if (arc) {
        const double m = (w0 + w1) / 4;
        s.AddArc(cx, cy, r + m, a0, a1), s.AddArc(cx, cy, r - m, a0, a1);
      } else {
        const double nx = -uy / 2, ny = ux / 2;
        s.Add(x0 + nx * w0, y0 + ny * w0), s.Add(x0 - nx * w0, y0 - ny * w0);
        s.Add(x1 + nx * w1, y1 + ny * w1), s.Add(x1 - nx * w1, y1 - ny * w1);
      }
      return;
    }
    // Its tangents at its ends: an arc leaves its chord half its angle to the right when it
    // turns left (bulge > 0), and meets it again half its angle to the left.
    double t0x = ux, t0y = uy, t1x = ux, t1y = uy;
    if (arc) {
      const double half = 2 * std::atan(bulge), c = std::cos(half), sn = std::sin(half);
      t0x = ux * c + uy * sn, t0y = -ux * sn + uy * c;
      t1x = ux * c - uy * sn, t1y = ux * sn + uy * c;
      s.AddArc(cx, cy, r + h_, a0, a1), s.AddArc(cx, cy, r - h_, a0, a1);
    } else {
      const double nx = -uy * h_, ny = ux * h_;
      s.Add(x0 + nx, y0 + ny), s.Add(x0 - nx, y0 - ny);
      s.Add(x1 + nx, y1 + ny), s.Add(x1 - nx, y1 - ny);
    }
    if (have_)
      Join(s, x0, y0, tx_, ty_, t0x, t0y);
    else
      fx_ = x0, fy_ = y0, ftx_ = t0x, fty_ = t0y;
    tx_ = t1x, ty_ = t1y, have_ = true;
  }
  // The miter at (x, y) between directions (ax, ay) and (bx, by), on the outer side, unless it
  // is longer than the limit (1 / cos(turn / 2) > 4): then a bevel, whose corners are in.
  template <class S>
  void Join(S& s, double x, double y, double ax, double ay, double bx, double by) const {
    const double dot = ax * bx + ay * by, cross = ax * by - ay * bx;
    if (dot < -0.875) return;
    const double side = cross > 0 ? 1 : -1;  // turning left, the outer side is the right
    const double nx = side * (ay + by), ny = -side * (ax + bx), k = h_ / (1 + dot);
    s.Add(x + nx * k, y + ny * k);
  }

  double h_ = 0;  // half the constant width
  bool closed_ = false, have_ = false;
  double tx_ = 0, ty_ = 0;                      // the last segment's direction at its end
  double fx_ = 0, fy_ = 0, ftx_ = 0, fty_ = 0;  // the first vertex, the first direction
};

}  // namespace dxfview

#endif  // DXFVIEW_WIDE_OUTLINE_H_
