#include "frontend/ocs.h"

#include <cmath>

namespace dxfview {
namespace {

constexpr double kPi = 3.14159265358979323846;

void Cross(const double a[3], const double b[3], double out[3]) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}
bool Normalise(double v[3]) {
  const double len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (!(len > 0) || !std::isfinite(len)) return false;
  for (int i = 0; i < 3; ++i) v[i] /= len;
  return true;
}

}  // namespace

Ocs::Ocs(const double extrusion[3]) {
  // Nearly every entity lies in the world's plane: its axes are the world's, as the
  // construction below makes them, without three square roots and nine divisions.
  if (extrusion[0] == 0 && extrusion[1] == 0 && extrusion[2] == 1 && !std::signbit(extrusion[0]) &&
      !std::signbit(extrusion[1])) {
    n_[0] = n_[1] = ax_[1] = ax_[2] = ay_[0] = ay_[2] = 0;
    n_[2] = ax_[0] = ay_[1] = 1;
    upright_ = true;
    return;
  }
  for (int i = 0; i < 3; ++i) n_[i] = extrusion[i];
  if (!Normalise(n_)) n_[0] = 0, n_[1] = 0, n_[2] = 1;  // no direction: the world's
  upright_ = n_[0] == 0 && n_[1] == 0;
  static const double kWorldY[3] = {0, 1, 0}, kWorldZ[3] = {0, 0, 1};
  const bool near_z = std::fabs(n_[0]) < 1.0 / 64 && std::fabs(n_[1]) < 1.0 / 64;
  Cross(near_z ? kWorldY : kWorldZ, n_, ax_);
  Normalise(ax_);
  Cross(n_, ax_, ay_);
  Normalise(ay_);
}

void Ocs::ToWorld(double x, double y, double z, double* wx, double* wy) const {
  if (!std::isfinite(z)) z = 0;  // dxflib's mark of a coordinate the file leaves out
  *wx = x * ax_[0] + y * ay_[0] + z * n_[0];
  *wy = x * ax_[1] + y * ay_[1] + z * n_[1];
}

double Ocs::Angle(double deg) const {
  if (upright_) return Mirrored() ? 180 - deg : deg;  // exactly, for the common cases
  const double c = std::cos(deg * kPi / 180), s = std::sin(deg * kPi / 180);
  return std::atan2(c * ax_[1] + s * ay_[1], c * ax_[0] + s * ay_[0]) * 180 / kPi;
}

void Ocs::Axes(double x[2], double y[2]) const {
  x[0] = ax_[0], x[1] = ax_[1], y[0] = ay_[0], y[1] = ay_[1];
}

void Ocs::Across(const double m[3], double out[2]) const {
  double c[3];
  Cross(n_, m, c);
  out[0] = c[0], out[1] = c[1];
}

Conjugate FromConjugate(double ux, double uy, double vx, double vy) {
  // |p(t) - c|^2 is largest where tan 2t = 2 u.v / (|u|^2 - |v|^2): the major axis.
  const double shift =
      0.5 * std::atan2(2 * (ux * vx + uy * vy), (ux * ux + uy * uy) - (vx * vx + vy * vy));
  const double c = std::cos(shift), s = std::sin(shift);
  const double mx = ux * c + vx * s, my = uy * c + vy * s;    // at t = shift
  const double nx = -ux * s + vx * c, ny = -uy * s + vy * c;  // a quarter turn on
  const double major = std::hypot(mx, my), minor = std::hypot(nx, ny);
  Conjugate e{mx, my, major > 0 ? minor / major : 1, shift, mx * ny - my * nx < 0};
  return e;
}

}  // namespace dxfview
