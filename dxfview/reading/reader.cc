#include "reading/reader.h"

#include "frontend/extent.h"
#include "frontend/mesh.h"
#include "frontend/ocs.h"
#include "frontend/spline.h"
#include "frontend/wide_outline.h"
#include "reading/attributes.h"
#include "reading/codepage.h"
#include "reading/composite.h"
#include "reading/dxf/parser.h"
#include "reading/figures.h"
#include "reading/pattern_records.h"
#include "reading/tables.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <exception>
#include <istream>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

#include "utf8.h"

namespace dxfview {
namespace {

constexpr double kPi = 3.14159265358979323846;

// BYLAYER, whatever its case.
bool ByLayer(const std::string& name) {
  static const char kName[] = "BYLAYER";
  if (name.size() != sizeof kName - 1) return false;
  for (std::size_t i = 0; i < name.size(); ++i)
    if ((name[i] >= 'a' && name[i] <= 'z' ? name[i] - 'a' + 'A' : name[i]) != kName[i])
      return false;
  return true;
}

// The value of an int group, or fallback when it is outside [lo, hi].
int Within(int v, int lo, int hi, int fallback) {
  return v >= lo && v <= hi ? v : fallback;
}

class Reader : public dxf::Handler {
 public:
  Reader(DISPLIST& list, ReadResult& out, bool parser_extent)
      : list_(list), out_(out), tables_(out.layers), gather_(parser_extent) {}

  std::function<void(long)> progress;
  RecordsExtent appended{true};  // of the records appended
  bool text_cut_ = false;

  // A polyface mesh's face record (a VERTEX of flags 128 without 64): its indices are its
  // groups.
  void addFaceRecord() override {
    if (mesh_.active()) MeshVertex(0, 0);
  }
  void leftOut(const std::string& kind, long line, long bad_line, std::string_view text) override {
    ++out_.left_out;
    if (out_.not_numbers++ == 0)
      out_.first_not_number = "line " + std::to_string(bad_line) + " holds \"" + std::string(text) +
                              "\" where a number belongs: the " + kind + " that begins at line " +
                              std::to_string(line) + " is left out";
  }

  void setVariableString(const std::string& key, const std::string& value, int) override {
    tables_.SetString(key, value);
  }
  void setVariableInt(const std::string& key, int value, int) override {
    tables_.SetInt(key, value);
  }
  void setVariableDouble(const std::string& key, double value, int) override {
    tables_.SetDouble(key, value);
  }
  void addLayer(const dxf::LayerData& d) override {
    out_.layouts.Layer(d.name, *handle);
    tables_.AddLayer(d.name, attributes.getColor(), d.flags, attributes.getLinetype(),
                     attributes.getWidth());
  }
  // A linetype's dashes come before the linetype itself.
  void addDimStyle(const dxf::DimStyleData& d) override {
    tables_.AddDimStyle(d.name, d.has_scale, d.scale, d.has_arrow_size, d.arrow_size);
    if (d.text_height > 0 && InRange(d.text_height)) text_heights_[Upper(d.name)] = d.text_height;
  }
  void addLinetypeDash(double length) override { tables_.AddLinetypeDash(length); }
  void addLinetype(const dxf::LinetypeData& d) override { tables_.AddLinetype(d.name); }
  // A multileader's block content names its block record's handle; a layout its own.
  void addBlockRecord(const dxf::BlockRecordData& d) override {
    out_.layouts.BlockRecord(d.name, *handle, *references);
    if (!d.handle.empty()) block_records_[d.handle] = d.name;
  }
  void addOther(const std::string& name) override {
    out_.layouts.Object(name, *groups, *handle, *references,
                        !in_block_ && attributes.isInPaperSpace(), in_block_ ? block_key_ : "");
  }
  void addBlock(const dxf::BlockData& d) override {
    ClosePoly();
    block_ = BlockIndex(d.name);
    in_block_ = true;
    paper_ = false;
    block_key_ = Tables::Key(d.name);
    paper_block_ = block_key_.compare(0, 12, "*PAPER_SPACE") == 0;
    defined_.insert(block_);
    if (!InRange(d.bpx) || !InRange(d.bpy)) {
      ++out_.left_out;  // its entities go to a block that no insert draws
      block_ = -1;
      return;
    }
    ++out_.blocks;
    Put(kBlock, d.bpx, d.bpy, 0, 0, 0, block_, d.name, true);
  }
  void endBlock() override {
    ClosePoly();
    in_block_ = false;
  }

