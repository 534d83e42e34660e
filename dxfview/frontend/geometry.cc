#include <algorithm>
#include <cmath>

#include "records.h"

namespace dxfview {
namespace {
constexpr double kPi = 3.14159265358979323846;
double Rad(double deg) {
  return deg * kPi / 180.0;
}
double Norm360(double a) {
  a = std::fmod(a, 360.0);
  return a < 0 ? a + 360.0 : a;
}
}  // namespace

void Box::AddArc(double cx, double cy, double r, double a0, double a1) {
  a0 = Norm360(a0);
  a1 = Norm360(a1);
  double sweep = a1 - a0;
  if (sweep <= 0) sweep += 360.0;
  Add(cx + r * std::cos(Rad(a0)), cy + r * std::sin(Rad(a0)));
  Add(cx + r * std::cos(Rad(a0 + sweep)), cy + r * std::sin(Rad(a0 + sweep)));
  for (int q = 0; q < 8; ++q) {  // the axis points the arc passes (two turns cover any start)
    double a = q * 90.0;
    if (a > a0 && a < a0 + sweep) Add(cx + r * std::cos(Rad(a)), cy + r * std::sin(Rad(a)));
  }
}

void Box::AddEllipse(double cx, double cy, double mx, double my, double ratio, double t0,
                     double t1) {
  if (t1 <= t0) t1 += 2 * kPi;
  const int steps = 64;
  for (int i = 0; i <= steps; ++i) {
    double t = t0 + (t1 - t0) * i / steps;
    Add(cx + mx * std::cos(t) - ratio * my * std::sin(t),
        cy + my * std::cos(t) + ratio * mx * std::sin(t));
  }
}

bool BulgeArc(double x0, double y0, double x1, double y1, double bulge, double* cx, double* cy,
              double* r, double* a0, double* a1) {
  // A bulge this small is a straight segment: its radius would overflow to infinity. Most
  // segments are straight: asked before the chord's costly hypot.
  if (!(std::fabs(bulge) >= 1e-12)) return false;
  const double dx = x1 - x0, dy = y1 - y0, chord = std::hypot(dx, dy);
  if (chord == 0) return false;
  const double theta = 4 * std::atan(bulge);  // included angle, signed
  *r = std::fabs(chord / (2 * std::sin(theta / 2)));
  // The centre lies on the chord's perpendicular bisector, at distance d from its middle.
  const double d = chord / 2 / std::tan(theta / 2);
  *cx = (x0 + x1) / 2 - d * dy / chord;
  *cy = (y0 + y1) / 2 + d * dx / chord;
  if (!std::isfinite(*r) || !std::isfinite(*cx) || !std::isfinite(*cy)) return false;
  double s = std::atan2(y0 - *cy, x0 - *cx) * 180 / kPi;
  double e = std::atan2(y1 - *cy, x1 - *cx) * 180 / kPi;
  if (bulge > 0) {
    *a0 = s, *a1 = e;
  } else {
    *a0 = e, *a1 = s;  // clockwise from start to end: counter-clockwise from end to start
  }
  return true;
}

void Box::AddBulge(double x0, double y0, double x1, double y1, double bulge) {
  Add(x0, y0);
  Add(x1, y1);
  double cx, cy, r, a0, a1;
  if (BulgeArc(x0, y0, x1, y1, bulge, &cx, &cy, &r, &a0, &a1)) AddArc(cx, cy, r, a0, a1);
}

Box Box::Inserted(double bx, double by, double x, double y, double sx, double sy, double deg,
                  double ox, double oy) const {
  Box out;
  if (empty()) return out;
  const double c = std::cos(Rad(deg)), s = std::sin(Rad(deg));
  for (double px : {x0, x1})
    for (double py : {y0, y1}) {
      double u = (px - bx) * sx + ox, v = (py - by) * sy + oy;
      out.Add(x + u * c - v * s, y + u * s + v * c);
    }
  return out;
}

}  // namespace dxfview

namespace dxfview {

Box Box::InsertedGrid(double bx, double by, double x, double y, double sx, double sy, double deg,
                      double columns, double rows, double dx, double dy) const {
  // The copies move linearly with their place in the grid: the corner copies bound the rest.
  const double last_c = std::fmax(1, columns) - 1, last_r = std::fmax(1, rows) - 1;
  // Most inserts are one copy: its four corners are the same, and turning it once does.
  const double ox = last_c * dx, oy = last_r * dy;
  if (ox == 0 && oy == 0 && !std::signbit(ox) && !std::signbit(oy))
    return Inserted(bx, by, x, y, sx, sy, deg);
  Box out;
  for (double cx : {0.0, ox})
    for (double ry : {0.0, oy}) out.Add(Inserted(bx, by, x, y, sx, sy, deg, cx, ry));
  return out;
}

}  // namespace dxfview

namespace dxfview {

void Box::AddCubic(double x0, double y0, double x1, double y1, double x2, double y2, double x3,
                   double y3) {
  Add(x0, y0), Add(x3, y3);
  // Where the derivative of either coordinate is zero: the roots of a quadratic.
  auto at = [&](double t) {
    const double s = 1 - t;
    Add(s * s * s * x0 + 3 * s * s * t * x1 + 3 * s * t * t * x2 + t * t * t * x3,
        s * s * s * y0 + 3 * s * s * t * y1 + 3 * s * t * t * y2 + t * t * t * y3);
  };
  const double xs[4] = {x0, x1, x2, x3}, ys[4] = {y0, y1, y2, y3};
  for (const double* v : {xs, ys}) {
    const double a = -v[0] + 3 * v[1] - 3 * v[2] + v[3], b = 2 * (v[0] - 2 * v[1] + v[2]),
                 c = v[1] - v[0];
    if (std::fabs(a) < 1e-12) {
      if (std::fabs(b) > 1e-12 && -c / b > 0 && -c / b < 1) at(-c / b);
      continue;
    }
    const double disc = b * b - 4 * a * c;
    if (disc < 0) continue;
    for (double t : {(-b + std::sqrt(disc)) / (2 * a), (-b - std::sqrt(disc)) / (2 * a)})
      if (t > 0 && t < 1) at(t);
  }
}

bool ArrowheadAt(double tx, double ty, double x, double y, double size, double xy[6]) {
  const double dx = tx - x, dy = ty - y, d = std::hypot(dx, dy);
  if (!(d > 0) || !std::isfinite(d)) return false;
  const double ux = dx / d, uy = dy / d, bx = tx - ux * size, by = ty - uy * size;
  const double nx = -uy * size / 6, ny = ux * size / 6;
  const double out[6] = {tx, ty, bx - nx, by - ny, bx + nx, by + ny};
  std::copy(out, out + 6, xy);
  return true;
}

}  // namespace dxfview
