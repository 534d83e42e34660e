#include "frontend/spline.h"

#include <cmath>

namespace dxfview {
namespace {

using Point = SplineCurve::Point;

// How far a cubic of a rational or high-degree span may stray from it, as a part of the span's
// control polygon's size (a quarter circle's one cubic strays by 2e-4 of it), and the cubics a
// span becomes at most.
constexpr double kTolerance = 2.5e-4;
constexpr int kMostPieces = 4;

// The distance from q to the chord from a to b.
double ToChord(Point q, Point a, Point b) {
  const double dx = b.first - a.first, dy = b.second - a.second, d2 = dx * dx + dy * dy;
  double t = d2 > 0 ? ((q.first - a.first) * dx + (q.second - a.second) * dy) / d2 : 0;
  t = std::fmin(1, std::fmax(0, t));
  return std::hypot(q.first - a.first - t * dx, q.second - a.second - t * dy);
}

// Appends a straight piece as a cubic.
void Straight(std::vector<Point>& out, Point to) {
  const Point from = out.back();
  out.push_back(
      {from.first + (to.first - from.first) / 3, from.second + (to.second - from.second) / 3});
  out.push_back({from.first + 2 * (to.first - from.first) / 3,
                 from.second + 2 * (to.second - from.second) / 3});
  out.push_back(to);
}

}  // namespace

void SplineCurve::Start(int degree) {
  degree_ = degree;
  control_.clear(), knots_.clear(), fit_.clear();
}

std::vector<Point> SplineCurve::Beziers() const {
  if (!control_.empty()) return FromControls();
  return ThroughFitPoints();
}

std::vector<Point> SplineCurve::FromControls() const {
  const int p = degree_, n = int(control_.size());
  std::vector<Point> out;
  bool fits = p >= 1 && p <= 11 && n >= p + 1 && int(knots_.size()) == n + p + 1;
  for (std::size_t i = 1; fits && i < knots_.size(); ++i)
    fits = std::isfinite(knots_[i]) && knots_[i] >= knots_[i - 1];
  bool rational = false;
  for (const Weighted& c : control_) rational = rational || c.w != control_[0].w || !(c.w > 0);
  if (!fits) {  // the control polygon, as dxfview drew splines before
    out.push_back({control_[0].x, control_[0].y});
    for (int i = 1; i < n; ++i)
      Straight(out, {control_[std::size_t(i)].x, control_[std::size_t(i)].y});
    return out;
  }
  // The point of span i (t[i] <= u < t[i+1]) whose blossom arguments are a[0..p-1], by de
  // Boor's triangle in homogeneous coordinates.
  const std::vector<double>& t = knots_;
  auto blossom = [&](int i, const double* a) {
    double d[12][3];
    for (int j = 0; j <= p; ++j) {
      const Weighted& c = control_[std::size_t(i - p + j)];
      const double w = rational ? c.w : 1;
      d[j][0] = c.x * w, d[j][1] = c.y * w, d[j][2] = w;
    }
    for (int r = 1; r <= p; ++r)
      for (int j = p; j >= r; --j) {
        const int k = i - p + j;  // the control point's index
        const double span = t[std::size_t(k + p - r + 1)] - t[std::size_t(k)];
        const double alpha = span > 0 ? (a[r - 1] - t[std::size_t(k)]) / span : 0;
        for (int c = 0; c < 3; ++c) d[j][c] = (1 - alpha) * d[j - 1][c] + alpha * d[j][c];
      }
    return Point{d[p][0] / d[p][2], d[p][1] / d[p][2]};
  };
  for (int i = p; i < n; ++i) {
    const double u0 = t[std::size_t(i)], u1 = t[std::size_t(i + 1)];
    if (!(u1 > u0)) continue;
    double a[12];
    if (!rational && p <= 3) {
      Point b[4];
      for (int k = 0; k <= p; ++k) {
        for (int r = 0; r < p; ++r) a[r] = r < p - k ? u0 : u1;
        b[k] = blossom(i, a);
      }
      if (out.empty()) out.push_back(b[0]);
      if (p == 3) {
        out.push_back(b[1]), out.push_back(b[2]), out.push_back(b[3]);
      } else if (p == 2) {  // raised to a cubic, exactly
        out.push_back({b[0].first + 2 * (b[1].first - b[0].first) / 3,
                       b[0].second + 2 * (b[1].second - b[0].second) / 3});
        out.push_back({b[2].first + 2 * (b[1].first - b[2].first) / 3,
                       b[2].second + 2 * (b[1].second - b[2].second) / 3});
        out.push_back(b[2]);
      } else {
        Straight(out, b[1]);
      }
      continue;
    }
    // Rational, or of a degree beyond cubics: a cubic through the span's ends with its
    // tangents there, halved while it strays from the curve by more than a small part of the
    // span's size, at most kMostPieces to a span: the records, the temporary files and the
    // SVG grow with the control points, not with a fixed number of straight pieces per span.
    auto at = [&](double u) {
      for (int r = 0; r < p; ++r) a[r] = u;
      return blossom(i, a);
    };
    // The span's polynomial goes on past its ends: tangents by central differences.
    auto tangent = [&](double u, double h) {
      const Point q0 = at(u - h), q1 = at(u + h);
      return Point{(q1.first - q0.first) / (2 * h), (q1.second - q0.second) / (2 * h)};
    };
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (int j = 0; j <= p; ++j) {
      const Weighted& c = control_[std::size_t(i - p + j)];
      x0 = std::fmin(x0, c.x), y0 = std::fmin(y0, c.y);
      x1 = std::fmax(x1, c.x), y1 = std::fmax(y1, c.y);
    }
    const double tolerance = kTolerance * std::hypot(x1 - x0, y1 - y0);
    if (out.empty()) out.push_back(at(u0));
    int pieces = 1;
    std::vector<Point> piece;
    for (;;) {
      piece.clear();
      bool close = true;
      for (int k = 0; k < pieces; ++k) {
        const double a0 = u0 + (u1 - u0) * k / pieces;
        const double a1 = k + 1 == pieces ? u1 : u0 + (u1 - u0) * (k + 1) / pieces;
        const double len = a1 - a0, h = len * 1e-4;
        const Point p0 = k == 0 ? out.back() : piece.back(), p3 = at(a1);
        const Point d0 = tangent(a0, h), d3 = tangent(a1, h);
        Point c1{p0.first + d0.first * len / 3, p0.second + d0.second * len / 3};
        Point c2{p3.first - d3.first * len / 3, p3.second - d3.second * len / 3};
        // A rational span's speed is uneven: the ends' tangents keep their directions and
        // get the lengths that put the cubic's middle on the curve's, where they can.
        const Point m = at(a0 + len / 2);
        const double rx = 8.0 / 3 *
                          (m.first - (p0.first + p3.first) / 2 -
                           3.0 / 8 * (c1.first - p0.first + c2.first - p3.first)),
                     ry = 8.0 / 3 *
                          (m.second - (p0.second + p3.second) / 2 -
                           3.0 / 8 * (c1.second - p0.second + c2.second - p3.second));
        // (c1 - p0) * (1 + s) - (p3 - c2) * (1 + e) = the middle's offset: for s and e.
        const double ax = c1.first - p0.first, ay = c1.second - p0.second;
        const double bx = p3.first - c2.first, by = p3.second - c2.second;
        const double det = -ax * by + bx * ay;
        if (std::fabs(det) > 1e-9 * std::hypot(ax, ay) * std::hypot(bx, by)) {
          const double ds = (-rx * by + bx * ry) / det, de = (ax * ry - ay * rx) / det;
          if (ds > -1 && de > -1) {
            c1 = {p0.first + ax * (1 + ds), p0.second + ay * (1 + ds)};
            c2 = {p3.first - bx * (1 + de), p3.second - by * (1 + de)};
          }
        }
        // The curve's points at a quarter, half and three quarters of the piece, each within
        // the tolerance of the cubic (of 64 chords): a distance, not a difference of
        // parameters, which a rational span spends unevenly.
        Point chord[65];
        for (int c = 0; c <= 64; ++c) {
          const double t = c / 64.0, s0 = (1 - t) * (1 - t) * (1 - t),
                       s1 = 3 * t * (1 - t) * (1 - t), s2 = 3 * t * t * (1 - t), s3 = t * t * t;
          chord[c] = {s0 * p0.first + s1 * c1.first + s2 * c2.first + s3 * p3.first,
                      s0 * p0.second + s1 * c1.second + s2 * c2.second + s3 * p3.second};
        }
        for (double t : {0.25, 0.5, 0.75}) {
          const Point q = at(a0 + len * t);
          double nearest = INFINITY;
          for (int c = 0; c < 64; ++c)
            nearest = std::fmin(nearest, ToChord(q, chord[c], chord[c + 1]));
          close = close && nearest <= tolerance;
        }
        piece.push_back(c1), piece.push_back(c2), piece.push_back(p3);
      }
      if (close || pieces >= kMostPieces) break;
      pieces *= 2;
    }
    out.insert(out.end(), piece.begin(), piece.end());
  }
  return out;
}

std::vector<Point> SplineCurve::ThroughFitPoints() const {
  std::vector<Point> out;
  const std::size_t n = fit_.size();
  if (n == 0) return out;
  out.push_back(fit_[0]);
  if (n == 2) Straight(out, fit_[1]);
  if (n <= 2) return out;
  // Chord-length parameters, then the second derivatives of a natural cubic spline in each
  // coordinate (a tridiagonal system, by the Thomas algorithm).
  std::vector<double> h(n - 1);
  for (std::size_t i = 0; i + 1 < n; ++i) {
    h[i] = std::hypot(fit_[i + 1].first - fit_[i].first, fit_[i + 1].second - fit_[i].second);
    if (!(h[i] > 0)) h[i] = 1e-12;
  }
  std::vector<double> mx(n, 0), my(n, 0), c(n, 0), dx(n, 0), dy(n, 0);
  for (std::size_t i = 1; i + 1 < n; ++i) {
    const double a = h[i - 1], b = 2 * (h[i - 1] + h[i]), cc = h[i];
    const double rx = 6 * ((fit_[i + 1].first - fit_[i].first) / h[i] -
                           (fit_[i].first - fit_[i - 1].first) / h[i - 1]);
    const double ry = 6 * ((fit_[i + 1].second - fit_[i].second) / h[i] -
                           (fit_[i].second - fit_[i - 1].second) / h[i - 1]);
    const double m = b - a * c[i - 1];
    c[i] = cc / m;
    dx[i] = (rx - a * dx[i - 1]) / m;
    dy[i] = (ry - a * dy[i - 1]) / m;
  }
  for (std::size_t i = n - 2; i >= 1; --i) {
    mx[i] = dx[i] - c[i] * mx[i + 1];
    my[i] = dy[i] - c[i] * my[i + 1];
  }
  // Each interval as a cubic Bézier: its end points and their tangents over three.
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const Point& p0 = fit_[i];
    const Point& p1 = fit_[i + 1];
    const double sx = (p1.first - p0.first) / h[i], sy = (p1.second - p0.second) / h[i];
    const double t0x = sx - h[i] * (2 * mx[i] + mx[i + 1]) / 6;
    const double t0y = sy - h[i] * (2 * my[i] + my[i + 1]) / 6;
    const double t1x = sx + h[i] * (mx[i] + 2 * mx[i + 1]) / 6;
    const double t1y = sy + h[i] * (my[i] + 2 * my[i + 1]) / 6;
    out.push_back({p0.first + h[i] * t0x / 3, p0.second + h[i] * t0y / 3});
    out.push_back({p1.first - h[i] * t1x / 3, p1.second - h[i] * t1y / 3});
    out.push_back(p1);
  }
  return out;
}

}  // namespace dxfview
