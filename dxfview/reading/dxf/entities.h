// The objects of a DXF drawing that dxfview reads, each a plain struct with DXF's defaults for
// the groups a file leaves out: the common attributes of entities, table entries (LAYER,
// LTYPE, STYLE, BLOCK_RECORD, DIMSTYLE), blocks and the entities. Field names follow the DXF
// reference's meaning; angles in degrees unless said.
#ifndef DXFVIEW_READING_DXF_ENTITIES_H_
#define DXFVIEW_READING_DXF_ENTITIES_H_

#include <cmath>
#include <string>
#include <vector>

namespace dxfview {
namespace dxf {

// Group 8 layer, 62 colour (256: by layer), 370 lineweight (39 in old files; -1: by layer),
// 6 linetype, 67 paper space, 48 linetype scale.
struct Attributes {
  std::string layer = "0";
  int color = 256;
  int width = -1;
  std::string linetype = "BYLAYER";
  bool paper = false;
  double linetype_scale = 1;
  // Another with each object: what a reader derives from the rest may be kept while it stays.
  long serial = 0;
  const std::string& getLayer() const { return layer; }
  int getColor() const { return color; }
  int getWidth() const { return width; }
  const std::string& getLinetype() const { return linetype; }
  bool isInPaperSpace() const { return paper; }
  double getLinetypeScale() const { return linetype_scale; }
};

// Groups 210, 220, 230 (the OCS's z axis) and the elevation (30, an LWPOLYLINE's 38).
struct Extrusion {
  double direction[3] = {0, 0, 1};
  double elevation = 0;
  const double* getDirection() const { return direction; }
  double getElevation() const { return elevation; }
};

struct LayerData {  // 2, 70 (frozen: 1)
  std::string name;
  int flags = 0;
};
struct LinetypeData {  // 2, 3, 70, 73 dashes, 40 total length; the dashes (49) come before
  std::string name, description;
  int flags = 0, number = 0;
  double pattern_length = 0;
};
struct StyleData {  // 2, 70, 40 fixed height, 41 width factor, 50 oblique, 3 font
  std::string name, font;
  int flags = 0;
  double height = 0, width = 1, oblique = 0;
};
struct BlockRecordData {  // 2, 5 its handle
  std::string name, handle;
};
struct DimStyleData {  // 2, 40 DIMSCALE, 41 DIMASZ, 140 DIMTXT (0: not given)
  std::string name;
  double scale = 1, arrow_size = 0.18;
  bool has_scale = false, has_arrow_size = false;
  double text_height = 0;
};
struct BlockData {  // 2, 70, 10/20/30 base point
  std::string name;
  int flags = 0;
  double bpx = 0, bpy = 0, bpz = 0;
};

struct PointData {
  double x = 0, y = 0, z = 0;
};
struct LineData {
  double x1 = 0, y1 = 0, z1 = 0, x2 = 0, y2 = 0, z2 = 0;
};
struct XLineData : LineData {};
struct RayData : LineData {};
struct ArcData {  // angles 50, 51 in degrees
  double cx = 0, cy = 0, cz = 0, radius = 0, angle1 = 0, angle2 = 0;
};
struct CircleData {
  double cx = 0, cy = 0, cz = 0, radius = 0;
};
struct EllipseData {  // 11/21/31 major axis, 40 ratio, 41/42 parameters in radians
  double cx = 0, cy = 0, cz = 0, mx = 0, my = 0, mz = 0, ratio = 1, angle1 = 0, angle2 = 2 * M_PI;
};
// SOLID, TRACE and 3DFACE: four corners, 1x to 1x+3.
struct TraceData {
  double x[4] = {0, 0, 0, 0}, y[4] = {0, 0, 0, 0}, z[4] = {0, 0, 0, 0};
};
using SolidData = TraceData;
using FaceData = TraceData;
// POLYLINE and LWPOLYLINE: number of vertices (an LWPOLYLINE's own; a POLYLINE's vertices
// follow as VERTEX entities), 71/72 mesh sizes, 70 flags, 38 elevation.
struct PolylineData {
  int number = 0, m = 0, n = 0, flags = 0;
  double elevation = 0;
  bool lightweight = false;  // an LWPOLYLINE
};
struct VertexData {  // 10/20/30, 42 bulge
  double x = 0, y = 0, z = 0, bulge = 0;
};
struct SplineData {  // 71 degree, counts of what follows, 70 flags
  int degree = 3, nKnots = 0, nControl = 0, nFit = 0, flags = 4;
};
struct ControlPointData {
  double x = 0, y = 0, z = 0, w = 1;
};
struct FitPointData {
  double x = 0, y = 0, z = 0;
};
struct KnotData {
  double k = 0;
};
// 71 arrowhead, 72 path type, 73 creation, 74 hook line direction, 75 hook line, 40/41 text
// size, the vertices' number, 3 its dimension style.
struct LeaderData {
  int arrowHeadFlag = 1, leaderPathType = 0, leaderCreationFlag = 3, hooklineDirectionFlag = 1,
      hooklineFlag = 0;
  double textAnnotationHeight = 1, textAnnotationWidth = 1;
  int number = 0;
  double dimScale = 1;
  std::string style;
};
struct LeaderVertexData {
  double x = 0, y = 0, z = 0;
};
// TEXT (and ATTRIB): 10/20/30 insertion, 11/21/31 alignment (NaN when absent; an ATTRIB's 0),
// 40 height, 41 width factor, 71 generation flags, 72/73 justification (an ATTRIB's 74), 1 text,
// 7 style, 50 angle (here in radians).
struct TextData {
  double ipx = 0, ipy = 0, ipz = 0, apx = NAN, apy = NAN, apz = NAN, height = 2.5, xScaleFactor = 1;
  int textGenerationFlags = 0, hJustification = 0, vJustification = 0;
  std::string text, style;
  double angle = 0;
};
struct AttributeData : TextData {
  std::string tag;
};
// MTEXT: 10/20/30, 11/21/31 direction, 40 height, 41 width, 71 attachment, 72 direction, 73 line
// spacing style, 44 its factor, 1 text (its earlier chunks, 3, come before), 7 style.
struct MTextData {
  double ipx = 0, ipy = 0, ipz = 0, dirx = 0, diry = 0, dirz = 0, height = 2.5, width = 0;
  int attachmentPoint = 1, drawingDirection = 1, lineSpacingStyle = 1;
  double lineSpacingFactor = 1;
  std::string text, style;
};
// INSERT: 2 block, 10/20/30, 41/42/43 scales, 50 angle, 70/71 columns and rows, 44/45 spacing.
struct InsertData {
  std::string name;
  double ipx = 0, ipy = 0, ipz = 0, sx = 1, sy = 1, sz = 1, angle = 0;
  int cols = 1, rows = 1;
  double colSp = 0, rowSp = 0;
};
// DIMENSION: 2 its block, 70 type (its low three bits), 3 style.
struct DimensionData {
  std::string block, style;
  int type = 0;
};
// A line of a hatch's pattern: 53 its angle in degrees, 43 44 its base point, 45 46 the offset
// from one line of its family to the next, 49 its dashes (52 and 41, the pattern's angle and
// scale, are applied in them).
struct PatternLineData {
  double angle = 0, x = 0, y = 0, dx = 0, dy = 0;
  std::vector<double> dashes;
};
// HATCH: 70 solid, 2 pattern, 91 loops; the loops and edges follow.
struct HatchData {
  int numLoops = 1;
  bool solid = false;
  double scale = 1, angle = 0;
  std::string pattern;
  std::vector<PatternLineData> lines;  // of a pattern, as pattern_groups.h keeps them
};
struct HatchLoopData {
  int numEdges = 0;
};
// An edge of a hatch's boundary: type 0 a polyline (x, y, bulge each), 1 a line, 2 an arc, 3 an
// elliptic arc (angles in radians), 4 a spline; -1 none.
struct HatchEdgeData {
  bool defined = false;
  int type = -1;
  std::vector<std::vector<double>> vertices;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  double cx = 0, cy = 0, radius = 0, angle1 = 0, angle2 = 0;
  bool ccw = false;
  double mx = 0, my = 0, ratio = 0;
  unsigned degree = 0;
  bool has_degree = false;  // a spline edge's 94 was given
  bool rational = false, periodic = false;
  unsigned nKnots = 0, nControl = 0, nFit = 0;
  std::vector<std::vector<double>> controlPoints, fitPoints;
  std::vector<double> knots, weights;
  double startTangentX = 0, startTangentY = 0, endTangentX = 0, endTangentY = 0;
};
struct ImageData {};
// ACAD_TABLE: 2 its anonymous block (*T), 10/20 where it is inserted, 11/21 its direction.
struct TableData {
  std::string block;
  double x = 0, y = 0, dirx = 1, diry = 0;
};
// TOLERANCE: 1 its feature control frame, 3 its dimension style, 10/20/30, 11/21/31 direction.
struct ToleranceData {
  std::string text, style;
  double x = 0, y = 0, z = 0, dirx = 1, diry = 0;
};

}  // namespace dxf
}  // namespace dxfview

#endif  // DXFVIEW_READING_DXF_ENTITIES_H_
