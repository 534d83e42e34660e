// A SPLINE as the curve it is, in pieces SVG can draw: cubic Béziers, from its control points
// and knots (by blossoming each knot span), or through its fit points when it has no control
// points (a natural cubic spline, by chord length).
#ifndef DXFVIEW_SPLINE_H_
#define DXFVIEW_SPLINE_H_

#include <utility>
#include <vector>

namespace dxfview {

class SplineCurve {
 public:
  using Point = std::pair<double, double>;
  void Start(int degree);
  void Control(double x, double y, double weight) { control_.push_back({x, y, weight}); }
  void Knot(double k) { knots_.push_back(k); }
  void Fit(double x, double y) { fit_.emplace_back(x, y); }
  // The curve's first point, then three points (two controls and an end) per cubic piece;
  // the control polygon, as straight pieces, for a spline whose knots do not fit.
  std::vector<Point> Beziers() const;

 private:
  struct Weighted {
    double x, y, w;
  };
  std::vector<Point> FromControls() const;
  std::vector<Point> ThroughFitPoints() const;
  int degree_ = 3;
  std::vector<Weighted> control_;
  std::vector<double> knots_;
  std::vector<Point> fit_;
};

}  // namespace dxfview

#endif  // DXFVIEW_SPLINE_H_
