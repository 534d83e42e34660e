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

 private:
  static constexpr double kUp[3] = {0, 0, 1};
  double ax_[3], ay_[3], n_[3];
  bool upright_;
};

}  // namespace dxfview

#endif  // DXFVIEW_OCS_H_