  void addLine(const dxf::LineData& d) override {
    if (Entity(kLine, d.x1, d.y1, d.x2, d.y2, 0) < 0) return;
    Extent().Add(d.x1, d.y1);
    Extent().Add(d.x2, d.y2);
  }
  // Arcs and circles lie in their OCS: seen from above, a mirrored one turns the other way.
  void addArc(const dxf::ArcData& d) override {
    const Ocs ocs = Extrusion();
    double cx, cy;
    ocs.ToWorld(d.cx, d.cy, d.cz, &cx, &cy);
    if (!ocs.Upright()) {  // tilted: an elliptical arc
      if (!InRange(d.angle1) || !InRange(d.angle2) || !InRange(d.radius)) return Skip();
      double a0 = std::fmod(d.angle1, 360), a1 = std::fmod(d.angle2, 360);
      if (a1 <= a0) a1 += 360;
      double u[2], v[2];
      ocs.Axes(u, v);
      const double r = d.radius;
      return Tilted(cx, cy, r * u[0], r * u[1], r * v[0], r * v[1], a0 * kPi / 180, a1 * kPi / 180,
                    kTilted);
    }
    double a0 = ocs.Angle(d.angle1), a1 = ocs.Angle(d.angle2);
    if (ocs.Mirrored()) std::swap(a0, a1);
    if (Entity(kArc, cx, cy, d.radius, a0, a1) < 0) return;
    if (Box& box = Extent(); Counts(box)) box.AddArc(cx, cy, d.radius, a0, a1);
  }
  void addCircle(const dxf::CircleData& d) override {
    double cx, cy;
    const Ocs ocs = Extrusion();
    ocs.ToWorld(d.cx, d.cy, d.cz, &cx, &cy);
    if (!ocs.Upright()) {  // tilted: an ellipse
      if (!InRange(d.radius)) return Skip();
      double u[2], v[2];
      ocs.Axes(u, v);
      const double r = d.radius;
      return Tilted(cx, cy, r * u[0], r * u[1], r * v[0], r * v[1], 0, 2 * kPi, kTilted | kClosed);
    }
    if (Paperish()) out_.layouts.ClipCircle(*handle, cx, cy, d.radius);
    if (Entity(kCircle, cx, cy, d.radius, 0, 0) < 0) return;
    Extent().AddCircle(cx, cy, d.radius);
  }
  // An ellipse's points are the world's; a mirrored extrusion runs its parameter backwards.
  void addEllipse(const dxf::EllipseData& d) override {
    if (!InRange(d.angle1) || !InRange(d.angle2)) return Skip();
    const Ocs ocs = Extrusion();
    if (!ocs.Upright()) {  // tilted: its minor axis, extrusion x major, seen from above
      if (!InRange(d.mx) || !InRange(d.my) || !InRange(d.mz) || !InRange(d.ratio)) return Skip();
      const double m[3] = {d.mx, d.my, d.mz};
      double v[2];
      ocs.Across(m, v);
      return Tilted(d.cx, d.cy, d.mx, d.my, v[0] * d.ratio, v[1] * d.ratio, d.angle1, d.angle2);
    }
    double t0 = d.angle1, t1 = d.angle2;
    if (ocs.Mirrored()) t0 = -d.angle2, t1 = -d.angle1;
    const std::int32_t owner = Entity(kEllipse, d.cx, d.cy, d.mx, d.my, d.ratio);
    if (owner < 0) return;
    Put(kEllipseEnd, t0, t1, 0, 0, 0, owner);
    if (Box& box = Extent(); Counts(box)) box.AddEllipse(d.cx, d.cy, d.mx, d.my, d.ratio, t0, t1);
  }
  void addPoint(const dxf::PointData& d) override {
    if (Entity(kPoint, d.x, d.y, 0, 0, 0) < 0) return;
    Extent().Add(d.x, d.y);
  }
  // The ellipse c + u cos t + v sin t from t0 to t1 (counter-clockwise in its plane) seen from
  // above, as an ELLIPSE's records; flags say what it was.
  void Tilted(double cx, double cy, double ux, double uy, double vx, double vy, double t0,
              double t1, unsigned char flags = 0) {
    const Conjugate e = FromConjugate(ux, uy, vx, vy);
    double s0 = t0 - e.shift, s1 = t1 - e.shift;
    if (e.reversed) s0 = e.shift - t1, s1 = e.shift - t0;
    const double ratio = std::fmax(e.ratio, 1e-9);  // seen edge on: a line, nearly
    const std::int32_t owner = Entity(kEllipse, cx, cy, e.mx, e.my, ratio, 0, nullptr, flags);
    if (owner < 0) return;
    Put(kEllipseEnd, s0, s1, 0, 0, 0, owner);
    if (Box& box = Extent(); Counts(box)) box.AddEllipse(cx, cy, e.mx, e.my, ratio, s0, s1);
  }
  // SOLID and TRACE corners are in their OCS, a 3DFACE's in the world.
  void addSolid(const dxf::SolidData& d) override { Corners(InWorld(d)); }
  void addTrace(const dxf::TraceData& d) override { Corners(InWorld(d)); }
  // Its projection on the XY plane: four edges, those group 70 hides left out.
  void add3dFace(const dxf::FaceData& d) override { Corners(d, kFace, groups->integer(70) & 15); }

  // Polylines (LWPOLYLINE, POLYLINE), splines (as their control polygon) and leaders: a head
  // record, then one record per vertex.
  // A 2D polyline's vertices are in its OCS (3D polylines and meshes, flags 8, 16 and 64, are in
  // the world's); the vertices come after it, with extrusions of their own.
  void addPolyline(const dxf::PolylineData& d) override {
    poly_ocs_ = (d.flags & (8 | 16 | 64)) ? Ocs() : Extrusion();
    poly_z_ = (d.flags & (8 | 16 | 64)) ? 0 : getExtrusion()->getElevation();
    const bool mesh = (d.flags & (16 | 64)) != 0;
    // A width the whole polyline keeps: an LWPOLYLINE's constant width (43), or start and end
    // widths (40, 41) that do not change; one that changes along the polyline is not drawn.
    const dxf::Groups& g = *groups;
    double width = g.value(43);
    if (!g.has(43) && g.has(40) && !g.varies(40) && !g.varies(41) &&
        g.value(41, g.value(40)) == g.value(40))
      width = g.value(40);
    const unsigned char closed = (d.flags & 1) && !mesh ? kClosed : 0;
    // A polyline of paper space may clip a viewport: its outline is kept, vertex by vertex.
    clip_poly_ = Paperish() && !mesh;
    if (clip_poly_) out_.layouts.ClipStart(*handle, closed != 0);
    // A POLYLINE's widths are its vertices' defaults: its head waits for its first vertex,
    // which may give widths of its own.
    if (!d.lightweight && !mesh && width > 0) {
      ClosePoly();
      head_ = Head{true, double(d.number), closed, width, attributes};
    } else {
      Poly(double(d.number), closed, width > 0 ? width : 0);
    }
    // An LWPOLYLINE's vertices come with it, a POLYLINE's after it.
    lw_vertex_ = d.lightweight ? 0 : -1;
    vertices_ = !d.lightweight;
    poly_w0_ = lw_vertex_ < 0 ? g.value(40) : 0, poly_w1_ = lw_vertex_ < 0 ? g.value(41) : 0;
    // A mesh is drawn as its edges: its head, then one record per edge.
    if (d.flags & 16)
      mesh_.StartGrid(long(d.m), long(d.n), (d.flags & 1) != 0, (d.flags & 32) != 0);
    else if (d.flags & 64)
      mesh_.StartFaces();
  }
  void addVertex(const dxf::VertexData& d) override {
    if (mesh_.active()) return MeshVertex(d.x, d.y);
    // A VERTEX may stand anywhere in a file: one after no POLYLINE belongs to none.
    if (lw_vertex_ < 0 && !vertices_) return NotDrawn("VERTEX outside a POLYLINE");
    if (head_.pending) {
      const dxf::Groups& g = *groups;
      const bool own =
          g.value(40, head_.width) != head_.width || g.value(41, head_.width) != head_.width;
      EmitHead(own ? 0 : head_.width);
    }
    double x = d.x, y = d.y;
    if (!poly_ocs_.Upright() || poly_ocs_.Mirrored()) poly_ocs_.ToWorld(d.x, d.y, poly_z_, &x, &y);
    // Its widths at its start and end: an LWPOLYLINE's vertex by vertex, a VERTEX's own or its
    // POLYLINE's defaults.
    double w0 = poly_w0_, w1 = poly_w1_;
    if (clip_poly_) out_.layouts.ClipPoint(x, y, poly_ocs_.Mirrored() ? -d.bulge : d.bulge);
    if (lw_vertex_ >= 0) {
      const auto& w = *widths;
      if (std::size_t(lw_vertex_) < w.size())
        w0 = w[std::size_t(lw_vertex_)].first, w1 = w[std::size_t(lw_vertex_)].second;
      ++lw_vertex_;
    } else {
      w0 = groups->value(40, w0), w1 = groups->value(41, w1);
    }
    Vertex(x, y, poly_ocs_.Mirrored() ? -d.bulge : d.bulge, w0, w1);
  }
  void endSequence() override { vertices_ = false; }
  // An LWPOLYLINE's vertices are all in: a VERTEX after it is no vertex of it.
  void endEntity() override { lw_vertex_ = -1; }
  // A spline's points are the world's; it is drawn as its curve once all of them are in.
  void addSpline(const dxf::SplineData& d) override {
    Poly(double(d.nControl), kSpline);
    spline_.Start(int(d.degree));
    in_spline_ = true;
  }
  void addControlPoint(const dxf::ControlPointData& d) override {
    if (in_spline_) spline_.Control(d.x, d.y, d.w);
  }
  void addKnot(const dxf::KnotData& d) override {
    if (in_spline_) spline_.Knot(d.k);
  }
  void addFitPoint(const dxf::FitPointData& d) override {
    if (in_spline_) spline_.Fit(d.x, d.y);
  }
  // Its arrowhead (on unless its flag 71 says not) as large as its dimension style (group 3)
  // makes a dimension's, or the header where the style does not say, or as the leader's own
  // overrides say.
  void addLeader(const dxf::LeaderData& d) override {
    poly_ocs_ = Ocs();
    const double scale = d.dimScale != 1 && d.dimScale > 0 && InRange(d.dimScale)
                             ? d.dimScale
                             : tables_.dim_scale(d.style);
    const double own = xdata_arrow,
                 size = own > 0 && InRange(own) ? own : tables_.arrow_size(d.style);
    const bool on = !groups->has(71) || groups->integer(71) == 1;
    const double arrow = on ? size * scale : 0;
    // A spline path (72 = 1) is the curve through its vertices.
    const bool spline = d.leaderPathType == 1;
    Poly(0, spline ? kSpline : 0, 0, InRange(arrow) ? arrow : 0);
    if (spline) spline_.Start(3), in_spline_ = true;
  }
  void addLeaderVertex(const dxf::LeaderVertexData& d) override {
    if (in_spline_)
      spline_.Fit(d.x, d.y);
    else
      Vertex(d.x, d.y, 0);
  }

