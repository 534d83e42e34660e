// The third stage, the outputs: take the primitives the frontend draws and give a picture file,
// one Backend for each format (svg.h, png_picture.h), written through picture_file.h.
//
// What a picture of a drawing is made of: the few primitives that the records become (draw.h),
// which each output format (SVG, PNG) draws its own way. Coordinates are drawing units.
#ifndef DXFVIEW_BACKEND_H_
#define DXFVIEW_BACKEND_H_

#include <cstddef>
#include <string>
#include <vector>

namespace dxfview {

// A colour as the records give it. BYBLOCK and "inherited" (BYLAYER on layer 0 inside a block)
// are known only where an insert draws the block.
struct Paint {
  enum Kind { kRgb, kByBlock, kInherited } kind = kRgb;
  std::string rgb;  // "#rrggbb" for kRgb
  bool selected = false;
  // The linetype's dashes and gaps in turn, from a dash, in drawing units; null: continuous.
  const std::vector<double>* dashes = nullptr;
  double weight = 0;  // the lineweight in mm; 0: the picture's line
};

// A lineweight's stroke in pixels of a picture 1600 pixels wide (SVG's, before rasterising): at
// 96 pixels per inch, never thinner than the picture's line. 0 for the picture's line.
inline double WeightPixels(double mm) {
  const double px = mm * 96 / 25.4;
  return px > 1.2 ? px : 0;
}

// A piece of a path. An arc is given both ways: the SVG's endpoint form (radii, rotation,
// large and sweep flags) and its centre form (centre, radii, rotation, parameters t0 to t1 in
// radians, counter-clockwise when t1 > t0).
struct Segment {
  enum Kind { kMove, kLine, kArc, kCubic, kClose } kind;
  double x = 0, y = 0;  // the end point
  double cx = 0, cy = 0, rx = 0, ry = 0, deg = 0, t0 = 0, t1 = 0;
  bool large = false, sweep = false;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // a cubic Bézier's control points
};

// A text, placed as translate(x y) rotate(deg) scale(sx -sy) in drawing units; its lines
// (UTF-8, XML-escaped) start at x0 and have their baselines at first + step * i, anchored by
// their start, middle or end (0, 1, 2). A run of one line may lean oblique degrees to the right
// about the start of its baseline.
struct TextRun {
  double x, y, deg, sx, sy, size, x0, first, step;
  int anchor;
  const std::vector<std::string>* lines;
  double oblique = 0;
};

// Where an insert puts its block: translate(x y) rotate(deg) translate(ox oy) scale(sx sy)
// translate(-bx -by); (ox, oy) is a copy's offset in a MINSERT's grid.
struct Placement {
  double x, y, deg, ox, oy, sx, sy, bx, by;
};

class Backend {
 public:
  virtual ~Backend() = default;
  virtual void Line(double x0, double y0, double x1, double y1, const Paint& p) = 0;
  virtual void Circle(double cx, double cy, double r, const Paint& p, bool filled) = 0;
  virtual void Ellipse(double cx, double cy, double rx, double ry, double deg, const Paint& p) = 0;
  // Stroked with the picture's line, or a band width drawing units wide with square ends.
  virtual void Path(const std::vector<Segment>& d, const Paint& p, double width) = 0;
  // Filled even-odd (inner loops are holes), not stroked.
  virtual void Fill(const std::vector<Segment>& d, const Paint& p) = 0;
  // Filled with the paint; xy holds n points.
  virtual void Polygon(const double* xy, int n, const Paint& p) = 0;
  // A piece of a polyline's band of changing width: the quadrilateral xy, filled, not stroked.
  virtual void Band(const double* xy, const Paint& p) = 0;
  virtual void Text(const TextRun& t, const Paint& p) = 0;
  // A backend that draws a long polyline as well in pieces gets it in Paths of this many
  // segments as its vertices pass, so that no more than a piece is held (a closed one's last
  // piece ends with a line to its start, not a close); 0: a polyline comes whole.
  virtual std::size_t PathPiece() const { return 0; }

  // A backend that keeps block definitions gets each once, between BeginBlock and EndBlock,
  // and a Use for each insert. One that does not gets the block's primitives again for each
  // insert, between Push and Pop. inherited is null where the block's layer-0 entities keep
  // what the enclosing insert gave them.
  virtual bool KeepsBlocks() const = 0;
  virtual void BeginBlock(int) {}
  virtual void EndBlock() {}
  virtual void Use(int, const Placement&, const Paint&, const Paint*) {}
  // A MINSERT's grid of columns x rows uses, spaced dx and dy (the offsets of at are 0).
  virtual void UseGrid(int id, const Placement& at, long columns, long rows, double dx, double dy,
                       const Paint& colour, const Paint* inherited) {
    for (long r = 0; r < rows; ++r)
      for (long c = 0; c < columns; ++c) {
        Placement copy = at;
        copy.ox = double(c) * dx, copy.oy = double(r) * dy;
        Use(id, copy, colour, inherited);
      }
  }
  virtual void Push(const Placement&, const Paint&, const Paint*) {}
  virtual void Pop() {}
  // What is drawn between BeginClip and EndClip shows only inside the closed outline d (a
  // layout's viewport); clips are not nested.
  virtual void BeginClip(const std::vector<Segment>&) {}
  virtual void EndClip() {}
};

}  // namespace dxfview

#endif  // DXFVIEW_BACKEND_H_
