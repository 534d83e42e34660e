/*
 * Turns the calls that dxflib makes while parsing into records of a display list, each with five
 * numbers, a link and perhaps a text. An entity with more to say than one record holds becomes a
 * head record, followed by others that link back to its number. Between a block's start and its
 * end, records are marked as the block's and extend that block's box instead of model space's; an
 * insert then adds the box, transformed, to wherever it stands. Layers and blocks are numbered as
 * their names first appear. State passes from call to call, so the result depends on file order.
 */
#include "reader.h"

#include <dl_creationadapter.h>
#include <dl_dxf.h>

#include <cmath>
#include <memory>

namespace dxfview {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Holds references to the list and the result, so both must outlive it. dxflib sets the inherited
// attributes before it makes a call, and Put takes layer and colour from there.
class Reader : public DL_CreationAdapter {
 public:
  // Layer "0" is entered before parsing starts, so it has number 0 even in a file without a table
  // entry for it.
  Reader(DISPLIST& list, ReadResult& out) : list_(list), out_(out) { LayerIndex("0"); }

  void addLayer(const DL_LayerData& d) override {
    // DXF negates the colour of a layer that is off: -3 is stored as 3.
    LayerIndex(d.name, std::abs(attributes.getColor()));
  }
  void addBlock(const DL_BlockData& d) override {
    block_ = BlockIndex(d.name);
    in_block_ = true;
    // A name defined a second time keeps its number but starts again with an empty box.
    boxes_[block_] = Box();
    base_[block_] = {d.bpx, d.bpy};
    ++out_.blocks;
    // Put rather than Entity: a block's head counts as a record, not as an entity. in_block_ is
    // already set, so the head carries kInBlock too.
    Put(kBlock, d.bpx, d.bpy, 0, 0, 0, block_, d.name, true);
  }
  void endBlock() override { in_block_ = false; }

  void addLine(const DL_LineData& d) override {
    Entity(kLine, d.x1, d.y1, d.x2, d.y2, 0);
    Extent().Add(d.x1, d.y1);
    Extent().Add(d.x2, d.y2);
  }
  void addArc(const DL_ArcData& d) override {
    Entity(kArc, d.cx, d.cy, d.radius, d.angle1, d.angle2);
    Extent().AddArc(d.cx, d.cy, d.radius, d.angle1, d.angle2);
  }
  void addCircle(const DL_CircleData& d) override {
    Entity(kCircle, d.cx, d.cy, d.radius, 0, 0);
    Extent().AddCircle(d.cx, d.cy, d.radius);
  }
  void addEllipse(const DL_EllipseData& d) override {
    const std::int32_t owner = Entity(kEllipse, d.cx, d.cy, d.mx, d.my, d.ratio);
    // Centre, major axis and ratio fill the five numbers of the head, so the two parameters go in
    // a second record linked to it.
    Put(kEllipseEnd, d.angle1, d.angle2, 0, 0, 0, owner);
    Extent().AddEllipse(d.cx, d.cy, d.mx, d.my, d.ratio, d.angle1, d.angle2);
  }
  void addPoint(const DL_PointData& d) override {
    Entity(kPoint, d.x, d.y, 0, 0, 0);
    Extent().Add(d.x, d.y);
  }
  void addSolid(const DL_SolidData& d) override { Corners(d); }
  void addTrace(const DL_TraceData& d) override { Corners(d); }
  void add3dFace(const DL_3dFaceData& d) override { Corners(d); }

  // Polylines (LWPOLYLINE, POLYLINE), splines (as their control polygon) and leaders: a head
  // record, then one record per vertex.
  void addPolyline(const DL_PolylineData& d) override {
    Poly(double(d.number), (d.flags & 1) ? kClosed : 0);
  }
  void addVertex(const DL_VertexData& d) override { Vertex(d.x, d.y, d.bulge); }
  void addSpline(const DL_SplineData& d) override {
    Poly(double(d.nControl), (d.flags & 1) ? kClosed | kSpline : kSpline);
  }
  void addControlPoint(const DL_ControlPointData& d) override { Vertex(d.x, d.y, 0); }
  // The head's count is 0 here although vertices follow; they are tied to it by their link.
  void addLeader(const DL_LeaderData&) override { Poly(0, 0); }
  void addLeaderVertex(const DL_LeaderVertexData& d) override { Vertex(d.x, d.y, 0); }