  void addText(const dxf::TextData& d) override { Text(d); }
  void addAttribute(const dxf::AttributeData& d) override {
    attribute_hidden_ = owners_.Hides(attributes.serial, EntityLayerIndex(), out_.layers);
    Text(d);
    attribute_hidden_ = false;
  }
  void addMTextChunk(const std::string& text) override {
    if (mtext_.size() <= kMaxText) mtext_ += text;  // beyond that it is cut anyway
  }
  void addMText(const dxf::MTextData& d) override {
    const std::string text = mtext_ + d.text;
    mtext_.clear();
    // Its direction: the vector (group 11) when there is one, else group 50 in degrees.
    const dxf::Groups& g = *groups;
    const double deg =
        g.has(11) || g.has(21) ? std::atan2(g.value(21), g.value(11)) * 180 / kPi : g.value(50);
    // Its point and direction are the world's; a mirrored extrusion turns it upside down.
    const int attachment = Within(d.attachmentPoint, 1, 9, 1) + (Extrusion().Mirrored() ? 16 : 0);
    const std::int32_t owner = Entity(kMText, d.ipx, d.ipy, d.height, deg, attachment, 0, &text);
    if (owner < 0) return;
    Put(kMTextEnd, d.width > 0 && InRange(d.width) ? d.width : 0, 0, 0, 0, 0, owner);
    Extent().Add(d.ipx, d.ipy);
  }
  // An insert, then its grid (one copy unless a MINSERT) and its layer.
  // An insert lies in its OCS: mirrored, it is the insert seen in a mirror in the y axis, at
  // the mirrored point, turned the other way, its x scale and column spacing negated.
  void addInsert(const dxf::InsertData& d) override {
    const Ocs ocs = Extrusion();
    const double m = ocs.Mirrored() ? -1 : 1, sx = m * d.sx, deg = ocs.Angle(d.angle);
    const double rot = ocs.Mirrored() ? deg - 180 : deg, col_sp = m * d.colSp;
    double x, y;
    ocs.ToWorld(d.ipx, d.ipy, d.ipz, &x, &y);
    const std::int32_t b = BlockIndex(d.name);
    owners_.Insert(attributes.serial, EntityLayerIndex());
    const std::int32_t owner = Entity(kInsert, x, y, sx, d.sy, rot, b, &d.name);
    if (owner < 0) return;
    ++inserts_of_[b];
    const double columns = std::max(1, d.cols), rows = std::max(1, d.rows);
    Put(kInsertEnd, columns, rows, col_sp, d.rowSp, EntityLayerIndex(), owner);
    // Placed as the list's extent places it: once its block and those it inserts are all in.
    if (Box& box = Extent(); Counts(box))
      box.Add(
          appended.Placed(b, Placing{x, y, sx, d.sy, rot, columns, rows, col_sp, d.rowSp}, &box));
  }

