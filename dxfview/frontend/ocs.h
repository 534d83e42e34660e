// An entity's own coordinate system (OCS), given by its extrusion direction, and what of it is
// seen from above: dxfview draws the projection on the XY plane.
#ifndef DXFVIEW_OCS_H_
#define DXFVIEW_OCS_H_

namespace dxfview {

class Ocs {
 public:
  // The arbitrary-axis algorithm: the OCS x axis is perpendicular to the extrusion and to the
  // world's z axis (its y axis when the extrusion is within 1/64 of the z axis).
  explicit Ocs(const double extrusion[3]);
  Ocs() : Ocs(kUp) {}

  // The world point seen from above of an OCS point.
  void ToWorld(double x, double y, double z, double* wx, double* wy) const;
  // The angle seen from above of an OCS direction (degrees).
  double Angle(double deg) const;
  // Seen from above, the OCS is a mirror image: its angles turn clockwise.
  bool Mirrored() const { return n_[2] < 0; }
  // The extrusion is the world's z axis, or its opposite: the OCS is the world, or its mirror
  // in the y axis.
  bool Upright() const { return upright_; }
  // Seen from above: the OCS x and y axes, and the extrusion crossed with world direction m
  // (an ellipse's minor axis lies along it).
  void Axes(double x[2], double y[2]) const;
  void Across(const double m[3], double out[2]) const;

 private:
  static constexpr double kUp[3] = {0, 0, 1};
  double ax_[3], ay_[3], n_[3];
  bool upright_;
};

// An ellipse p(t) = c + u cos t + v sin t given by two conjugate semi-diameters u and v (a
// circle or an ellipse of a tilted plane, seen from above), as DXF gives an ellipse: its major
// axis, the ratio of its minor to it, and its own parameter s: t = shift + s, or shift - s when
// reversed (its minor axis then points the other way round).
struct Conjugate {
  double mx, my, ratio, shift;
  bool reversed;
};
Conjugate FromConjugate(double ux, double uy, double vx, double vy);

}  // namespace dxfview

#endif  // DXFVIEW_OCS_H_
