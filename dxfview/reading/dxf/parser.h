// A DXF drawing's objects, from its group pairs, handed to a Handler one at a time in file
// order: header settings, table entries, blocks and entities, each as the struct of
// entities.h once its groups are all in (at the next 0 group). The handler also sees the
// object's groups (Groups) and its attributes, set before each call.
//
// Kept from the reader dxfview had before, so that drawings read as they did: an object's
// defaults take the last of a repeated code; repeated items (vertices, knots, control and fit
// points, boundary paths and their edges) are gathered as they come, never sized by a count in
// the file; a POLYLINE's number is that of the last LWPOLYLINE's vertices; a HATCH without
// boundary paths of its own keeps those of the one before.
//
// Bounded: an object larger than max_object bytes stops the reading there (kTooLarge). An
// object with a value that is not a number where DXF wants one is not handed over: leftOut
// says which and where.
#ifndef DXFVIEW_READING_DXF_PARSER_H_
#define DXFVIEW_READING_DXF_PARSER_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "reading/dxf/entities.h"
#include "reading/dxf/groups.h"
#include "reading/dxf/multileader.h"
#include "reading/dxf/pattern_groups.h"
#include "reading/dxf/raw.h"
#include "reading/dxf/tokenizer.h"

namespace dxfview {
namespace dxf {

class Handler {
 public:
  virtual ~Handler() = default;

  // Of the object being handed over.
  Attributes attributes;
  Extrusion extrusion;
  const Groups* groups = nullptr;
  // An LWPOLYLINE's widths (40, 41), vertex by vertex.
  const std::vector<std::pair<double, double>>* widths = nullptr;
  // A dimension style's arrow size (DIMASZ) overridden in the entity's extended data (the pair
  // 1070 41, then 1040 and the size); 0: not.
  double xdata_arrow = 0;
  // Its handle (group 5) and, for table entries and objects of kinds the parser does not know
  // (VIEWPORT, LAYOUT), its references to others (330, 331, 340, 341), in order.
  const std::string* handle = nullptr;
  const std::vector<std::pair<int, std::string>>* references = nullptr;
  const Extrusion* getExtrusion() const { return &extrusion; }

  // A header setting, by the type of its least code (strings, doubles, integers).
  virtual void setVariableString(const std::string&, const std::string&, int) {}
  virtual void setVariableInt(const std::string&, int, int) {}
  virtual void setVariableDouble(const std::string&, double, int) {}
  virtual void setVariableVector(const std::string&, double, double, double, int) {}
  virtual void addLayer(const LayerData&) {}
  virtual void addLinetypeDash(double) {}  // before the linetype they belong to
  virtual void addLinetype(const LinetypeData&) {}
  virtual void addTextStyle(const StyleData&) {}
  virtual void addBlockRecord(const BlockRecordData&) {}
  virtual void addDimStyle(const DimStyleData&) {}
  virtual void addBlock(const BlockData&) {}
  virtual void endBlock() {}
  virtual void addPoint(const PointData&) {}
  virtual void addLine(const LineData&) {}
  virtual void addXLine(const XLineData&) {}
  virtual void addRay(const RayData&) {}
  virtual void addArc(const ArcData&) {}
  virtual void addCircle(const CircleData&) {}
  virtual void addEllipse(const EllipseData&) {}
  virtual void addTrace(const TraceData&) {}
  virtual void addSolid(const SolidData&) {}
  virtual void add3dFace(const FaceData&) {}
  // A POLYLINE, its VERTEX entities following; an LWPOLYLINE, its vertices right after.
  virtual void addPolyline(const PolylineData&) {}
  virtual void addVertex(const VertexData&) {}
  // A VERTEX that is a polyface mesh's face (flags 128 without 64): its indices are its groups.
  virtual void addFaceRecord() {}
  // A SPLINE, then its control points, fit points and knots.
  virtual void addSpline(const SplineData&) {}
  virtual void addControlPoint(const ControlPointData&) {}
  virtual void addFitPoint(const FitPointData&) {}
  virtual void addKnot(const KnotData&) {}
  virtual void addLeader(const LeaderData&) {}
  virtual void addLeaderVertex(const LeaderVertexData&) {}
  virtual void addText(const TextData&) {}
  virtual void addAttribute(const AttributeData&) {}
  virtual void addMTextChunk(const std::string&) {}  // before the MTEXT
  virtual void addMText(const MTextData&) {}
  virtual void addInsert(const InsertData&) {}
  virtual void addDimension(const DimensionData&) {}
  // A HATCH, then each loop and its edges.
  virtual void addHatch(const HatchData&) {}
  virtual void addHatchLoop(const HatchLoopData&) {}
  virtual void addHatchEdge(const HatchEdgeData&) {}
  virtual void addImage(const ImageData&) {}
  virtual void addMultileader(const MultileaderData&) {}
  virtual void addTable(const TableData&) {}
  virtual void addTolerance(const ToleranceData&) {}
  // An object of a kind not handed over otherwise (VIEWPORT, LAYOUT, ...): its groups only.
  virtual void addOther(const std::string& /*name*/) {}
  virtual void endEntity() {}
  virtual void endSequence() {}
  // An MLINE, MESH, WIPEOUT or ACAD_PROXY_ENTITY (kind), or an MLINESTYLE object, with its
  // groups in their order.
  virtual void addOrdered(const std::string& /*kind*/, const RawGroups&) {}
  // An object of the ENTITIES or BLOCKS section of a kind not read here.
  virtual void addUnread(const std::string& /*kind*/) {}
  // An object not handed over: kind at line holds text at bad_line where a number belongs.
  virtual void leftOut(const std::string& /*kind*/, long /*line*/, long /*bad_line*/,
                       std::string_view /*text*/) {}
};

class Parser {
 public:
  static constexpr std::size_t kMaxObject = std::size_t(16) << 20;