  void addXLine(const dxf::XLineData&) override { NotDrawn("XLINE"); }
  void addRay(const dxf::RayData&) override { NotDrawn("RAY"); }
  // A hatch: a solid one filled, a pattern's boundary and lines drawn. Its pattern's lines,
  // loops and edges follow.
  void addHatch(const dxf::HatchData& d) override {
    hatch_ = Entity(kHatch, d.solid ? 1 : 0, 0, 0, 0, 0);
    hatch_box_ = &Extent();
    if (hatch_ >= 0 && !d.solid)
      PatternRecords(d.lines, [this](char k, double a, double b, double c, double e, double f) {
        return Put(k, a, b, c, e, f, hatch_) >= 0;
      });
  }
  void addHatchLoop(const dxf::HatchLoopData&) override { loop_open_ = false; }
  // The fields an edge was not given are 0 (the parser starts each edge afresh), a spline's
  // degree 3; an edge with a polyline loop's vertices is a polyline, whatever a group 72 of
  // that loop (its bulge flag) made its type.
  void addHatchEdge(const dxf::HatchEdgeData& d) override {
    if (hatch_ < 0) return;
    constexpr double kTurn = 2 * kPi;
    switch (d.vertices.empty() ? d.type : 0) {
      case 0:  // a polyline: x, y, bulge each; closed
        for (std::size_t i = 0; i < d.vertices.size(); ++i) {
          const std::vector<double>& v = d.vertices[i];
          if (v.size() < 2) continue;
          const double bulge = i > 0 && d.vertices[i - 1].size() > 2 ? d.vertices[i - 1][2] : 0;
          HatchTo(v[0], v[1], bulge, i == 0);
        }
        if (!d.vertices.empty() && d.vertices[0].size() >= 2) {
          const std::vector<double>& last = d.vertices.back();
          HatchTo(d.vertices[0][0], d.vertices[0][1], last.size() > 2 ? last[2] : 0, false);
        }
        break;
      case 1:
        HatchTo(d.x1, d.y1, 0, !loop_open_);
        HatchTo(d.x2, d.y2, 0, false);
        break;
      case 2: {  // radians; a clockwise one stores its angles as their complements
        double a0 = d.ccw ? d.angle1 : -d.angle1, a1 = d.ccw ? d.angle2 : -d.angle2;
        double sweep = d.ccw ? a1 - a0 : a0 - a1;
        sweep = std::fmod(sweep, kTurn);
        if (sweep <= 1e-12) sweep += kTurn;
        const double dir = d.ccw ? 1 : -1;
        HatchTo(d.cx + d.radius * std::cos(a0), d.cy + d.radius * std::sin(a0), 0, !loop_open_);
        const int halves = sweep > kPi ? 2 : 1;  // a bulge draws less than a full turn
        for (int h = 1; h <= halves; ++h) {
          const double a = a0 + dir * sweep * h / halves;
          HatchTo(d.cx + d.radius * std::cos(a), d.cy + d.radius * std::sin(a),
                  dir * std::tan(sweep / halves / 4), false);
        }
        break;
      }
      case 3: {  // an ellipse, as cubics of at most a quarter turn each
        double t0 = d.ccw ? d.angle1 : -d.angle1, t1 = d.ccw ? d.angle2 : -d.angle2;
        double sweep = std::fmod(d.ccw ? t1 - t0 : t0 - t1, kTurn);
        if (sweep <= 1e-12) sweep += kTurn;
        const double dir = d.ccw ? 1 : -1;
        // Its point and its derivative at t: the ellipse is a circle seen askew, and a
        // circle's arc of angle a is nearly the cubic of controls 4/3 tan(a/4) along it.
        auto point = [&](double t, double* x, double* y) {
          *x = d.cx + d.mx * std::cos(t) - d.ratio * d.my * std::sin(t);
          *y = d.cy + d.my * std::cos(t) + d.ratio * d.mx * std::sin(t);
        };
        auto slope = [&](double t, double* x, double* y) {
          *x = -d.mx * std::sin(t) - d.ratio * d.my * std::cos(t);
          *y = -d.my * std::sin(t) + d.ratio * d.mx * std::cos(t);
        };
        const int pieces = int(std::ceil(sweep / (kPi / 2) - 1e-9));
        const double step = dir * sweep / pieces, k = 4.0 / 3 * std::tan(step / 4);
        double x, y, dx, dy;
        point(t0, &x, &y);
        HatchTo(x, y, 0, !loop_open_);
        for (int s = 1; s <= pieces; ++s) {
          const double a = t0 + step * (s - 1), b = t0 + step * s;
          slope(a, &dx, &dy);
          HatchPoint(x + k * dx, y + k * dy, 0, 2);
          point(b, &x, &y);
          slope(b, &dx, &dy);
          HatchPoint(x - k * dx, y - k * dy, 0, 3);
          HatchPoint(x, y, 0, 4);
        }
        break;
      }
      case 4: {  // a spline
        SplineCurve curve;
        curve.Start(d.has_degree ? int(d.degree) : 3);
        for (std::size_t i = 0; i < d.controlPoints.size(); ++i)
          if (d.controlPoints[i].size() >= 2)
            curve.Control(d.controlPoints[i][0], d.controlPoints[i][1],
                          i < d.weights.size() ? d.weights[i] : 1);
        for (double k : d.knots) curve.Knot(k);
        for (const std::vector<double>& f : d.fitPoints)
          if (f.size() >= 2) curve.Fit(f[0], f[1]);
        const std::vector<SplineCurve::Point> points = curve.Beziers();
        for (std::size_t i = 0; i < points.size(); ++i)
          HatchPoint(points[i].first, points[i].second, 0,
                     i == 0 ? (loop_open_ ? 1 : 0) : 2 + int((i - 1) % 3));
        break;
      }
      default:
        break;
    }
  }
  void addImage(const dxf::ImageData&) override { NotDrawn("IMAGE"); }
  void addOrdered(const std::string& kind, const dxf::RawGroups& g) override { Figure(kind, g); }
  // Counted by name, at most so many names: a crafted drawing may make up thousands.
  void addUnread(const std::string& kind) override {
    std::string name = dxf::Shown(kind);
    if (out_.skipped.size() >= 64 && !out_.skipped.count(name)) name = "(other kinds)";
    ++out_.skipped[name];
  }
  void addDimension(const dxf::DimensionData& d) override { Dimension(d); }

  // The entities drawn as others (composite.h).
  void addMultileader(const dxf::MultileaderData& d) override {
    const auto it = d.has_block ? block_records_.find(d.block) : block_records_.end();
    const std::vector<Part> parts =
        MultileaderParts(d, it != block_records_.end() ? it->second : std::string());
    // Its reference point: its content's, or its first leader's arrowhead.
    double x = 0, y = 0;
    if (!parts.empty() && !parts[0].points.empty())
      std::tie(x, y) = parts[0].points[0];
    else if (!parts.empty())
      x = parts[0].x, y = parts[0].y;
    Composite(kMultileader, x, y, parts);
  }
  void addTable(const dxf::TableData& d) override {
    Part p;
    p.kind = Part::kInsert;
    p.x = d.x, p.y = d.y, p.text = d.block;
    p.degrees = std::atan2(d.diry, d.dirx) * 180 / kPi;
    Composite(kTable, d.x, d.y, d.block.empty() ? std::vector<Part>() : std::vector<Part>{p});
  }
  // Its texts are decoded before its symbols go in.
  void addTolerance(const dxf::ToleranceData& d) override {
    dxf::ToleranceData t = d;
    if (const unsigned short* code_page = tables_.code_page())
      t.text = FromCodePage(d.text, code_page);
    const auto it = text_heights_.find(Upper(d.style));
    const double h = it != text_heights_.end() ? it->second : 2.5;
    const double scale = tables_.dim_scale(d.style);
    decoded_ = true;
    Composite(kTolerance, d.x, d.y, ToleranceParts(t, h * (scale > 0 ? scale : 1)));
    decoded_ = false;
  }

 private:
  // The box that the current entity extends: model space's; none for an entity of a block
  // (an insert is placed as the list's extent places it), on a hidden layer, or when the
  // parser's extent is not gathered.
  // The layer is looked up either way: an entity the list refused may be the first on it.
  Box& Extent() {
    if (paper_) return discard_ = Box();
    if (EntityLayer().hidden || attribute_hidden_ || !gather_ || in_block_) return discard_ = Box();
    return out_.extent;
  }

