// libFuzzer target: dxfview's DXF reader alone (its tokenizer and parser), ASCII and binary.
// The first byte chooses: odd, the rest is read as binary DXF after its 22-byte sentinel (R13
// and later unless the bytes name an older $ACADVER); even, as it is. A handler touches every
// value it is handed, so that the sanitizers see each read; the reader must end, say why, and
// never hand over more than it read.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "reading/dxf/parser.h"
#include "reading/dxf/tokenizer.h"

namespace {

using namespace dxfview::dxf;

class Touch : public Handler {
 public:
  double sum = 0;
  std::size_t items = 0;
  void Add(double v) { sum += v, ++items; }
  void Attributes() {
    Add(double(attributes.layer.size() + attributes.linetype.size()) + attributes.color +
        attributes.width + extrusion.direction[0] + extrusion.elevation);
    Add(groups->value(40) + groups->Real(10, 0) + groups->integer(70));
  }
  void setVariableString(const std::string& k, const std::string& v, int) override {
    Add(double(k.size() + v.size()));
  }
  void setVariableDouble(const std::string&, double v, int) override { Add(v); }
  void addLayer(const LayerData& d) override { Attributes(), Add(double(d.name.size())); }
  void addLinetypeDash(double v) override { Add(v); }
  void addDimStyle(const DimStyleData& d) override { Add(d.arrow_size); }
  void addBlock(const BlockData& d) override { Add(d.bpx + double(d.name.size())); }
  void addLine(const LineData& d) override { Attributes(), Add(d.x1 + d.y2); }
  void addArc(const ArcData& d) override { Add(d.radius + d.angle2); }
  void addPolyline(const PolylineData& d) override { Attributes(), Add(d.number + d.flags); }
  void addVertex(const VertexData& d) override {
    Add(d.x + d.bulge);
    if (!widths->empty()) Add(widths->back().first);
  }
  void addFaceRecord() override { Add(groups->integer(71)); }
  void addControlPoint(const ControlPointData& d) override { Add(d.x + d.w); }
  void addKnot(const KnotData& d) override { Add(d.k); }
  void addFitPoint(const FitPointData& d) override { Add(d.y); }
  void addLeader(const LeaderData& d) override { Add(xdata_arrow + d.number); }
  void addLeaderVertex(const LeaderVertexData& d) override { Add(d.x); }
  void addText(const TextData& d) override { Add(d.height + double(d.text.size())); }
  void addMTextChunk(const std::string& c) override { Add(double(c.size())); }
  void addMText(const MTextData& d) override { Add(double(d.text.size())); }
  void addInsert(const InsertData& d) override { Add(d.sx + double(d.name.size())); }
  void addDimension(const DimensionData& d) override { Add(double(d.block.size())); }
  void addHatchEdge(const HatchEdgeData& e) override {
    for (const auto& v : e.vertices) Add(v.back());
    for (const auto& v : e.controlPoints) Add(v.front());
    for (double k : e.knots) Add(k);
    Add(e.x2 + e.radius + e.ratio);
  }
  void leftOut(const std::string& kind, long, long, std::string_view text) override {
    Add(double(kind.size() + text.size()));
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string bytes;
  if (data[0] & 1) bytes.assign("AutoCAD Binary DXF\r\n\x1a\0", 22);
  bytes.append(reinterpret_cast<const char*>(data) + 1, size - 1);
  Tokenizer tokens(bytes.data(), bytes.size());
  Touch touch;
  // A smaller bound on an object than dxfview's, so that the fuzzer's inputs stay small.
  Parser parser(tokens, touch, std::size_t(1) << 16);
  parser.Run();
  const std::string problem = parser.Problem();
  if (problem.empty() != (tokens.outcome() == dxfview::Outcome::kWhole)) std::abort();
  if (tokens.consumed() > long(bytes.size())) std::abort();
  return 0;
}
