#include "frontend/outline.h"

#include <algorithm>
#include <cmath>

namespace dxfview {
namespace {
constexpr double kPi = 3.14159265358979323846;
// Past this many elements since the last reduction an outline is reduced again, so that a block
// of millions of entities holds no more than its extremes and this.
constexpr std::size_t kGrowth = 4096;
// Past these, what an outline keeps is bounded more coarsely (Reduce): a block of millions of
// circles in a row keeps a piece of each along its hull, a polyline of millions of vertices
// round a convex shape all of them.
constexpr std::size_t kMaxCurves = 4096, kMaxPoints = 4096;
constexpr int kSides = 64;  // of the polygon around a hull of more than kMaxPoints

double Cross(const std::pair<double, double>& o, const std::pair<double, double>& a, double x,
             double y) {
  return (a.first - o.first) * (y - o.second) - (a.second - o.second) * (x - o.first);
}
}  // namespace

Affine Affine::Insert(double bx, double by, double x, double y, double sx, double sy, double deg,
                      double ox, double oy) {
  const double r = deg * kPi / 180.0, c = std::cos(r), s = std::sin(r);
  // u = (px - bx) sx + ox, v = (py - by) sy + oy; x' = x + u c - v s, y' = y + u s + v c.
  const double u0 = ox - bx * sx, v0 = oy - by * sy;
  Affine m;
  m.a = sx * c, m.b = -sy * s, m.c = x + u0 * c - v0 * s;
  m.d = sx * s, m.e = sy * c, m.f = y + u0 * s + v0 * c;
  return m;
}

Affine Affine::Then(const Affine& o) const {
  Affine m;
  m.a = o.a * a + o.b * d, m.b = o.a * b + o.b * e, m.c = o.a * c + o.b * f + o.c;
  m.d = o.d * a + o.e * d, m.e = o.d * b + o.e * e, m.f = o.d * c + o.e * f + o.f;
  return m;
}

void Outline::Point(double x, double y) {
  if (std::isfinite(x) && std::isfinite(y)) points_.emplace_back(x, y);
}

void Outline::Grown() {
  if (size() > 2 * reduced_ + kGrowth) Reduce();
}

void Outline::Add(double x, double y) {
  box_.Add(x, y);
  Point(x, y);
  Grown();
}

// The pieces of c + u cos t + v sin t from t0 to t1 (radians, t1 > t0), a quarter turn at
// most each, their ends among the points.
void Outline::Turn(double cx, double cy, double ux, double uy, double vx, double vy, double t0,
                   double t1) {
  if (!(t1 > t0)) return;
  t1 = std::min(t1, t0 + 2 * kPi);  // a crafted range of several turns draws one
  const int n = int(std::min(8.0, std::ceil((t1 - t0) / (kPi / 2) - 1e-9)));
  for (int i = 0; i < n; ++i) {
    const double a = t0 + (t1 - t0) * i / n, b = i + 1 == n ? t1 : t0 + (t1 - t0) * (i + 1) / n;
    Piece p{cx, cy, ux, uy, vx, vy, std::cos(a), std::sin(a), std::cos(b), std::sin(b)};
    if (!std::isfinite(p.cx + p.cy + p.ux + p.uy + p.vx + p.vy)) return;
    Point(cx + ux * p.c0 + vx * p.s0, cy + uy * p.c0 + vy * p.s0);
    pieces_.push_back(p);
  }
  Point(cx + ux * std::cos(t1) + vx * std::sin(t1), cy + uy * std::cos(t1) + vy * std::sin(t1));
  Grown();
}

void Outline::AddArc(double cx, double cy, double r, double a0, double a1) {
  box_.AddArc(cx, cy, r, a0, a1);
  double t0 = std::fmod(a0, 360.0), t1 = std::fmod(a1, 360.0);
  if (t0 < 0) t0 += 360;
  if (t1 < 0) t1 += 360;
  if (t1 <= t0) t1 += 360;
  Turn(cx, cy, r, 0, 0, r, t0 * kPi / 180, t1 * kPi / 180);
}

void Outline::AddCircle(double cx, double cy, double r) {
  box_.AddCircle(cx, cy, r);
  Turn(cx, cy, r, 0, 0, r, 0, 2 * kPi);
}

void Outline::AddEllipse(double cx, double cy, double mx, double my, double ratio, double t0,
                         double t1) {
  box_.AddEllipse(cx, cy, mx, my, ratio, t0, t1);
  if (t1 <= t0) t1 += 2 * kPi;
  Turn(cx, cy, mx, my, -ratio * my, ratio * mx, t0, t1);
}

void Outline::AddCubic(double x0, double y0, double x1, double y1, double x2, double y2, double x3,
                       double y3) {
  box_.AddCubic(x0, y0, x1, y1, x2, y2, x3, y3);
  Point(x0, y0), Point(x3, y3);
  cubics_.push_back(Cubic{{x0, x1, x2, x3}, {y0, y1, y2, y3}});
  Grown();
}

void Outline::AddBulge(double x0, double y0, double x1, double y1, double bulge) {
  Add(x0, y0);
  Add(x1, y1);
  double cx, cy, r, a0, a1;
  if (BulgeArc(x0, y0, x1, y1, bulge, &cx, &cy, &r, &a0, &a1)) AddArc(cx, cy, r, a0, a1);
}

// Where a piece reaches beyond its ends: x(t) = cx + ux cos t + vx sin t is largest where
// (cos t, sin t) points along (ux, vx), if the piece passes there.
void Outline::Extremes(const Piece& p, Box* b) {
  auto passes = [&p](double wx, double wy) {
    return p.c0 * wy - p.s0 * wx >= 0 && wx * p.s1 - wy * p.c1 >= 0;
  };
  const double hx = std::hypot(p.ux, p.vx), hy = std::hypot(p.uy, p.vy);
  if (passes(p.ux, p.vx)) b->x1 = std::max(b->x1, p.cx + hx);
  if (passes(-p.ux, -p.vx)) b->x0 = std::min(b->x0, p.cx - hx);
  if (passes(p.uy, p.vy)) b->y1 = std::max(b->y1, p.cy + hy);
  if (passes(-p.uy, -p.vy)) b->y0 = std::min(b->y0, p.cy - hy);
}

void Outline::Add(const Outline& o, const Affine& m, const Box& box) {
  box_.Add(box);
  for (const auto& [x, y] : o.points_) Point(m.a * x + m.b * y + m.c, m.d * x + m.e * y + m.f);
  for (const Piece& p : o.pieces_)
    pieces_.push_back(Piece{m.a * p.cx + m.b * p.cy + m.c, m.d * p.cx + m.e * p.cy + m.f,
                            m.a * p.ux + m.b * p.uy, m.d * p.ux + m.e * p.uy,
                            m.a * p.vx + m.b * p.vy, m.d * p.vx + m.e * p.vy, p.c0, p.s0, p.c1,
                            p.s1});
  for (const Cubic& c : o.cubics_) {
    Cubic t;
    for (int i = 0; i < 4; ++i)
      t.x[i] = m.a * c.x[i] + m.b * c.y[i] + m.c, t.y[i] = m.d * c.x[i] + m.e * c.y[i] + m.f;
    cubics_.push_back(t);
  }
  Grown();
}

Box Outline::Placed(const Affine& m) const {
  Box out;
  if (box_.empty()) return out;
  if (m.Upright()) {
    for (double x : {box_.x0, box_.x1})
      for (double y : {box_.y0, box_.y1}) out.Add(m.a * x + m.b * y + m.c, m.d * x + m.e * y + m.f);
    return out;
  }
  for (const auto& [x, y] : points_) out.Add(m.a * x + m.b * y + m.c, m.d * x + m.e * y + m.f);
  if (out.empty()) return out;
  for (const Piece& p : pieces_)
    Extremes(Piece{m.a * p.cx + m.b * p.cy + m.c, m.d * p.cx + m.e * p.cy + m.f,
                   m.a * p.ux + m.b * p.uy, m.d * p.ux + m.e * p.uy, m.a * p.vx + m.b * p.vy,
                   m.d * p.vx + m.e * p.vy, p.c0, p.s0, p.c1, p.s1},
             &out);
  for (const Cubic& c : cubics_) {
    double x[4], y[4];
    for (int i = 0; i < 4; ++i)
      x[i] = m.a * c.x[i] + m.b * c.y[i] + m.c, y[i] = m.d * c.x[i] + m.e * c.y[i] + m.f;
    out.AddCubic(x[0], y[0], x[1], y[1], x[2], y[2], x[3], y[3]);
  }
  return out;
}

void Outline::Reduce() {
  // The points' convex hull, counter-clockwise (Andrew's monotone chain).
  std::vector<std::pair<double, double>>& p = points_;
  std::sort(p.begin(), p.end());
  p.erase(std::unique(p.begin(), p.end()), p.end());
  if (p.size() > 2) {
    std::vector<std::pair<double, double>> h(2 * p.size());
    std::size_t k = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
      while (k >= 2 && Cross(h[k - 2], h[k - 1], p[i].first, p[i].second) <= 0) --k;
      h[k++] = p[i];
    }
    for (std::size_t i = p.size() - 1, t = k + 1; i-- > 0;) {
      while (k >= t && Cross(h[k - 2], h[k - 1], p[i].first, p[i].second) <= 0) --k;
      h[k++] = p[i];
    }
    h.resize(k - 1);
    p.swap(h);
  }
  // A piece lies in the triangle of its ends and where its ends' tangents meet, a cubic in the
  // hull of its controls: one whose corners lie in the points' hull can never be extreme.
  auto inside = [&p](double x, double y) {
    if (p.size() < 3) return false;
    for (std::size_t i = 0; i < p.size(); ++i)
      if (Cross(p[i], p[(i + 1) % p.size()], x, y) < 0) return false;
    return true;
  };
  pieces_.erase(std::remove_if(pieces_.begin(), pieces_.end(),
                               [&](const Piece& q) {
                                 const double k = 1 / (1 + q.c0 * q.c1 + q.s0 * q.s1);
                                 const double ax = (q.c0 + q.c1) * k, ay = (q.s0 + q.s1) * k;
                                 return inside(q.cx + q.ux * ax + q.vx * ay,
                                               q.cy + q.uy * ax + q.vy * ay);
                               }),
                pieces_.end());
  cubics_.erase(std::remove_if(cubics_.begin(), cubics_.end(),
                               [&](const Cubic& c) {
                                 return inside(c.x[1], c.y[1]) && inside(c.x[2], c.y[2]);
                               }),
                cubics_.end());
  reduced_ = size();
  if (pieces_.size() + cubics_.size() > kMaxCurves || p.size() > kMaxPoints) Coarsen();
}