  // Whether what is added to box counts: the costly additions (bulges, arcs, blocks through their
  // inserts) are not made to none.
  bool Counts(const Box& box) const { return &box != &discard_; }

  std::int32_t LayerIndex(const std::string& name) { return tables_.LayerIndex(name); }
  // The current entity's layer, looked up once for all the records an object makes.
  std::int32_t EntityLayerIndex() {
    if (layer_serial_ != attributes.serial) {
      entity_layer_ = tables_.LayerIndex(attributes.getLayer());
      layer_serial_ = attributes.serial;
    }
    return entity_layer_;
  }
  Layer& EntityLayer() { return tables_.LayerAt(EntityLayerIndex()); }
  // The current entity's linetype, its layer's when BYLAYER.
  int EntityLinetype() {
    const std::string& name = attributes.getLinetype();
    if (name.empty() || ByLayer(name)) return EntityLayer().linetype;
    return tables_.LinetypeIndex(name);
  }
  // The current entity's pen: its linetype, its own linetype scale and, when the drawing
  // displays lineweights, its lineweight (its layer's when BYLAYER; BYBLOCK and DEFAULT are
  // the picture's line). A pen goes into the list as a kLinetype record before the first
  // entity drawn with it; beyond 255 pens an entity is drawn continuous and thin.
  int EntityPen(unsigned char flags) {
    const int linetype = EntityLinetype();
    int weight = tables_.weights() ? attributes.getWidth() : 0;
    if (weight == -1) weight = EntityLayer().weight;
    const double mm = tables_.weights() && weight > 0 && weight <= 211 ? weight / 100.0 : 0;
    const double own = attributes.getLinetypeScale();
    const double scale = linetype > 0 && own > 0 && InRange(own) ? own : 1;
    if (linetype == 0 && mm == 0) return 0;
    const Tables::PenKey key{linetype, scale, mm};
    if (const int known = tables_.Pen(key)) return known;
    // Paper space makes no pens: the list's records would differ with and without a layout.
    if (paper_) return 0;
    const int pen = tables_.NextPen();
    if (pen == 0) return 0;
    const std::vector<double>& dashes = tables_.Dashes(linetype);
    if (Append(kLinetype, 0, flags & kInBlock, pen, double(dashes.size()), mm, 0, 0, 0, nullptr) <
        0)
      return 0;
    for (double length : dashes)
      if (Append(kLinetypeDash, 0, flags & kInBlock, length * scale, 0, 0, 0, 0, 0, nullptr) < 0)
        return 0;
    tables_.KeepPen(key, pen);
    return pen;
  }
  std::int32_t BlockIndex(const std::string& name) { return tables_.BlockIndex(name); }

  // Appends one record with the current entity's layer, colour and flags; returns its number,
  // or -1 when it stored nothing (numbers out of range, or the list failed).
  std::int32_t Put(char kind, double v1, double v2, double v3, double v4, double v5,
                   std::int32_t link, const std::string& text = std::string(),
                   bool with_text = false, unsigned char extra = 0) {
    if (!InRange(v1) || !InRange(v2) || !InRange(v3) || !InRange(v4) || !InRange(v5)) {
      if (!paper_) ++out_.left_out;
      return -1;
    }
    int colour = attributes.getColor();
    unsigned char flags = extra | (in_block_ ? kInBlock : 0);
    if (colour < 0 || colour > 255) flags |= kByLayer, colour = 0;  // 256: by layer
    if (EntityLayer().hidden || attribute_hidden_) flags |= kHidden;
    if (kind == kPoly || EdgesHead(kind))  // for its mesh edges
      poly_colour_ = char(colour), poly_flags_ = flags;
    const char linetype = Continues(kind) ? 0 : char(EntityPen(flags));
    std::string t;  // the list's Add takes a text it may write to: a copy, only of a text
    if (with_text) t = text;
    if (with_text && t.size() > kMaxText) {
      t.resize(Utf8Cut(t.data(), t.size(), kMaxText));
      if (!paper_) ++out_.texts_cut;
    }
    const std::int32_t at = Append(kind, char(colour), flags, v1, v2, v3, v4, v5, link,
                                   with_text ? &t[0] : nullptr, linetype);
    if (with_text && at >= 0 && !paper_) out_.text_bytes += long(t.size());  // what the list holds
    return at;
  }
  std::int32_t Append(char kind, char colour, unsigned char flags, double v1, double v2, double v3,
                      double v4, double v5, std::int32_t link, char* text, char linetype = 0) {
    if (!InRange(v1) || !InRange(v2) || !InRange(v3) || !InRange(v4) || !InRange(v5)) return -1;
    // Paper space's records are kept aside, for a layout's picture, as a block of their own.
    if (paper_) {
      std::int32_t at = -1;
      const char kept = char(flags | kInBlock);
      const ENTITA e{kind, linetype, colour, kept, v1, v2, v3, v4, v5, link, 0, 0};
      return out_.layouts.Keep(e, text, &at) ? at : -1;
    }
    list_.ClearErr();
    list_.Add(kind, linetype, colour, char(flags), v1, v2, v3, v4, v5, link, text);
    const int err = list_.GetErr();
    if (err != DL_OK && err != DL_ERR_TEXTCUT) {
      if (out_.list_error == DL_OK) out_.list_error = err;
      return -1;
    }
    if (err == DL_ERR_TEXTCUT) text_cut_ = true;  // the list's text is not ours: walk for it
    appended.Add(ENTITA{kind, linetype, colour, char(flags), v1, v2, v3, v4, v5, link, 0, 0}, text);
    return std::int32_t(out_.records++);
  }
  std::int32_t Entity(char kind, double v1, double v2, double v3, double v4, double v5,
                      std::int32_t link = 0, const std::string* text = nullptr,
                      unsigned char extra = 0) {
    ClosePoly();
    // Model space is drawn; the entities the ENTITIES section holds for paper space are counted.
    paper_ = !in_block_ && attributes.isInPaperSpace();
    if (paper_)
      if (const char* name = KindName(kind, extra)) ++out_.paper[name];
    if (in_block_ && block_ < 0) return -1;  // in a block that was left out
    if (!InRange(v1) || !InRange(v2) || !InRange(v3) || !InRange(v4) || !InRange(v5)) {
      if (!paper_) ++out_.left_out;
      return -1;
    }
    if (!paper_ && (++out_.entities & 0x3fff) == 0 && progress) progress(out_.entities);
    std::string decoded;
    const unsigned short* code_page = tables_.code_page();
    if (text != nullptr && code_page != nullptr && kind != kInsert && kind != kDimension &&
        !decoded_)
      text = &(decoded = FromCodePage(*text, code_page));
    return Put(kind, v1, v2, v3, v4, v5,
               kind == kInsert || kind == kDimension ? link : EntityLayerIndex(),
               text ? *text : std::string(), text != nullptr, extra);
  }
  void Poly(double count, unsigned char flags, double width = 0, double arrow = 0) {
    poly_ = Entity(kPoly, count, width, arrow, 0, 0, 0, nullptr, flags);
    poly_box_ = &Extent();  // its vertices and closing segment extend the box it began in
    have_last_ = false;
    closed_ = (flags & kClosed) != 0;
    wide_.Start((flags & kSpline) ? 0 : width, closed_);
  }
  void Vertex(double x, double y, double bulge, double w0 = 0, double w1 = 0) {
    w0 = InRange(w0) && w0 > 0 ? w0 : 0, w1 = InRange(w1) && w1 > 0 ? w1 : 0;
    if (poly_ < 0 || Put(kVertex, x, y, bulge, w0, w1, poly_) < 0) return;
    // The extent follows each segment's bulge from the vertex before, and its width.
    if (!have_last_) {
      first_x_ = x, first_y_ = y;
    } else if (Counts(*poly_box_)) {
      poly_box_->AddBulge(last_x_, last_y_, x, y, last_bulge_);
      wide_.Segment(*poly_box_, last_x_, last_y_, x, y, last_bulge_, last_w0_, last_w1_);
    }
    poly_box_->Add(x, y);
    last_x_ = x, last_y_ = y, last_bulge_ = bulge, have_last_ = true;
    last_w0_ = w0, last_w1_ = w1;
  }

