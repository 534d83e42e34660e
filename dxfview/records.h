// How dxfview keeps drawing entities as display-list records.
//
//   Ch1  kind (below)           Ch2  pen (0: continuous and thin; else a kLinetype's index)
//   Ch3  colour (ACI 0-255)     Ch4  flags (below)
//   Val1..Val5  geometry, per kind
//   IVal  an entity's layer index (an insert's is in its kInsertEnd, as it names its block
//         here); the block a block record is; for a continuation or vertex, the record number
//         of the entity it belongs to
//   text  the entity's string (texts), the block name (blocks, inserts)
#ifndef DXFVIEW_RECORDS_H_
#define DXFVIEW_RECORDS_H_

#include <displist/displist.h>

#include <cmath>
#include <string>

namespace dxfview {

enum Kind : char {
  kLine = 'L',        // x1 y1 x2 y2
  kArc = 'A',         // cx cy r start-degrees end-degrees (counter-clockwise)
  kCircle = 'C',      // cx cy r
  kEllipse = 'E',     // cx cy major-x major-y ratio; then kEllipseEnd
  kEllipseEnd = 'e',  // start-param end-param (radians)
  kPoly = 'P',        // vertex-count width arrow (a leader's arrowhead size; 0: none); then
                      // that many kVertex
  kVertex = 'V',      // x y bulge
  kEdge = 'g',        // x0 y0 x1 y1 bulge: an edge of a mesh (or of a head drawn as edges,
                      // EdgesHead), which has these instead of vertices
  kText = 'T',        // x y height degrees justification (h + 8*v); text; then
  kTextEnd = 't',     // first-x first-y (the other end of an aligned or fit text) width-factor
                      // generation-flags (2 backwards, 4 upside down)
  kMText = 'M',       // x y height degrees attachment (1-9, +16 upside down); text; then
  kMTextEnd = 'n',    // reference width (0: none), where its lines wrap
  kInsert = 'I',      // x y x-scale y-scale degrees; IVal block; text block name; then
  kInsertEnd = 'i',   // columns rows column-spacing row-spacing layer (MINSERT's grid)
  kDimension = 'D',  // as kInsert (0 0 1 1 0): the anonymous block of its geometry; then kInsertEnd
  kPoint = 'O',      // x y
  kSolid = 'S',      // x1 y1 x2 y2; then kSolidEnd
  kSolidEnd = 's',   // x3 y3 x4 y4
  kHatch = 'H',      // solid (1: filled; 0: a pattern: its boundary and its lines); then
  kHatchPath = 'h',  // x y bulge step: its boundary paths, step 0 starting a loop at (x, y),
                     // 1 a straight or bulged piece to it, 2 and 3 a cubic's controls, 4 its end
  kFace = 'F',       // x1 y1 x2 y2 hidden-edges (3DFACE group 70); then kSolidEnd
  kBlock = 'B',      // base-x base-y; IVal block index; text name. Its entities follow.
  kLinetype = 'Y',   // index dash-count lineweight-mm (0: the picture's line): a pen, a linetype
                     // at a scale with a lineweight, ahead of the first entity drawn with it;
                     // then one kLinetypeDash each
  kLinetypeDash = 'y',  // length (scaled by $LTSCALE and the entity's scale; negative a gap, 0 a
                        // dot)
  // An entity drawn as others: x y (its reference point) parts; the next parts entities (with
  // their continuations) are what it is drawn with (composite.h).
  kMultileader = 'Q',
  kTable = 'K',
  kTolerance = 'Z',
  kMLine = 'U',      // 0 0 0 0 0 (as kPoly's head of no vertices); then its elements' kEdge
  kMesh = 'G',       // the same; then its faces' kEdge
  kProxy = 'X',      // the same; then the kEdge of its graphics' lines, arcs and circles
  kWipeout = 'W',    // 1 (as a solid kHatch), filled in the background; then kHatchPath
  kHatchLine = '/',  // base-x base-y degrees offset-x offset-y: a line of a pattern hatch's
                     // pattern (after its head, before its boundary), a family of parallel
                     // lines through the base point and its multiples of the offset; then
  kHatchDash = '-',  // length length length length count: its dashes, count (1-4) of them
                     // in each record (negative a gap, 0 a dot; none: continuous)
};

// The heads drawn as a mesh is: their kEdge records, in the head's pen, each in its own colour
// (the head's, but for an MLINE's elements and a proxy's pieces after a colour of the stream).
inline bool EdgesHead(char kind) {
  return kind == kMLine || kind == kMesh || kind == kProxy;
}

enum Flag : unsigned char {
  kInBlock = 1,   // part of a block definition, drawn only through inserts
  kByLayer = 2,   // colour comes from the layer
  kClosed = 4,    // closed polyline
  kSelected = 8,  // marked by a selection window
  kCopy = 16,     // appended as a copy of a selected entity
  kSpline = 32,   // a spline: its vertices are its first point, then three per cubic Bézier
  kHidden = 64,   // on a layer that is off or frozen: neither drawn nor in the extent
  kTilted = 128,  // an ellipse that is a circle (kClosed) or an arc of a tilted plane
};

inline bool Continues(char kind) {
  return kind == kVertex || kind == kEllipseEnd || kind == kSolidEnd || kind == kInsertEnd ||
         kind == kTextEnd || kind == kEdge || kind == kHatchPath || kind == kLinetypeDash ||
         kind == kMTextEnd || kind == kHatchLine || kind == kHatchDash;
}
// The head of an entity drawn as the entities after it: itself no entity, its parts are.
inline bool Composite(char kind) {
  return kind == kMultileader || kind == kTable || kind == kTolerance;
}
inline unsigned char Flags(const ENTITA& e) {
  return static_cast<unsigned char>(e.Ch4);
}

// The name a kind of entity goes by in summaries and facts; a polyline head flagged as a
// spline is a spline. Null for block heads, vertices and continuations.
inline const char* KindName(char kind, unsigned char flags) {
  switch (kind) {
    case kLine:
      return "line";
    case kArc:
      return "arc";
    case kCircle:
      return "circle";
    case kEllipse:  // or a circle or an arc of a tilted plane, as seen from above
      return !(flags & kTilted) ? "ellipse" : (flags & kClosed) ? "circle" : "arc";
    case kPoly:
      return (flags & kSpline) ? "spline" : "polyline";
    case kText:
      return "text";
    case kMText:
      return "mtext";
    case kInsert:
      return "insert";
    case kDimension:
      return "dimension";
    case kPoint:
      return "point";
    case kSolid:
      return "solid";
    case kFace:
      return "3dface";
    case kHatch:
      return "hatch";
    case kMultileader:
      return "multileader";
    case kTable:
      return "table";
    case kTolerance:
      return "tolerance";
    case kMLine:
      return "mline";
    case kMesh:
      return "mesh";
    case kProxy:
      return "proxy";
    case kWipeout:
      return "wipeout";
    default:
      return nullptr;
  }
}

// A bounding box.
struct Box {
  double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  bool empty() const { return x0 > x1; }
  // Runs for every point read: comparisons, not calls of fmin and fmax, which the compiler
  // cannot inline for their NaNs, and there are none here. Of zeros of either sign, the one
  // added later is kept, as x86's minsd and maxsd do.
  void Add(double x, double y) {
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    x0 = x0 < x ? x0 : x;
    y0 = y0 < y ? y0 : y;
    x1 = x1 > x ? x1 : x;
    y1 = y1 > y ? y1 : y;
  }
  void Add(const Box& b) {
    if (!b.empty()) Add(b.x0, b.y0), Add(b.x1, b.y1);
  }
  void AddCircle(double cx, double cy, double r) { Add(cx - r, cy - r), Add(cx + r, cy + r); }
  // An arc counter-clockwise from a0 to a1 degrees: its ends and the quadrant points it passes.
  void AddArc(double cx, double cy, double r, double a0, double a1);
  // An ellipse from parameter t0 to t1 (radians), sampled finely enough for an extent.
  void AddEllipse(double cx, double cy, double mx, double my, double ratio, double t0, double t1);
  // A cubic Bézier from (x0, y0) to (x3, y3): its ends and its extremes between them.
  void AddCubic(double x0, double y0, double x1, double y1, double x2, double y2, double x3,
                double y3);
  // A polyline segment with a bulge: its ends and the arc between them.
  void AddBulge(double x0, double y0, double x1, double y1, double bulge);
  // The box transformed by an insert: scale, move by (ox, oy) (a MINSERT's copy), rotate, then
  // move to (x, y); base moves to 0.
  Box Inserted(double bx, double by, double x, double y, double sx, double sy, double deg,
               double ox = 0, double oy = 0) const;
  // The same for every copy of a grid of columns x rows, spaced dx and dy.
  Box InsertedGrid(double bx, double by, double x, double y, double sx, double sy, double deg,
                   double columns, double rows, double dx, double dy) const;
};

// The arc a bulge describes between two points: centre, radius, start and end angle (degrees,
// counter-clockwise when bulge > 0).
bool BulgeArc(double x0, double y0, double x1, double y1, double bulge, double* cx, double* cy,
              double* r, double* a0, double* a1);

// A leader's arrowhead: the filled triangle xy of a closed arrow with its tip at (tx, ty), size
// long and a third of that wide, pointing away from (x, y). False where (x, y) is the tip.
bool ArrowheadAt(double tx, double ty, double x, double y, double size, double xy[6]);

}  // namespace dxfview

#endif  // DXFVIEW_RECORDS_H_