// Too many curves stand as the corners of what holds each (a piece's triangle, a cubic's
// controls), reaching at most a piece's bulge beyond; too many points as the polygon of kSides
// around their hull, reaching at most 1 / cos(pi / kSides) - 1 (0.12 %) of the block's size
// beyond.
void Outline::Coarsen() {
  if (pieces_.size() + cubics_.size() > kMaxCurves) {
    for (const Piece& q : pieces_) {
      const double k = 1 / (1 + q.c0 * q.c1 + q.s0 * q.s1);
      const double ax = (q.c0 + q.c1) * k, ay = (q.s0 + q.s1) * k;
      Point(q.cx + q.ux * ax + q.vx * ay, q.cy + q.uy * ax + q.vy * ay);
      Point(q.cx + q.ux * q.c0 + q.vx * q.s0, q.cy + q.uy * q.c0 + q.vy * q.s0);
      Point(q.cx + q.ux * q.c1 + q.vx * q.s1, q.cy + q.uy * q.c1 + q.vy * q.s1);
    }
    for (const Cubic& c : cubics_)
      for (int i = 0; i < 4; ++i) Point(c.x[i], c.y[i]);
    pieces_.clear(), cubics_.clear();
    pieces_.shrink_to_fit(), cubics_.shrink_to_fit();
    return Reduce();  // the points' hull, and its polygon if that is too large
  }
  if (points_.size() <= kMaxPoints || box_.empty()) return;
  // Each side on the line the hull touches in its direction, around the box's middle.
  const double mx = (box_.x0 + box_.x1) / 2, my = (box_.y0 + box_.y1) / 2;
  double h[kSides];
  for (int k = 0; k < kSides; ++k) {
    const double c = std::cos(2 * kPi * k / kSides), s = std::sin(2 * kPi * k / kSides);
    h[k] = -INFINITY;
    for (const auto& [x, y] : points_) h[k] = std::max(h[k], (x - mx) * c + (y - my) * s);
  }
  const double det = std::sin(2 * kPi / kSides);
  std::vector<std::pair<double, double>> sides;
  for (int k = 0; k < kSides; ++k) {
    const int n = (k + 1) % kSides;
    const double c0 = std::cos(2 * kPi * k / kSides), s0 = std::sin(2 * kPi * k / kSides);
    const double c1 = std::cos(2 * kPi * n / kSides), s1 = std::sin(2 * kPi * n / kSides);
    sides.emplace_back(mx + (h[k] * s1 - h[n] * s0) / det, my + (c0 * h[n] - c1 * h[k]) / det);
  }
  points_.swap(sides);
  reduced_ = size();
}

}  // namespace dxfview