 public:
  void ColourMLines() { mline_colours_.Apply(list_); }
  void FinishLayouts() { out_.layouts.Finish(tables_); }
  void CountMissingBlocks() {
    for (const auto& [block, n] : inserts_of_)
      if (!defined_.count(block)) out_.missing_blocks += n;
  }
  // A closed polyline's last segment, back to its first vertex, bulges too; it is known to be
  // the last once something else follows.
  [[gnu::always_inline]] void ClosePoly() {
    if (head_.pending) EmitHead(head_.width);
    mesh_.Finish();
    vertices_ = false;
    if (in_spline_) FinishSpline();
    if (have_last_ && Counts(*poly_box_)) EndPolyline();
    closed_ = have_last_ = false;
  }

 private:
  // A polyline's extent once its last vertex is in: a closed one's last segment, a wide one's
  // last join.
  [[gnu::noinline]] void EndPolyline() {
    if (closed_) {
      poly_box_->AddBulge(last_x_, last_y_, first_x_, first_y_, last_bulge_);
      wide_.Segment(*poly_box_, last_x_, last_y_, first_x_, first_y_, last_bulge_, last_w0_,
                    last_w1_);
    }
    wide_.Finish(*poly_box_);
  }
  void Corners(const dxf::TraceData& d, char kind = kSolid, double v5 = 0) {
    for (int i = 2; i < 4; ++i)
      if (!InRange(d.x[i]) || !InRange(d.y[i])) return Skip();
    const std::int32_t owner = Entity(kind, d.x[0], d.y[0], d.x[1], d.y[1], v5);
    if (owner < 0) return;
    Put(kSolidEnd, d.x[2], d.y[2], d.x[3], d.y[3], 0, owner);
    for (int i = 0; i < 4; ++i) Extent().Add(d.x[i], d.y[i]);
  }
  // A TEXT lies in its OCS: mirrored, it reads backwards from above.
  void Text(const dxf::TextData& d) {
    const Ocs ocs = Extrusion();
    double ix, iy, ax, ay;
    ocs.ToWorld(d.ipx, d.ipy, d.ipz, &ix, &iy);
    ocs.ToWorld(d.apx, d.apy, d.apz, &ax, &ay);
    // Justified texts hang on their alignment point, when they have one.
    const int h = Within(d.hJustification, 0, 5, 0), v = Within(d.vJustification, 0, 3, 0);
    const bool aligned = (h != 0 || v != 0) && InRange(ax) && InRange(ay);
    const double x = aligned ? ax : ix, y = aligned ? ay : iy;
    const int flags = (d.textGenerationFlags & 6) ^ (ocs.Mirrored() ? 2 : 0);
    // Seen in the mirror, it turns the other way and reads backwards.
    const double deg = ocs.Angle(d.angle * 180 / kPi) - (ocs.Mirrored() ? 180 : 0);
    const std::int32_t owner = Entity(kText, x, y, d.height, deg, h + 8 * v, 0, &d.text);
    if (owner < 0) return;
    const bool ip = InRange(ix) && InRange(iy);
    Put(kTextEnd, ip ? ix : x, ip ? iy : y, InRange(d.xScaleFactor) ? d.xScaleFactor : 1, flags, 0,
        owner);
    Extent().Add(x, y);
    if ((h == 3 || h == 5) && ip) Extent().Add(ix, iy);
  }
  // The spline's curve: its first point, then three vertices per cubic Bézier.
  void FinishSpline() {
    in_spline_ = false;
    if (poly_ < 0) return;
    const std::vector<SplineCurve::Point> points = spline_.Beziers();
    // A point the list would refuse leaves the whole curve out, said as such: its pieces
    // are three points each, and the extent must be the list's.
    for (const SplineCurve::Point& p : points)
      if (!InRange(p.first) || !InRange(p.second)) return Skip();
    for (std::size_t i = 0; i < points.size(); ++i) {
      Append(kVertex, poly_colour_, poly_flags_, points[i].first, points[i].second, 0, 0, 0, poly_,
             nullptr);
      if (i == 0) poly_box_->Add(points[0].first, points[0].second);
      if (i % 3 == 0 && i > 0)
        poly_box_->AddCubic(points[i - 3].first, points[i - 3].second, points[i - 2].first,
                            points[i - 2].second, points[i - 1].first, points[i - 1].second,
                            points[i].first, points[i].second);
    }
  }
  // A dimension is drawn as the anonymous block it names, as it stands; one that names none
  // draws nothing.
  void Dimension(const dxf::DimensionData& d) {
    const std::string& name = d.block;
    const std::int32_t b = name.empty() ? -1 : BlockIndex(name);
    const std::int32_t owner = Entity(kDimension, 0, 0, 1, 1, 0, b, &name);
    if (owner < 0) return;
    Put(kInsertEnd, 1, 1, 0, 0, EntityLayerIndex(), owner);
    if (Box& box = Extent(); Counts(box))
      box.Add(appended.Placed(b, Placing{0, 0, 1, 1, 0, 1, 1, 0, 0}));
  }
  // An MLINE, a MESH or a proxy's graphics: a head, then its edges; a WIPEOUT: a polygon
  // filled in the background. A proxy whose graphics give nothing drawn is not drawn.
  void Figure(const std::string& kind, const dxf::RawGroups& g) {
    if (kind == "MLINESTYLE") return mline_colours_.Style(g);
    if (kind == "WIPEOUT") {
      std::vector<std::pair<double, double>> p;
      WipeoutBoundary(g, &p);
      hatch_ = Entity(kWipeout, 1, 0, 0, 0, 0);
      if (hatch_ < 0) return;
      hatch_box_ = &Extent();
      loop_open_ = false;
      for (std::size_t i = 0; i <= p.size() && p.size() > 2; ++i)
        HatchTo(p[i % p.size()].first, p[i % p.size()].second, 0, i == 0);
      return;
    }
    const char head = kind == "MLINE" ? kMLine : kind == "MESH" ? kMesh : kProxy;
    std::vector<FigureEdge> edges;
    long elements = 0;
    if (head == kMLine) elements = MLineEdges(g, &edges);
    if (head == kMesh) MeshEntityEdges(g, &edges);
    if (head == kProxy) ProxyEdges(g.binary(), &edges);
    if (head == kProxy && edges.empty()) return NotDrawn("ACAD_PROXY_ENTITY");
    poly_ = Entity(head, 0, 0, 0, 0, 0);
    if (poly_ < 0) return;
    Box& box = Extent();
    bool whole = true;
    for (const FigureEdge& e : edges) {
      // An edge of a colour of its own (ACI; 256 by layer).
      const bool own = e.colour >= 0 && e.colour <= 256;
      const char colour = own ? char(e.colour == 256 ? 0 : e.colour) : poly_colour_;
      const unsigned char flags =
          !own ? poly_flags_ : (poly_flags_ & ~kByLayer) | (e.colour == 256 ? kByLayer : 0);
      if (Append(kEdge, colour, flags, e.x0, e.y0, e.x1, e.y1, e.bulge, poly_, nullptr) < 0) {
        Skip();
        whole = false;
        continue;
      }
      if (e.bulge != 0 && Counts(box)) box.AddBulge(e.x0, e.y0, e.x1, e.y1, e.bulge);
      box.Add(e.x0, e.y0), box.Add(e.x1, e.y1);
    }
    if (head == kMLine && whole) mline_colours_.Use(poly_, g, elements, long(edges.size()));
  }
  // A point of a hatch's boundary: a new loop, or a piece to it.
  void HatchTo(double x, double y, double bulge, bool start) {
    HatchPoint(x, y, bulge, start ? 0 : 1);
  }
  void HatchPoint(double x, double y, double bulge, int step) {
    Put(kHatchPath, x, y, bulge, step, 0, hatch_);
    if (step == 1) hatch_box_->AddBulge(hatch_x_, hatch_y_, x, y, bulge);
    if (step == 4)
      hatch_box_->AddCubic(hatch_x_, hatch_y_, c1x_, c1y_, c2x_, c2y_, x, y);
    else if (step == 2)
      c1x_ = x, c1y_ = y;
    else if (step == 3)
      c2x_ = x, c2y_ = y;
    if (step == 0 || step == 1 || step == 4) {
      hatch_box_->Add(x, y);
      hatch_x_ = x, hatch_y_ = y;
    }
    loop_open_ = true;
  }
  // The head of a POLYLINE that waited for its first vertex, with its own attributes.
  void EmitHead(double width) {
    head_.pending = false;
    std::swap(attributes, head_.attributes);
    Poly(head_.count, head_.flags, width);
    std::swap(attributes, head_.attributes);
    vertices_ = true;  // the rest of its VERTEX entities follow
  }
  void MeshVertex(double x, double y) {
    const dxf::Groups& g = *groups;
    const int index[4] = {g.integer(71), g.integer(72), g.integer(73), g.integer(74)};
    mesh_.Vertex(x, y, g.integer(70), index);
  }
  Ocs Extrusion() { return Ocs(getExtrusion()->getDirection()); }
  // The entity being read is in paper space: ENTITIES' or a *Paper_Space block's.
  bool Paperish() const { return in_block_ ? paper_block_ : attributes.isInPaperSpace(); }
  dxf::TraceData InWorld(dxf::TraceData d) {
    const Ocs ocs = Extrusion();
    for (int i = 0; i < 4; ++i) ocs.ToWorld(d.x[i], d.y[i], d.z[i], &d.x[i], &d.y[i]);
    return d;
  }
  // A composite entity: its head, then its parts, all of them or none, so that the head's
  // count of parts is the list's.
  void Composite(char kind, double x, double y, const std::vector<Part>& parts) {
    ClosePoly();
    for (const Part& p : parts) {
      bool ok = InRange(p.x) && InRange(p.y) && InRange(p.height) && InRange(p.degrees) &&
                InRange(p.width) && InRange(p.sx) && InRange(p.sy) && InRange(p.arrow);
      for (const auto& [px, py] : p.points) ok = ok && InRange(px) && InRange(py);
      if (!ok || !InRange(x) || !InRange(y)) return Skip();
    }
    paper_ = !in_block_ && attributes.isInPaperSpace();
    if (paper_) {
      ++out_.paper[KindName(kind, 0)];
      return;
    }
    if (in_block_ && block_ < 0) return;
    const unsigned char flags = (in_block_ ? kInBlock : 0) | (EntityLayer().hidden ? kHidden : 0);
    if (Append(kind, 0, flags, x, y, double(parts.size()), 0, 0, EntityLayerIndex(), nullptr) < 0)
      return;
    const int own = attributes.color;
    for (const Part& p : parts) {
      attributes.color = p.colour >= 0 ? p.colour : own;
      CompositePart(p);
    }
    ClosePoly();
    attributes.color = own;
  }
  void CompositePart(const Part& p) {
    switch (p.kind) {
      case Part::kPolyline:
        Poly(double(p.points.size()), p.closed ? kClosed : 0, 0, p.arrow);
        for (const auto& [px, py] : p.points) Vertex(px, py, 0);
        break;
      case Part::kSpline:  // through its points
        Poly(0, kSpline, 0, p.arrow);
        spline_.Start(3);
        for (const auto& [px, py] : p.points) spline_.Fit(px, py);
        in_spline_ = true;
        break;
      case Part::kMText: {
        const std::int32_t owner =
            Entity(kMText, p.x, p.y, p.height, p.degrees, p.justification, 0, &p.text);
        if (owner < 0) break;
        Put(kMTextEnd, p.width, 0, 0, 0, 0, owner);
        Extent().Add(p.x, p.y);
        break;
      }
      case Part::kText: {
        const std::int32_t owner =
            Entity(kText, p.x, p.y, p.height, p.degrees, p.justification, 0, &p.text);
        if (owner < 0) break;
        Put(kTextEnd, p.x, p.y, 1, 0, 0, owner);
        Extent().Add(p.x, p.y);
        break;
      }
      case Part::kInsert: {
        const std::int32_t b = BlockIndex(p.text);
        const std::int32_t owner = Entity(kInsert, p.x, p.y, p.sx, p.sy, p.degrees, b, &p.text);
        if (owner < 0) break;
        ++inserts_of_[b];
        Put(kInsertEnd, 1, 1, 0, 0, EntityLayerIndex(), owner);
        if (Box& box = Extent(); Counts(box))
          box.Add(appended.Placed(b, Placing{p.x, p.y, p.sx, p.sy, p.degrees, 1, 1, 0, 0}, &box));
        break;
      }
    }
  }
  static std::string Upper(std::string s) {
    for (char& c : s) c = c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
    return s;
  }
  void NotDrawn(const char* kind) { ++out_.skipped[kind]; }
  void Skip() { ++out_.left_out; }

