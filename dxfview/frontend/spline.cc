#include "frontend/spline.h"

#include <cmath>

namespace dxfview {
namespace {

using Point = SplineCurve::Point;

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
    // Rational, or of a degree beyond cubics: straight pieces, 32 to a span.
    const int steps = 32;
    for (int s = out.empty() ? 0 : 1; s <= steps; ++s) {
      const double u = s == steps ? u1 : u0 + (u1 - u0) * s / steps;
      for (int r = 0; r < p; ++r) a[r] = u;
      const Point q = blossom(i, a);
      if (out.empty())
        out.push_back(q);
      else
        Straight(out, q);
    }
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