  void addText(const DL_TextData& d) override { Text(d); }
  void addAttribute(const DL_AttributeData& d) override { Text(d); }
  void addMTextChunk(const std::string& text) override { mtext_ += text; }
  void addMText(const DL_MTextData& d) override {
    // The chunks came before this call and d.text is the last piece. mtext_ is then emptied so
    // that the next MTEXT does not begin with this one's text.
    const std::string text = mtext_ + d.text;
    mtext_.clear();
    Entity(kMText, d.ipx, d.ipy, d.height, d.angle * 180 / kPi, d.attachmentPoint, 0, &text);
    Extent().Add(d.ipx, d.ipy);
  }
  void addInsert(const DL_InsertData& d) override {
    // Gives a number even to a block not defined yet, so the link holds when the definition comes
    // later.
    const std::int32_t b = BlockIndex(d.name);
    Entity(kInsert, d.ipx, d.ipy, d.sx, d.sy, d.angle, b, &d.name);
    // Only blocks whose definition has begun have a box; an insert of another adds nothing to the
    // extent.
    auto it = boxes_.find(b);
    if (it != boxes_.end())
      Extent().Add(
          it->second.Inserted(base_[b].first, base_[b].second, d.ipx, d.ipy, d.sx, d.sy, d.angle));
  }

  void addXLine(const DL_XLineData&) override { Skip("XLINE"); }
  void addRay(const DL_RayData&) override { Skip("RAY"); }
  void addHatch(const DL_HatchData&) override { Skip("HATCH"); }
  void addImage(const DL_ImageData&) override { Skip("IMAGE"); }
  void addDimAlign(const DL_DimensionData&, const DL_DimAlignedData&) override {
    Skip("DIMENSION");
  }
  void addDimLinear(const DL_DimensionData&, const DL_DimLinearData&) override {
    Skip("DIMENSION");
  }
  void addDimRadial(const DL_DimensionData&, const DL_DimRadialData&) override {
    Skip("DIMENSION");
  }
  void addDimDiametric(const DL_DimensionData&, const DL_DimDiametricData&) override {
    Skip("DIMENSION");
  }
  void addDimAngular(const DL_DimensionData&, const DL_DimAngular2LData&) override {
    Skip("DIMENSION");
  }
  void addDimAngular3P(const DL_DimensionData&, const DL_DimAngular3PData&) override {
    Skip("DIMENSION");
  }
  void addDimOrdinate(const DL_DimensionData&, const DL_DimOrdinateData&) override {
    Skip("DIMENSION");
  }

 private:
  // The box that the current entity extends: model space, or the block being defined.
  Box& Extent() { return in_block_ ? boxes_[block_] : out_.extent; }

  // Number of a layer, entered on first sight. An entity can name a layer before addLayer does; it
  // then has colour 7 until a call with another colour replaces it. The default 7 leaves a known
  // layer's colour alone, so lookups by entities never reset it.
  std::int32_t LayerIndex(const std::string& name, int colour = 7) {
    auto it = layer_.find(name);
    if (it != layer_.end()) {
      if (colour != 7) out_.layers[std::size_t(it->second)].colour = colour;
      return it->second;
    }
    auto i = std::int32_t(out_.layers.size());
    out_.layers.push_back({name, colour});
    layer_[name] = i;
    return i;
  }
  std::int32_t BlockIndex(const std::string& name) {
    // The size is taken before the insertion, so the third new name gets 2. For a known name
    // emplace changes nothing and returns the existing entry.
    auto it = block_index_.emplace(name, std::int32_t(block_index_.size()));
    return it.first->second;
  }

