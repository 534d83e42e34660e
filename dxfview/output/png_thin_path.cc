/*
 * Turns lines, arcs and path segments into one run of pixel coordinates, with a break pair between
 * polylines. Points go through the matrix as they are added, so curves are divided by their size
 * in the picture, not in the drawing. Segments empties the run first and passes full pieces to its
 * callback; what is left when it returns stays in points() for the caller.
 */
#include "output/png_thin_path.h"

#include <cmath>

#include "output/cairo_matrix.h"
#include "output/png_lines.h"

namespace dxfview {
namespace {

constexpr double kPi = 3.14159265358979323846;

}  // namespace

// No break goes in first: points already there are joined to x0, y0, so a line of its own needs
// Clear before it.
void ThinPath::Line(const cairo_matrix_t& m, double x0, double y0, double x1, double y1) {
  To(m, x0, y0), To(m, x1, y1);
}

// The box is written even when the answer is false: with no finite point it is inside out, x0 at
// plus and x1 at minus infinity.
bool ThinPath::Bounds(double* box) const {
  double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  std::size_t n = 0;
  for (std::size_t i = 0; i + 1 < xy_.size(); i += 2) {
    const double x = xy_[i], y = xy_[i + 1];
    if (!std::isfinite(x) || !std::isfinite(y)) continue;
    x0 = std::fmin(x0, x), x1 = std::fmax(x1, x), y0 = std::fmin(y0, y), y1 = std::fmax(y1, y);
    ++n;
  }
  box[0] = x0, box[1] = y0, box[2] = x1, box[3] = y1;
  return n >= 2;
}

void ThinPath::To(const cairo_matrix_t& m, double x, double y) {
  xy_.push_back(m.xx * x + m.xy * y + m.x0);
  xy_.push_back(m.yx * x + m.yy * y + m.y0);
}

void ThinPath::Break() {
  xy_.push_back(PolylineBreak());
  xy_.push_back(PolylineBreak());
}

// Close to the curve within cairo's tolerance; an arc that cairo would not draw (png_picture.cc's
// EllipseArc) adds none.
void ThinPath::Arc(const cairo_matrix_t& at, double cx, double cy, double rx, double ry, double deg,
                   double t0, double t1) {
  if (!(rx > 0) || !(ry > 0) || !std::isfinite(rx) || !std::isfinite(ry) || !std::isfinite(t0) ||
      !std::isfinite(t1))
    return;
  // The last step applies first: the unit circle is scaled to rx and ry, turned, moved to the
  // centre, then taken to pixels.
  cairo_matrix_t m = at;
  cairo_matrix_translate(&m, cx, cy);
  cairo_matrix_rotate(&m, deg * kPi / 180);
  cairo_matrix_scale(&m, rx, ry);
  if (std::fmax(std::fmax(std::fabs(m.xx), std::fabs(m.xy)),
                std::fmax(std::fabs(m.yx), std::fabs(m.yy))) > 1e6 ||
      !Usable(m))
    return;
  // For r = 100 the step is 2 acos(0.9975), about 0.1414, so a whole turn takes ceil(44.4) = 45
  // chords. A tiny r would put acos out of its range, hence the quarter turn; a sweep of 0 still
  // gives one chord.
  const double r = Stretch(m), sweep = t1 - t0;
  // The angle of a chord that strays a quarter pixel from the curve; a few at least.
  const double step = r > 0.25 ? 2 * std::acos(1 - 0.25 / r) : kPi / 2;
  const int n =
      int(std::fmin(std::fmax(std::ceil(std::fabs(sweep) / std::fmin(step, kPi / 2)), 1), 4096));
  const double ds = std::sin(sweep / n), dc = std::cos(sweep / n);
  double c = std::cos(t0), s = std::sin(t0);
  const std::size_t start = xy_.size();
  for (int i = 0; i <= n; ++i) {
    if (i == n && std::fabs(sweep) >= 2 * kPi) {  // closed where it began, exactly
      xy_.push_back(xy_[start]);
      xy_.push_back(xy_[start + 1]);
      break;
    }
    if (i == n) c = std::cos(t1), s = std::sin(t1);
    xy_.push_back(m.xx * c + m.xy * s + m.x0);
    xy_.push_back(m.yx * c + m.yy * s + m.y0);
    // Turns the point by one step without a sine and cosine for each; next is held aside because s
    // still needs the old c. Rounding gathers on the way, so an open arc's last point is computed
    // from t1 itself.
    const double next = c * dc - s * ds;
    s = s * dc + c * ds, c = next;
  }
}
void ThinPath::Segments(const cairo_matrix_t& m, const std::vector<Segment>& d,
                        const std::function<void()>& paint) {
  xy_.clear();
  // Where the sub-path starts (in pixels, and in drawing units), and the current point.
  double start[2] = {0, 0}, sx = 0, sy = 0, px = 0, py = 0;
  bool current = false, started = false;
  // The start is copied, not kept as an index, since xy_ may be emptied before the close that
  // needs it.
  auto starts = [&](std::size_t at) {
    started = at + 1 < xy_.size();
    if (started) start[0] = xy_[at], start[1] = xy_[at + 1];
  };
  for (const Segment& g : d) {
    switch (g.kind) {
      case Segment::kMove:
        Break();
        To(m, g.x, g.y);
        starts(xy_.size() - 2);
        sx = px = g.x, sy = py = g.y, current = true;
        break;
      case Segment::kLine:
        To(m, g.x, g.y);
        if (!current) starts(xy_.size() - 2), sx = g.x, sy = g.y;
        px = g.x, py = g.y, current = true;
        break;
      case Segment::kArc: {
        const std::size_t at = xy_.size();
        if (!current) {  // cairo's sub-path starts where the arc does
          Break();
          const double r = g.deg * kPi / 180, c = std::cos(g.t0), e = std::sin(g.t0);
          sx = g.cx + std::cos(r) * g.rx * c - std::sin(r) * g.ry * e;
          sy = g.cy + std::sin(r) * g.rx * c + std::cos(r) * g.ry * e;
        }
        Arc(m, g.cx, g.cy, g.rx, g.ry, g.deg, g.t0, g.t1);
        To(m, g.x, g.y);  // the exact end, as the SVG has it
        if (!current) starts(at + 2);
        px = g.x, py = g.y, current = true;
        break;
      }
      case Segment::kCubic: {
        if (!current) {
          To(m, g.x1, g.y1);
          starts(xy_.size() - 2);
          sx = px = g.x1, sy = py = g.y1, current = true;
        }
        // Pieces enough that each strays under a quarter pixel from the curve.
        auto dev = [&](double x, double y, double* u, double* v) {
          *u = m.xx * x + m.xy * y + m.x0, *v = m.yx * x + m.yy * y + m.y0;
        };
        double p[8];
        dev(px, py, &p[0], &p[1]), dev(g.x1, g.y1, &p[2], &p[3]);
        dev(g.x2, g.y2, &p[4], &p[5]), dev(g.x, g.y, &p[6], &p[7]);
        const double bend = std::fmax(std::hypot(p[0] - 2 * p[2] + p[4], p[1] - 2 * p[3] + p[5]),
                                      std::hypot(p[2] - 2 * p[4] + p[6], p[3] - 2 * p[5] + p[7]));
        // The chords stray by at most 0.75 * bend / (n * n): a bend of 12 pixels gives n = 6, and
        // 9 / 36 is a quarter pixel.
        const int n = int(std::fmin(std::fmax(std::ceil(std::sqrt(3 * bend)), 1), 1024));
        for (int i = 1; i <= n; ++i) {
          const double t = double(i) / n, u = 1 - t;
          const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, e = t * t * t;
          xy_.push_back(a * p[0] + b * p[2] + c * p[4] + e * p[6]);
          xy_.push_back(a * p[1] + b * p[3] + c * p[5] + e * p[7]);
        }
        px = g.x, py = g.y;
        break;
      }
      case Segment::kClose:
        // current stays set, so a segment that follows without a move goes on from the sub-path's
        // start.
        if (current && started) {
          xy_.push_back(start[0]);
          xy_.push_back(start[1]);
          px = sx, py = sy;
        }
        break;
    }
    // Two numbers a point, tested between segments. paint must leave xy_ as it is: the last point
    // is read after it and begins the next piece, so the stroke has no gap.
    if (xy_.size() >= 2 * kThinPoints) {  // painted so far; the next piece goes on
      paint();
      const double x = xy_[xy_.size() - 2], y = xy_.back();
      xy_.clear();
      if (!std::isnan(x)) xy_.push_back(x), xy_.push_back(y);
    }
  }
}

}  // namespace dxfview