  Parser(Tokenizer& tokens, Handler& handler, std::size_t max_object = kMaxObject);
  // Reads to 0 EOF or to where the tokens stop.
  void Run();

  // A sentence that says what is wrong and where, or empty for a whole drawing.
  std::string Problem() const;

 private:
  enum Kind {
    kOther,
    kSetting,
    kLayer,
    kLtype,
    kStyle,
    kBlockRecord,
    kDimStyle,
    kBlock,
    kEndBlk,
    kPoint,
    kLine,
    kXLine,
    kRay,
    kPolyline,
    kLwPolyline,
    kVertex,
    kSpline,
    kArc,
    kCircle,
    kEllipse,
    kInsert,
    kText,
    kMText,
    kAttrib,
    kDimension,
    kLeader,
    kHatch,
    kImage,
    kTrace,
    kSolid,
    kFace,
    kSeqEnd,
    kMultileader,
    kTable,
    kTolerance,
    kOrdered,  // an entity whose groups are handed over in their order
  };
  static Kind KindOf(std::string_view name);
  void Begin(const Pair& p);
  void Finish();
  void Dispatch();
  void Take(const Pair& p);
  void Hatch(const Pair& p);
  void HatchLoop();
  void HatchEdge();

  Tokenizer& t_;
  Handler& h_;
  const std::size_t max_object_;
  Groups groups_;
  std::string section_;
  bool want_section_name_ = false;
  // The object in hand: its name and kind, its first line and byte, the first value in it
  // that is not a number.
  std::string name_;
  Kind kind_ = kOther;
  bool started_ = false;
  long line_ = 0, start_ = 0;
  long bad_line_ = 0;
  std::string bad_text_;
  // What comes in repeated groups, as it comes.
  std::vector<VertexData> vertices_;  // an LWPOLYLINE's, a LEADER's
  std::vector<std::pair<double, double>> widths_;
  std::vector<ControlPointData> control_;
  std::vector<FitPointData> fit_;
  std::vector<double> knots_, weights_, dashes_;
  std::vector<std::string> chunks_;
  std::string first_name_;  // its first non-empty group 2
  double xdata_arrow_ = 0;
  bool arrow_next_ = false;
  int last_lw_count_ = 0;
  // A hatch's boundary paths, kept from one hatch to the next that has none of its own.
  std::vector<std::vector<HatchEdgeData>> loops_;
  HatchEdgeData edge_;
  bool first_loop_ = true;
  bool seeds_ = false;     // past a hatch's 98: its seed points
  bool embedded_ = false;  // past a 101 "Embedded Object"
  PatternGroups pattern_;
  MultileaderGroups multileader_;
  std::string handle_;  // a block record's, or the object's own
  std::vector<std::pair<int, std::string>> references_;
  RawGroups raw_;  // a kOrdered entity's groups
};

}  // namespace dxf
}  // namespace dxfview

#endif  // DXFVIEW_READING_DXF_PARSER_H_