  DISPLIST& list_;
  ReadResult& out_;
  Tables tables_;
  Box discard_;
  Box* poly_box_ = &discard_;
  Ocs poly_ocs_;
  long lw_vertex_ = -1;  // the next LWPOLYLINE vertex; -1 for a POLYLINE's
  double poly_w0_ = 0, poly_w1_ = 0;
  std::int32_t hatch_ = -1;
  Box* hatch_box_ = &discard_;
  bool loop_open_ = false;
  double hatch_x_ = 0, hatch_y_ = 0, c1x_ = 0, c1y_ = 0, c2x_ = 0, c2y_ = 0;
  SplineCurve spline_;
  bool in_spline_ = false;
  char poly_colour_ = 0;
  unsigned char poly_flags_ = 0;
  MeshEdges mesh_{[this](double x0, double y0, double x1, double y1) {
    if (poly_ < 0) return;  // a head the list refused, or one left out
    Append(kEdge, poly_colour_, poly_flags_, x0, y0, x1, y1, 0, poly_, nullptr);
    poly_box_->Add(x0, y0), poly_box_->Add(x1, y1);
  }};
  double poly_z_ = 0;
  std::set<std::int32_t> defined_;           // the blocks the drawing defines
  std::map<std::int32_t, long> inserts_of_;  // the inserts of each block
  std::int32_t block_ = 0, poly_ = 0;
  bool in_block_ = false, have_last_ = false, closed_ = false, paper_ = false;
  bool paper_block_ = false;  // the block being read is a layout's
  bool clip_poly_ = false;    // the polyline being read is paper space's
  std::string block_key_;
  bool vertices_ = false;  // a POLYLINE's VERTEX entities may follow
  const bool gather_;      // the parser's extent
  double last_x_ = 0, last_y_ = 0, last_bulge_ = 0, first_x_ = 0, first_y_ = 0;
  double last_w0_ = 0, last_w1_ = 0;  // the last vertex's widths
  WideOutline wide_;                  // the outline of a polyline with width
  std::string mtext_;
  std::map<std::string, std::string> block_records_;  // names by handle
  std::map<std::string, double> text_heights_;        // DIMTXT of dimension styles, by name
  bool decoded_ = false;                              // the texts in hand are UTF-8 already
  struct Head {
    bool pending = false;
    double count = 0;
    unsigned char flags = 0;
    double width = 0;
    dxf::Attributes attributes;
  } head_;
  MLineColours mline_colours_;
  long layer_serial_ = -1;  // the attributes' whose layer entity_layer_ is
  AttributeOwners owners_;
  bool attribute_hidden_ = false;  // the ATTRIB being read hides with its insert
  std::int32_t entity_layer_ = 0;
};

}  // namespace

ReadResult ReadDxf(dxf::Tokenizer& tokens, DISPLIST& list,
                   const std::function<void(long)>& progress, bool parser_extent,
                   std::size_t max_object) {
  ReadResult out;
  std::string failed;
  std::string problem;
  try {
    Reader reader(list, out, parser_extent);
    reader.progress = progress;
    dxf::Parser parser(tokens, reader, max_object);
    parser.Run();
    problem = parser.Problem();
    reader.ClosePoly();
    reader.CountMissingBlocks();
    reader.ColourMLines();
    reader.FinishLayouts();
    out.appended_extent = reader.appended.Finish(&out.appended_bounds);
    out.appended_entities = reader.appended.entities();
    out.appended_known = !reader.text_cut_;
  } catch (const std::exception& e) {
    failed = e.what();
  }
  out.outcome = tokens.outcome();
  out.problem = problem;
  if (!failed.empty() && !Fatal(out.outcome)) {  // the reader gave up: said as damage
    out.outcome = Outcome::kDamaged;
    out.problem =
        "reading stopped (" + failed + ")" + (out.problem.empty() ? "" : "; ") + out.problem;
  }
  out.ok = !Fatal(out.outcome);
  out.values_cut = tokens.values_cut();
  out.first_cut_line = tokens.first_cut_line();
  return out;
}

ReadResult ReadDxf(const char* data, std::size_t size, DISPLIST& list,
                   const std::function<void(long)>& progress, bool parser_extent) {
  dxf::Tokenizer tokens(data, size);
  return ReadDxf(tokens, list, progress, parser_extent);
}

namespace {

// Reads fd from where it stands, in one pass; a pipe or a socket only when it is standard
// input (a named one, like a device, is refused: opening it for reading may wait or never end).
ReadResult ReadOpen(int fd, bool standard_input, DISPLIST& list,
                    const std::function<void(long)>& progress, bool parser_extent) {
  ReadResult out;
  struct stat st;
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    out.problem = std::string("cannot open it: ") + std::strerror(errno);
  } else if (S_ISDIR(st.st_mode)) {
    out.problem = "a directory, not a drawing";
  } else if (standard_input && !S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode) &&
             !S_ISSOCK(st.st_mode)) {
    out.problem = "standard input is not a file or a pipe (a terminal or a device), not a drawing";
  } else if (!standard_input && !S_ISREG(st.st_mode)) {
    out.problem = "not a regular file (a device, a pipe or a socket), not a drawing";
  } else {
    if (!standard_input) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    dxf::Tokenizer tokens(fd);
    out = ReadDxf(tokens, list, progress, parser_extent);
  }
  return out;
}

}  // namespace

ReadResult ReadDxf(const std::string& path, DISPLIST& list,
                   const std::function<void(long)>& progress, bool parser_extent) {
  // Not blocking on open: a FIFO would wait for a writer before it could be refused.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  ReadResult out = ReadOpen(fd, false, list, progress, parser_extent);
  if (fd >= 0) ::close(fd);
  return out;
}

ReadResult ReadStandardInput(DISPLIST& list, const std::function<void(long)>& progress,
                             bool parser_extent) {
  return ReadOpen(STDIN_FILENO, true, list, progress, parser_extent);
}

}  // namespace dxfview
