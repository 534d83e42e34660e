// What a block draws, reduced to what can bound it under any placement: the convex hull of its
// points and the curved pieces (quarter arcs of circles and ellipses, cubic Béziers) that reach
// beyond that hull. An insert's extent is then what it draws, exactly, under any turn, scale
// or shear, at the cost of those few elements rather than of the block's entities; a box of
// the block's box, turned, reaches up to 41 % of its size beyond.
#ifndef DXFVIEW_OUTLINE_H_
#define DXFVIEW_OUTLINE_H_

#include <cstddef>
#include <utility>
#include <vector>

#include "records.h"

namespace dxfview {

// x' = a x + b y + c, y' = d x + e y + f.
struct Affine {
  double a = 1, b = 0, c = 0, d = 0, e = 1, f = 0;
  // An insert's placement, as Box::Inserted places a box.
  static Affine Insert(double bx, double by, double x, double y, double sx, double sy, double deg,
                       double ox = 0, double oy = 0);
  // This, then outer.
  Affine Then(const Affine& outer) const;
  // Turns no axis off its line: a box placed is the box of what it holds placed.
  bool Upright() const { return (b == 0 && d == 0) || (a == 0 && e == 0); }
};

class Outline {
 public:
  // The additions of Box, and the box they make (the same as a Box given them).
  void Add(double x, double y);
  void AddArc(double cx, double cy, double r, double a0, double a1);  // r < 0: mirrored
  void AddCircle(double cx, double cy, double r);
  void AddEllipse(double cx, double cy, double mx, double my, double ratio, double t0, double t1);
  void AddCubic(double x0, double y0, double x1, double y1, double x2, double y2, double x3,
                double y3);
  void AddBulge(double x0, double y0, double x1, double y1, double bulge);
  // Another outline placed by m; box, where given, is what its box placed adds to this one's
  // (today's box of a box, for an upright placement).
  void Add(const Outline& o, const Affine& m, const Box& box);
  // The box of what it holds, placed by m: exact; for an upright m the box placed.
  Box Placed(const Affine& m) const;
  const Box& box() const { return box_; }
  // Keeps only what can be extreme: the points' hull, the pieces reaching beyond it.
  void Reduce();
  // Its elements: what a placement of it costs.
  std::size_t size() const { return points_.size() + pieces_.size() + cubics_.size(); }

 private:
  // c + u cos t + v sin t for t from t0 to t1, at most a quarter turn; the cosines and sines
  // of its ends.
  struct Piece {
    double cx, cy, ux, uy, vx, vy, c0, s0, c1, s1;
  };
  struct Cubic {
    double x[4], y[4];
  };
  void Point(double x, double y);
  void Turn(double cx, double cy, double ux, double uy, double vx, double vy, double t0, double t1);
  void Grown();
  void Coarsen();
  static void Extremes(const Piece& p, Box* b);

  Box box_;
  std::vector<std::pair<double, double>> points_;
  std::vector<Piece> pieces_;
  std::vector<Cubic> cubics_;
  std::size_t reduced_ = 0;  // the elements at the last Reduce
};

}  // namespace dxfview

#endif  // DXFVIEW_OUTLINE_H_
