/*
 * Turns a stream of group pairs into calls on a Handler, one object at a time. Run starts an
 * object at a 0 or 9 group, and Take sorts the pairs that follow: single values go to groups_,
 * repeated ones to a vector or collector chosen by the object's kind. At the next 0 or 9, Finish
 * fills the handler's shared fields, has Dispatch build the struct and make the calls, then
 * empties the collectors. Little survives from one object to the next: the section name, a hatch's
 * loops and the last LWPOLYLINE's vertex count. Problem words the tokenizer's outcome as a
 * sentence once Run is done.
 */
#include "reading/dxf/parser.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace dxfview {
namespace dxf {
namespace {

// Past this many vertices widths_ stops growing while vertices_ goes on, so a handler must check
// the size of widths before indexing it by vertex.
constexpr std::size_t kMaxWidths = std::size_t(1) << 20;  // LWPOLYLINE vertices with widths
constexpr std::size_t kMaxReferences = 4096;  // an object's, kept: a viewport's frozen layers

// The codes whose pairs decide an extended-data arrow size: those the reader dxfview had
// before looked at, between which a 1070 41 and its 1040 may stand.
bool ArrowCode(int c) {
  return c == 0 || c == 2 || c == 10 || c == 1040 || c == 1070 || c == 11 || c == 21 || c == 40 ||
         c == 41 || c == 43 || c == 50 || c == 67 || (c >= 70 && c <= 74);
}

}  // namespace

// Both are held by reference and must outlive the parser.
Parser::Parser(Tokenizer& tokens, Handler& handler, std::size_t max_object)
    : t_(tokens), h_(handler), max_object_(max_object) {}

// The match is exact, case included. A name starting with $ is a header setting whichever group it
// came in; an empty or unlisted name is kOther, which reaches the handler through addOther with
// its groups only.
Parser::Kind Parser::KindOf(std::string_view n) {
  if (n.empty()) return kOther;
  if (n[0] == '$') return kSetting;
  struct Name {
    const char* name;
    Kind kind;
  };
  // A new kind needs a row here and a case in Dispatch, and one in Take if it has repeated groups
  // whose order matters. The names under kOrdered share one kind, so the handler tells them apart
  // by the name passed to addOrdered.
  static const Name kNames[] = {
      {"LINE", kLine},
      {"VERTEX", kVertex},
      {"LWPOLYLINE", kLwPolyline},
      {"TEXT", kText},
      {"INSERT", kInsert},
      {"CIRCLE", kCircle},
      {"ARC", kArc},
      {"POLYLINE", kPolyline},
      {"SEQEND", kSeqEnd},
      {"MTEXT", kMText},
      {"SOLID", kSolid},
      {"POINT", kPoint},
      {"ATTRIB", kAttrib},
      {"HATCH", kHatch},
      {"DIMENSION", kDimension},
      {"SPLINE", kSpline},
      {"ELLIPSE", kEllipse},
      {"3DFACE", kFace},
      {"LEADER", kLeader},
      {"TRACE", kTrace},
      {"XLINE", kXLine},
      {"RAY", kRay},
      {"IMAGE", kImage},
      {"BLOCK", kBlock},
      {"ENDBLK", kEndBlk},
      {"LAYER", kLayer},
      {"LTYPE", kLtype},
      {"STYLE", kStyle},
      {"BLOCK_RECORD", kBlockRecord},
      {"DIMSTYLE", kDimStyle},
      {"MULTILEADER", kMultileader},
      {"MLEADER", kMultileader},
      {"ACAD_TABLE", kTable},
      {"TOLERANCE", kTolerance},
      {"MLINE", kOrdered},
      {"MESH", kOrdered},
      {"WIPEOUT", kOrdered},
      {"ACAD_PROXY_ENTITY", kOrdered},
      {"MLINESTYLE", kOrdered},
  };
  // Most objects are of a few kinds: their first letters decide before any comparison.
  for (const Name& k : kNames)
    if (n[0] == k.name[0] && n == k.name) return k.kind;
  return kOther;
}

void Parser::Run() {
  Pair p;
  while (t_.Next(&p)) {
    if (p.code == 0 || p.code == 9) {
      // Finish goes first: it reads name_, kind_, line_ and bad_line_, which Begin overwrites.
      if (started_) Finish();
      Begin(p);
    } else {
      Take(p);
    }
    // Measured after each pair from the end of the object's opening pair, so one huge object is
    // stopped while it is still being gathered, not once it is complete.
    if (std::size_t(t_.consumed() - start_) > max_object_) t_.Stop(Outcome::kTooLarge, line_);
  }
  // 0 EOF ends the last object as any 0 group does.
  if (t_.outcome() == Outcome::kWhole && started_) Finish();
}

void Parser::Begin(const Pair& p) {
  const Kind before = kind_;
  name_.assign(p.text.data(), p.text.size());
  kind_ = KindOf(name_);
  started_ = true;
  line_ = p.line;
  start_ = t_.consumed();
  bad_line_ = 0;
  // Only a setting needs its least code, by which Dispatch chooses the type of the value.
  groups_.track_least = kind_ == kSetting;
  // A 9 group leaves the section alone, since settings stand inside one. The section's name is
  // taken only from the pair right after 0 SECTION: Take drops the wish at the first pair it sees.
  if (p.code == 0) {
    want_section_name_ = name_ == "SECTION";
    if (name_ == "ENDSEC") section_.clear();
  }
  // Finish has already handed over the last VERTEX by now. For VERTEX, VERTEX, SEQEND this calls
  // endEntity once, when SEQEND begins; endSequence follows when SEQEND itself is finished.
  if (before == kVertex && kind_ != kVertex) h_.endEntity();  // a POLYLINE's vertices end
}

void Parser::Take(const Pair& p) {
  const int c = p.code;
  if (want_section_name_ && c == 2) section_.assign(p.text.data(), p.text.size());
  want_section_name_ = false;
  if (p.bad && bad_line_ == 0) {
    bad_line_ = p.line + (t_.binary() ? 0 : 1);  // its value's line
    bad_text_ = Shown(p.text);
  }
  // Since R2018 an MTEXT (an ATTRIB too) may end with an object of its own, up to the extended
  // data: its 10, 11, 40, 41 are no groups of the entity.
  if (c == 101 && p.text == "Embedded Object") embedded_ = true;
  // The extended data after the embedded object is still read, for the arrow size below.
  if (embedded_ && c < 1000) return;
  switch (kind_) {
    case kMText:
      if (c == 3) chunks_.emplace_back(p.text);
      break;
    // A 10 opens a vertex and the codes after it fill the last one opened: 10 1, 20 2, 42 0.5, 10
    // 4, 20 2 gives (1, 2) with bulge 0.5 and (4, 2) with bulge 0. Codes before the first 10 have
    // no vertex to go to and are passed over.
    case kLwPolyline:
      if (c == 10) {
        vertices_.push_back(VertexData{p.real, 0, 0, 0});
        if (widths_.size() < kMaxWidths) widths_.emplace_back(0, 0);
      } else if (!vertices_.empty() && (c == 20 || c == 30 || c == 42)) {
        (c == 20   ? vertices_.back().y
         : c == 30 ? vertices_.back().z
                   : vertices_.back().bulge) = p.real;
      } else if ((c == 40 || c == 41) && !widths_.empty()) {
        (c == 40 ? widths_.back().first : widths_.back().second) = p.real;
      }
      break;
    // A control point starts with weight 1. The weights (41) are gathered apart and joined to the
    // points in Dispatch, so they may come before or after them.
    case kSpline:
      if (c == 40) {
        knots_.push_back(p.real);
      } else if (c == 10) {
        control_.push_back(ControlPointData{p.real, 0, 0, 1});
      } else if ((c == 20 || c == 30) && !control_.empty()) {
        (c == 20 ? control_.back().y : control_.back().z) = p.real;
      } else if (c == 11) {
        fit_.push_back(FitPointData{p.real, 0, 0});
      } else if ((c == 21 || c == 31) && !fit_.empty()) {
        (c == 21 ? fit_.back().y : fit_.back().z) = p.real;
      } else if (c == 41) {
        weights_.push_back(p.real);
      }
      break;
    case kLeader:
      if (c == 10)
        vertices_.push_back(VertexData{p.real, 0, 0, 0});
      else if ((c == 20 || c == 30) && !vertices_.empty())
        (c == 20 ? vertices_.back().y : vertices_.back().z) = p.real;
      break;
    case kHatch:
      Hatch(p);
      break;
    case kLtype:
      if (c == 49) dashes_.push_back(p.real);
      break;
    case kMultileader:
      multileader_.Take(p);
      break;
    case kOrdered:
      raw_.Take(p, t_.binary());
      break;
    default:
      break;
  }
  // A 1070 41 arms the next 1040 as the arrow size. Codes outside ArrowCode may stand between, but
  // another listed code disarms it: 1070 41, 1040 2.5 gives 2.5, while 1070 41, 1070 42, 1040 0.6
  // sets nothing.
  if (c == 1070) {
    arrow_next_ = p.integer == 41;
  } else if (arrow_next_ && ArrowCode(c)) {
    if (c == 1040) xdata_arrow_ = p.real;
    arrow_next_ = false;
  }
  // Kept because groups_ answers with the last of a repeated code, while a DIMENSION and a table
  // want the name that came first.
  if (c == 2 && first_name_.empty()) first_name_.assign(p.text.data(), p.text.size());
  if (c == 5) handle_.assign(p.text.data(), p.text.size());
  // Only these kinds have their references kept, in file order; for the others the handler's list
  // is empty.
  if ((c == 330 || c == 331 || c == 340 || c == 341) && references_.size() < kMaxReferences &&
      (kind_ == kOther || kind_ == kBlockRecord || kind_ == kLayer))
    references_.emplace_back(c, std::string(p.text));
  if (c < 1000) groups_.Take(p);  // extended data is not the object's own
}

// An edge's groups come after its type (72); a polyline path's (92 with bit 2) are its
// vertices. Each path (92) and edge ends at the next, or at the hatch's end.
void Parser::Hatch(const Pair& p) {
  const int c = p.code;
  if (c == 92 || c == 93) {
    // Loops left by an earlier hatch go only when this one brings its first path; until then they
    // stand, to be drawn again if it has none.
    if (first_loop_) {
      loops_.clear();
      first_loop_ = false;
    }
    // A polyline path opens its loop at once, a path of edges at its edge count (93): 92 7 has bit
    // 2 and opens one, 92 5 waits for the 93. A polyline path's own 93 opens another, and its
    // vertices go there, so the handler can be given a loop of 0 edges.
    if ((c == 92 && (p.integer & 2) == 2) || c == 93) HatchLoop();
    return;
  }
  // Take adds a pair to groups_ only after this method returns, so by the time a path's later
  // groups come its 92 is already there. Before the first path this is false.
  const bool polyline = (groups_.Int(92, 0) & 2) == 2;
  if (c == 72 || c == 78 || c == 98) {
    // In a polyline path 72 is the bulge flag, not an edge type, so it must not end the edge that
    // holds the vertices.
    if (c != 72 || !polyline) HatchEdge();
    // The pattern's lines (78) and the seed points (98) that follow the paths are no edges.
    edge_.type = c == 72 ? int(p.integer) : -1;
    // The type -1 alone would not keep the seed points out: after a polyline path their 10 and 20
    // would be taken for vertices, as that branch does not look at the type.
    if (c == 98) seeds_ = true;
    if (c == 78) pattern_.Start();
    return;
  }
  // A pair the pattern takes goes no further, so its codes are not mistaken for an edge's.
  if (seeds_ || pattern_.Take(p)) return;
  HatchEdgeData& e = edge_;
  const double v = p.real;
  // The whole path is one edge of type 0. Each vertex is a list of two or three numbers: 10 1, 20
  // 2, 42 0.5 becomes {1, 2, 0.5}.
  if (polyline) {
    if (c == 10) {
      e.type = 0;
      e.vertices.emplace_back(1, v);
    } else if ((c == 20 || c == 42) && !e.vertices.empty()) {
      e.vertices.back().push_back(v);
      e.defined = true;
    }
    return;
  }
  // The types are 1 line, 2 circular arc, 3 elliptic arc and 4 spline. A line and an arc are
  // marked defined only at the group that comes last in them (21 or 73), so HatchEdge does not
  // keep one that broke off before it.
  switch (e.type) {
    case 1:
      if (c == 10) e.x1 = v;
      if (c == 20) e.y1 = v;
      if (c == 11) e.x2 = v;
      if (c == 21) e.y2 = v, e.defined = true;
      break;
    case 2:
    case 3:
      if (c == 10) e.cx = v;
      if (c == 20) e.cy = v;
      if (c == 11 && e.type == 3) e.mx = v;
      if (c == 21 && e.type == 3) e.my = v;
      if (c == 40) (e.type == 2 ? e.radius : e.ratio) = v;
      // Degrees to radians: 90 becomes 90 / 360 * 2 * pi, about 1.571.
      if (c == 50) e.angle1 = v / 360.0 * 2 * M_PI;
      if (c == 51) e.angle2 = v / 360.0 * 2 * M_PI;
      if (c == 73) e.ccw = p.integer != 0, e.defined = true;
      break;
    case 4:
      switch (c) {
        case 94:
          e.degree = unsigned(p.integer);
          e.has_degree = true;
          break;
        case 73:
          e.rational = p.integer != 0;
          break;
        case 74:
          e.periodic = p.integer != 0;
          break;
        // The counts 95, 96 and 97 are upper limits, not sizes to reserve: a knot, point or weight
        // beyond its count is dropped, and memory grows only with what the file really holds.
        case 95:
          e.nKnots = unsigned(p.integer);
          break;
        case 96:
          e.nControl = unsigned(p.integer);
          break;
        case 97:
          e.nFit = unsigned(p.integer);
          break;
        case 40:
          if (e.knots.size() < e.nKnots) e.knots.push_back(v);
          break;
        case 10:
          if (e.controlPoints.size() < e.nControl) e.controlPoints.emplace_back(1, v);
          break;
        case 20:
          // Only a point that still lacks its y takes one, so a stray second 20 cannot give it a
          // third coordinate.
          if (!e.controlPoints.empty() && e.controlPoints.back().size() == 1)
            e.controlPoints.back().push_back(v);
          e.defined = true;
          break;
        case 42:
          if (e.weights.size() < e.nControl) e.weights.push_back(v);
          break;
        case 11:
          if (e.fitPoints.size() < e.nFit) e.fitPoints.emplace_back(1, v);
          break;
        case 21:
          if (!e.fitPoints.empty() && e.fitPoints.back().size() == 1)
            e.fitPoints.back().push_back(v);
          e.defined = true;
          break;
        case 12:
          e.startTangentX = v;
          break;
        case 22:
          e.startTangentY = v;
          break;
        case 13:
          e.endTangentX = v;
          break;
        case 23:
          e.endTangentY = v;
          break;
        default:
          break;
      }
      break;
    default:
      break;
  }
}

void Parser::HatchLoop() {
  // The pending edge must be closed before the new loop exists, or the last edge of one path would
  // become the first of the next.
  HatchEdge();
  loops_.emplace_back();
}

void Parser::HatchEdge() {
  // An edge is pending until defined; calling this with nothing pending is harmless to the loops,
  // so callers need not check.
  if (!edge_.defined) return;
  if (!loops_.empty()) loops_.back().push_back(std::move(edge_));
  // A moved-from edge has unspecified contents; the next one must start from the defaults.
  edge_ = HatchEdgeData();
}

void Parser::Finish() {
  const Groups& g = groups_;
  Attributes& a = h_.attributes;
  // Assigned in place: the strings keep their room from one object to the next.
  if (g.has(8))
    a.layer = g.StringRef(8);
  else
    a.layer = "0";
  // 370 wins over 39, and -1 means neither was given: with 39 5 and 370 25 the width is 25.
  a.width = g.has(39) && !g.has(370) ? g.Int(39, -1) : g.has(370) ? g.Int(370, -1) : -1;
  // 256 is DXF's colour number for BYLAYER.
  a.color = g.Int(62, 256);
  if (g.has(6))
    a.linetype = g.StringRef(6);
  else
    a.linetype = "BYLAYER";
  a.paper = g.Int(67, 0) != 0;
  a.linetype_scale = g.Real(48, 1);
  ++a.serial;
  Extrusion& x = h_.extrusion;
  x.direction[0] = g.Real(210, 0), x.direction[1] = g.Real(220, 0), x.direction[2] = g.Real(230, 1);
  // An LWPOLYLINE has one elevation, in group 38, as its vertices are flat; other kinds use the z
  // of their first point.
  x.elevation = g.Real(kind_ == kLwPolyline ? 38 : 30, 0);
  // The handler gets pointers to the parser's own members, emptied further down: what it wants to
  // keep it must copy during the call.
  h_.groups = &groups_;
  h_.widths = &widths_;
  h_.xdata_arrow = xdata_arrow_;
  h_.handle = &handle_;
  h_.references = &references_;
  // Set before Dispatch, which reports it for the LWPOLYLINE itself and for any POLYLINE after it:
  // 5 vertices here make a following POLYLINE's number 5 as well.
  if (kind_ == kLwPolyline) last_lw_count_ = int(vertices_.size());
  // Two kinds go on despite a bad value: kOther, which is handed over as bare groups, and a BLOCK,
  // without which the entities up to its ENDBLK would belong to no block.
  if (bad_line_ != 0 && kind_ != kOther && kind_ != kBlock)
    h_.leftOut(name_, line_, bad_line_, bad_text_);
  else
    Dispatch();
  // loops_ stays on purpose, for a next hatch without paths; first_loop_ makes the first path of
  // one that has them clear it. kind_ stays too, as Begin compares it with the new one. Any new
  // collector must be emptied here, or its items leak into the next object.
  groups_.Clear();
  vertices_.clear(), widths_.clear(), control_.clear(), fit_.clear();
  knots_.clear(), weights_.clear(), dashes_.clear(), chunks_.clear();
  first_name_.clear();
  if (kind_ == kMultileader) multileader_.Clear();
  handle_.clear(), references_.clear();
  xdata_arrow_ = 0;
  first_loop_ = true;
  seeds_ = false;
  embedded_ = false;
  pattern_.Clear();
  edge_ = HatchEdgeData();
  raw_.Clear();
}

void Parser::Dispatch() {
  const Groups& g = groups_;
  switch (kind_) {
    case kSetting: {
      // The least code decides the call: 10, 20, 30 has least code 10 and goes as a vector, a lone
      // 40 as a double, a lone 70 as an integer, a lone 1 as a string. A least code from 11 to 39
      // calls nothing, and -1 means the setting had no value.
      const int c = g.least();
      if (c < 0) break;
      if (c <= 9)
        h_.setVariableString(name_, g.least_text(), c);
      else if (c <= 39) {
        if (c == 10) h_.setVariableVector(name_, g.Real(10, 0), g.Real(20, 0), g.Real(30, 0), c);
      } else if (c <= 59)
        h_.setVariableDouble(name_, g.Real(c, 0), c);
      else if (c <= 99)
        h_.setVariableInt(name_, g.Int(c, 0), c);
      else
        h_.setVariableString(name_, g.least_text(), c);
      break;
    }
    case kLayer: {
      LayerData d{g.String(2, ""), g.Int(70, 0)};
      if (!d.name.empty()) h_.addLayer(d);
      break;
    }
    case kLtype: {
      // Dashes of a linetype not handed over go to the next, as they did.
      for (double length : dashes_) h_.addLinetypeDash(length);
      LinetypeData d{g.String(2, ""), g.String(3, ""), g.Int(70, 0), g.Int(73, 0), g.Real(40, 0)};
      if (!d.name.empty() && d.name != "By Layer" && d.name != "By Block" && d.name != "BYLAYER" &&
          d.name != "BYBLOCK")
        h_.addLinetype(d);
      break;
    }
    case kStyle: {
      StyleData d{g.String(2, ""), g.String(3, ""), g.Int(70, 0),
                  g.Real(40, 0),   g.Real(41, 1),   g.Real(50, 0)};
      if (!d.name.empty()) h_.addTextStyle(d);
      break;
    }
    // The handle goes along because others name a block record by it, as a multileader does its
    // block.
    case kBlockRecord:
      if (g.has(2)) h_.addBlockRecord(BlockRecordData{g.String(2, ""), handle_});
      break;
    case kDimStyle: {
      // The two has() flags let the handler tell a value the file gives from the defaults 1 and
      // 0.18.
      DimStyleData d{g.String(2, ""), g.Real(40, 1), g.Real(41, 0.18),
                     g.has(40),       g.has(41),     g.Real(140, 0)};
      if (!d.name.empty()) h_.addDimStyle(d);
      break;
    }
    case kBlock: {
      // A base point that is not a number: the block is still one, that no insert draws.
      const double bad = bad_line_ != 0 ? NAN : 0;
      // Adding NaN spoils x and y whatever they hold, and adding 0 leaves them as read.
      BlockData d{g.String(2, ""), g.Int(70, 0), g.Real(10, 0) + bad, g.Real(20, 0) + bad,
                  g.Real(30, 0)};
      if (!d.name.empty()) h_.addBlock(d);
      break;
    }
    case kEndBlk:
      h_.endBlock();
      break;
    case kPoint:
      h_.addPoint(PointData{g.Real(10, 0), g.Real(20, 0), g.Real(30, 0)});
      break;
    case kLine:
    case kXLine:
    case kRay: {
      // For a LINE, 11, 21, 31 is the end point; for an XLINE or RAY it is a direction.
      LineData d{g.Real(10, 0), g.Real(20, 0), g.Real(30, 0),
                 g.Real(11, 0), g.Real(21, 0), g.Real(31, 0)};
      if (kind_ == kLine) h_.addLine(d);
      if (kind_ == kXLine) h_.addXLine(XLineData{d});
      if (kind_ == kRay) h_.addRay(RayData{d});
      break;
    }
    case kPolyline:
    case kLwPolyline: {
      const bool lw = kind_ == kLwPolyline;
      h_.addPolyline(PolylineData{last_lw_count_, g.Int(71, 0), g.Int(72, 0), g.Int(70, 0),
                                  g.Real(38, 0), lw});
      // A POLYLINE's vertices are objects of their own that come later, so its endEntity is called
      // from Begin instead.
      if (lw) {
        for (const VertexData& v : vertices_) h_.addVertex(v);
        h_.endEntity();
      }
      break;
    }
    case kVertex: {
      // With a single 70 both values agree and one of the two calls is made: 128 is a face, 192
      // (128 + 64) a mesh's vertex with a position. Two differing 70 groups can lead to both calls
      // or to neither.
      const int first = g.integer(70), last = g.Int(70, 0);
      if ((first & 128) && !(first & 64)) h_.addFaceRecord();
      if (!((last & 128) && !(last & 64)))
        h_.addVertex(VertexData{g.Real(10, 0), g.Real(20, 0), g.Real(30, 0), g.Real(42, 0)});
      break;
    }
    case kSpline: {
      const int n = int(control_.size());
      // The counts are of the items gathered, not those the file states, so the handler can rely
      // on that many calls following.
      h_.addSpline(SplineData{g.Int(71, 3), int(knots_.size()), n, int(fit_.size()), g.Int(70, 4)});
      // The weights in order, one per control point; more than those replace the last.
      for (std::size_t i = 0; i < weights_.size() && n > 0; ++i)
        control_[std::min(i, std::size_t(n - 1))].w = weights_[i];
      for (const ControlPointData& c : control_) h_.addControlPoint(c);
      for (const FitPointData& f : fit_) h_.addFitPoint(f);
      for (double k : knots_) h_.addKnot(KnotData{k});
      h_.endEntity();
      break;
    }
    // These angles stay in degrees, unlike those of hatch arcs and of text, which are turned into
    // radians.
    case kArc:
      h_.addArc(ArcData{g.Real(10, 0), g.Real(20, 0), g.Real(30, 0), g.Real(40, 0), g.Real(50, 0),
                        g.Real(51, 0)});
      break;
    case kCircle:
      h_.addCircle(CircleData{g.Real(10, 0), g.Real(20, 0), g.Real(30, 0), g.Real(40, 0)});
      break;
    case kEllipse:
      // Without 41 and 42 the parameters run from 0 to 2 pi, a full ellipse.
      h_.addEllipse(EllipseData{g.Real(10, 0), g.Real(20, 0), g.Real(30, 0), g.Real(11, 0),
                                g.Real(21, 0), g.Real(31, 0), g.Real(40, 1), g.Real(41, 0),
                                g.Real(42, 2 * M_PI)});
      break;
    case kInsert: {
      // Scales and array counts default to 1, so a plain insert is a 1 by 1 array at full size.
      InsertData d{g.String(2, ""), g.Real(10, 0), g.Real(20, 0), g.Real(30, 0),
                   g.Real(41, 1),   g.Real(42, 1), g.Real(43, 1), g.Real(50, 0),
                   g.Int(70, 1),    g.Int(71, 1),  g.Real(44, 0), g.Real(45, 0)};
      if (!d.name.empty()) h_.addInsert(d);
      break;
    }
    case kText:
    case kAttrib: {
      const bool attrib = kind_ == kAttrib;
      // NaN marks a TEXT without a second alignment point, which 0 could not, being a valid
      // coordinate; an ATTRIB gets 0.
      const double none = attrib ? 0 : NAN;
      AttributeData d;
      d.ipx = g.Real(10, 0), d.ipy = g.Real(20, 0), d.ipz = g.Real(30, 0);
      d.apx = g.Real(11, none), d.apy = g.Real(21, none), d.apz = g.Real(31, none);
      d.height = g.Real(40, 2.5), d.xScaleFactor = g.Real(41, 1);
      d.textGenerationFlags = g.Int(71, 0), d.hJustification = g.Int(72, 0);
      // The vertical justification is group 74 in an ATTRIB, where 73 is the field length.
      d.vJustification = g.Int(attrib ? 74 : 73, 0);
      d.text = g.String(1, ""), d.style = g.String(7, "");
      d.angle = g.Real(50, 0) * 2 * M_PI / 360.0;
      if (attrib) {
        d.tag = g.String(2, "");
        h_.addAttribute(d);
      } else {
        h_.addText(d);
      }
      break;
    }
    case kMText: {
      // A long text is split into 3 groups with its end in group 1, so the chunks go first and in
      // order.
      for (const std::string& chunk : chunks_) h_.addMTextChunk(chunk);
      MTextData d;
      d.ipx = g.Real(10, 0), d.ipy = g.Real(20, 0), d.ipz = g.Real(30, 0);
      d.dirx = g.Real(11, 0), d.diry = g.Real(21, 0), d.dirz = g.Real(31, 0);
      d.height = g.Real(40, 2.5), d.width = g.Real(41, 0);
      d.attachmentPoint = g.Int(71, 1), d.drawingDirection = g.Int(72, 1);
      d.lineSpacingStyle = g.Int(73, 1), d.lineSpacingFactor = g.Real(44, 1);
      d.text = g.String(1, ""), d.style = g.String(7, "");
      h_.addMText(d);
      break;
    }
    case kDimension: {
      // The low three bits are the type, the higher ones flags: 33 is type 1 and 160 is type 0.
      // Type 7 is not handed over.
      const int type = g.Int(70, 0) & 7;
      if (type <= 6) h_.addDimension(DimensionData{first_name_, g.String(3, ""), type});
      break;
    }
    case kLeader: {
      LeaderData d;
      d.arrowHeadFlag = g.Int(71, 1), d.leaderPathType = g.Int(72, 0);
      d.leaderCreationFlag = g.Int(73, 3), d.hooklineDirectionFlag = g.Int(74, 1);
      d.hooklineFlag = g.Int(75, 0);
      d.textAnnotationHeight = g.Real(40, 1), d.textAnnotationWidth = g.Real(41, 1);
      d.number = int(vertices_.size());
      d.style = g.String(3, "Standard");
      h_.addLeader(d);
      for (const VertexData& v : vertices_) h_.addLeaderVertex(LeaderVertexData{v.x, v.y, v.z});
      h_.endEntity();
      break;
    }
    case kHatch: {
      // No group follows a hatch's last edge if it has neither 78 nor 98, so it is closed here
      // before the loops are read.
      HatchEdge();
      HatchData d{g.Int(91, 1), g.Int(70, 0) != 0, g.Real(41, 1), g.Real(52, 0), g.String(2, "")};
      // The pattern must be in d before addHatch sees it.
      pattern_.Finish(&d);
      h_.addHatch(d);
      // The number in d comes from the file's 91 and need not match the loops that follow.
      for (const std::vector<HatchEdgeData>& loop : loops_) {
        h_.addHatchLoop(HatchLoopData{int(loop.size())});
        for (const HatchEdgeData& e : loop) h_.addHatchEdge(e);
      }
      h_.endEntity();
      break;
    }
    case kImage:
      h_.addImage(ImageData{});
      h_.endEntity();
      break;
    case kTrace:
    case kSolid:
    case kFace: {
      // Corner k has the codes 10 + k, 20 + k and 30 + k: the third (k = 2) is 12, 22, 32.
      TraceData d;
      for (int k = 0; k < 4; ++k)
        d.x[k] = g.Real(10 + k, 0), d.y[k] = g.Real(20 + k, 0), d.z[k] = g.Real(30 + k, 0);
      if (kind_ == kTrace) h_.addTrace(d);
      if (kind_ == kSolid) h_.addSolid(d);
      if (kind_ == kFace) h_.add3dFace(d);
      break;
    }
    case kSeqEnd:
      h_.endSequence();
      break;
    case kMultileader:
      h_.addMultileader(multileader_.data());
      break;
    case kTable:  // its first 10 is its own: cells come after
      h_.addTable(TableData{first_name_, g.value(10), g.value(20), g.value(11, 1), g.value(21)});
      break;
    case kTolerance:
      h_.addTolerance(ToleranceData{g.String(1, ""), g.String(3, ""), g.Real(10, 0), g.Real(20, 0),
                                    g.Real(30, 0), g.Real(11, 1), g.Real(21, 0)});
      break;
    case kOrdered:
      h_.addOrdered(name_, raw_);
      break;
    case kOther:
      // What is not read is counted, never silently absent: an ATTDEF is drawn through the
      // ATTRIBs of its inserts, a VIEWPORT through its layout.
      if ((section_ == "ENTITIES" || section_ == "BLOCKS") && name_ != "SECTION" &&
          name_ != "ENDSEC" && name_ != "EOF" && name_ != "ATTDEF" && name_ != "VIEWPORT")
        h_.addUnread(name_);
      // Called for every object of this kind, also one counted as unread above; outside ENTITIES
      // and BLOCKS it is the only call.
      h_.addOther(name_);
      break;
  }
}

std::string Parser::Problem() const {
  // The tokenizer counts positions in bytes for a binary file and in lines for text, and the
  // wording follows.
  const char* unit = t_.binary() ? "byte " : "line ";
  const std::string where =
      (section_.empty() ? std::string() : " in the " + Shown(section_) + " section,") + " in the " +
      Shown(name_) + " that begins at " + unit + std::to_string(line_);
  const std::string kept = "; what comes before it is drawn";
  switch (t_.outcome()) {
    case Outcome::kWhole:
      return std::string();
    case Outcome::kUnreadable:
      return t_.read_errno() != 0 ? std::string("cannot read it: ") + std::strerror(t_.read_errno())
                                  : std::string();
    case Outcome::kEndedEarly:
      return "the drawing ends early, at " + std::string(unit) + std::to_string(t_.stop_line()) +
             " (no 0 EOF)," + where + kept;
    case Outcome::kDamaged:
      return std::string(unit) + std::to_string(t_.stop_line()) + " is not a group code (\"" +
             t_.bad_code() + "\"): the drawing is damaged there," + where + kept;
    case Outcome::kTooLarge:
      // The shift turns bytes into whole MiB: 16777216 >> 20 is 16.
      return "the " + Shown(name_) + " that begins at " + unit + std::to_string(line_) +
             " is larger than " + std::to_string(max_object_ >> 20) +
             " MiB: dxfview reads no further" + kept;
    case Outcome::kReadError:
      return "cannot read on after " + std::string(unit) + std::to_string(t_.line()) + ": " +
             std::strerror(t_.read_errno()) + kept;
    case Outcome::kNotDxf:
      // The tests go from the plainest cause to the most general, and the first that fits gives
      // the message; the last sentence is for a file where none does.
      if (t_.binary())
        return "not a DXF drawing: binary DXF's first line, then no 0 group with a name (such as "
               "SECTION)";
      if (t_.zeros())
        return "not an ASCII DXF drawing: it holds zero bytes (UTF-16 text or a binary file)";
      if (t_.stop_line() == 0) return "an empty file, not a DXF drawing";
      if (!t_.bad_code().empty())
        return "not a DXF drawing: line " + std::to_string(t_.stop_line()) +
               " is not a group code (\"" + t_.bad_code() + "\")";
      return "not a DXF drawing: it does not begin with a 0 group and a name (such as SECTION)";
  }
  return std::string();
}

}  // namespace dxf
}  // namespace dxfview