  // Appends one record with the current entity's layer, colour and flags; returns its number.
  std::int32_t Put(char kind, double v1, double v2, double v3, double v4, double v5,
                   std::int32_t link, const std::string& text = std::string(),
                   bool with_text = false, unsigned char extra = 0) {
    int colour = attributes.getColor();
    unsigned char flags = extra | (in_block_ ? kInBlock : 0);
    // Colour 256, or a negative one, becomes the flag kByLayer with colour 0, as 256 does not fit
    // the single byte of the record.
    if (colour == 256 || colour < 0) flags |= kByLayer, colour = 0;
    // Layer numbers from 255 up are all stored as 255, the most that one byte holds.
    const std::int32_t layer = LayerIndex(attributes.getLayer());
    // Add takes a pointer to characters that are not const, hence a copy of the text.
    std::string t = text;
    // Cleared first, so that the error read below belongs to this Add and not to an earlier one.
    list_.ClearErr();
    list_.Add(kind, char(layer < 255 ? layer : 255), char(colour), char(flags), v1, v2, v3, v4, v5,
              link, with_text ? &t[0] : nullptr);
    const int err = list_.GetErr();
    // A cut text still counts as a record and gets a number. After any other error the record is
    // not counted and -1 is returned; the first such error is kept and reading goes on.
    if (err != DL_OK && err != DL_ERR_TEXTCUT) {
      if (out_.list_error == DL_OK) out_.list_error = err;
      return -1;
    }
    if (err == DL_ERR_TEXTCUT) ++cut_;
    return std::int32_t(out_.records++);
  }
  // Counts an entity and puts its head record. Inside a block the link is that block's number,
  // except for an insert, whose link is the block it draws; kInBlock still marks it as part of a
  // definition.
  std::int32_t Entity(char kind, double v1, double v2, double v3, double v4, double v5,
                      std::int32_t link = 0, const std::string* text = nullptr,
                      unsigned char extra = 0) {
    ++out_.entities;
    if (text != nullptr) out_.text_bytes += long(text->size());
    return Put(kind, v1, v2, v3, v4, v5, in_block_ && kind != kInsert ? block_ : link,
               text ? *text : std::string(), text != nullptr, extra);
  }
  void Poly(double count, unsigned char flags) {
    poly_ = Entity(kPoly, count, 0, 0, 0, 0, 0, nullptr, flags);
    // Without this, the first vertex would be joined to the last one of the polyline before.
    have_last_ = false;
  }
  // A vertex's bulge bends the segment that leaves it, so it is kept until the next vertex gives
  // the segment's end.
  void Vertex(double x, double y, double bulge) {
    Put(kVertex, x, y, bulge, 0, 0, poly_);
    // The extent follows each segment's bulge from the vertex before.
    if (have_last_) Extent().AddBulge(last_x_, last_y_, x, y, last_bulge_);
    Extent().Add(x, y);
    last_x_ = x, last_y_ = y, last_bulge_ = bulge, have_last_ = true;
  }
  // Four corners are eight numbers: the head takes the first two corners, the linked kSolidEnd the
  // others.
  void Corners(const DL_TraceData& d) {
    const std::int32_t owner = Entity(kSolid, d.x[0], d.y[0], d.x[1], d.y[1], 0);
    Put(kSolidEnd, d.x[2], d.y[2], d.x[3], d.y[3], 0, owner);
    for (int i = 0; i < 4; ++i) Extent().Add(d.x[i], d.y[i]);
  }
  void Text(const DL_TextData& d) {
    // Justified texts hang on their alignment point.
    const bool aligned = d.hJustification != 0 || d.vJustification != 0;
    const double x = aligned ? d.apx : d.ipx, y = aligned ? d.apy : d.ipy;
    // The angle comes in radians and is stored in degrees. Both justifications share one number:
    // horizontal 1 and vertical 2 give 1 + 8 * 2 = 17.
    Entity(kText, x, y, d.height, d.angle * 180 / kPi, d.hJustification + 8 * d.vJustification, 0,
           &d.text);
    Extent().Add(x, y);
  }
  void Skip(const char* kind) { ++out_.skipped[kind]; }

 public:
  long cut_ = 0;

 private:
  DISPLIST& list_;
  ReadResult& out_;
  std::map<std::string, std::int32_t> layer_, block_index_;
  std::map<std::int32_t, Box> boxes_;
  std::map<std::int32_t, std::pair<double, double>> base_;
  std::int32_t block_ = 0, poly_ = 0;
  bool in_block_ = false, have_last_ = false;
  double last_x_ = 0, last_y_ = 0, last_bulge_ = 0;
  std::string mtext_;
};

}  // namespace

// The reader fills out while in() runs. ok is the parser's own result; a failure of the list shows
// in list_error instead, so a caller has to look at both.
ReadResult ReadDxf(const std::string& path, DISPLIST& list) {
  ReadResult out;
  Reader reader(list, out);
  auto dxf = std::make_unique<DL_Dxf>();
  out.ok = dxf->in(path, &reader);
  return out;
}

}  // namespace dxfview
