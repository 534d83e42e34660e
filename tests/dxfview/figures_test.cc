// The entities read from their groups in order (MLINE, MESH, WIPEOUT, proxy graphics): what
// they are drawn as, and that crafted counts and streams stay bounded; and the entities of
// kinds not drawn, counted as skipped by kind.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "drawing.h"

namespace dxfview {
namespace {

// A proxy graphics stream as DXF groups: its byte count (92), then 310 chunks of hex.
std::string ProxyGroups(const std::string& commands, std::uint32_t count) {
  std::string data(8, '\0');
  const std::uint32_t size = std::uint32_t(8 + commands.size());
  std::memcpy(&data[0], &size, 4), std::memcpy(&data[4], &count, 4);
  data += commands;
  std::string out = "92\n" + std::to_string(data.size()) + "\n";
  static const char kHex[] = "0123456789ABCDEF";
  for (std::size_t i = 0; i < data.size(); i += 127) {
    out += "310\n";
    for (std::size_t k = i; k < data.size() && k < i + 127; ++k)
      out += kHex[(unsigned char)data[k] >> 4], out += kHex[(unsigned char)data[k] & 15];
    out += "\n";
  }
  return out;
}
std::string Command(std::uint32_t type, const std::vector<double>& reals, std::uint32_t count = 0,
                    bool with_count = false, std::int64_t size = -1) {
  std::string data;
  if (with_count) data.append(reinterpret_cast<const char*>(&count), 4);
  for (double v : reals) data.append(reinterpret_cast<const char*>(&v), 8);
  std::uint32_t n = size >= 0 ? std::uint32_t(size) : std::uint32_t(8 + data.size());
  std::string out(8, '\0');
  std::memcpy(&out[0], &n, 4), std::memcpy(&out[4], &type, 4);
  return out + data;
}
std::string Proxy(const std::string& commands, std::uint32_t count = 1) {
  return "0\nACAD_PROXY_ENTITY\n8\n0\n90\n498\n" + ProxyGroups(commands, count);
}

TEST(Figures, DrawnAsTheirEdges) {
  struct Case {
    std::string entity;
    char head;
    std::size_t edges;
    Box extent;
  } cases[] = {
      // Two elements at +2 and -2 along the miter (0, 1), then (-1, 0) at the corner.
      {"0\nMLINE\n8\n0\n40\n4\n70\n1\n71\n1\n72\n3\n73\n2\n"
       "11\n0\n21\n0\n12\n1\n22\n0\n13\n0\n23\n1\n74\n2\n41\n2\n41\n0\n75\n0\n74\n2\n41\n-2\n"
       "41\n0\n75\n0\n"
       "11\n10\n21\n0\n12\n0\n22\n1\n13\n-1\n23\n1\n74\n2\n41\n2\n41\n0\n75\n0\n74\n2\n41\n-2\n"
       "41\n0\n75\n0\n"
       "11\n10\n21\n10\n12\n0\n22\n1\n13\n-1\n23\n0\n74\n2\n41\n2\n41\n0\n75\n0\n74\n2\n41\n-2\n"
       "41\n0\n75\n0\n",
       kMLine,
       4,
       {-0, -2, 12, 10}},
      // No parameters: the STANDARD style's offsets, scaled by 2, justified at zero.
      {"0\nMLINE\n8\n0\n40\n2\n70\n1\n73\n2\n11\n0\n21\n0\n13\n0\n23\n1\n11\n10\n21\n0\n13\n0\n"
       "23\n1\n",
       kMLine,
       2,
       {0, -1, 10, 1}},
      // A square of two triangles: five edges, the shared one once.
      {"0\nMESH\n8\n0\n92\n4\n10\n0\n20\n0\n30\n0\n10\n4\n20\n0\n30\n0\n10\n4\n20\n4\n30\n0\n"
       "10\n0\n20\n4\n30\n0\n93\n8\n90\n3\n90\n0\n90\n1\n90\n2\n90\n3\n90\n0\n90\n2\n90\n3\n"
       "94\n0\n",
       kMesh,
       5,
       {0, 0, 4, 4}},
      // A circle of radius 2 at (5, 5): two half turns.
      {Proxy(Command(2, {5, 5, 0, 2, 0, 0, 1})), kProxy, 2, {3, 3, 7, 7}},
      // A quarter arc from (1, 0) counter-clockwise, and a polygon of three points.
      {Proxy(Command(4, {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1.5707963267948966}) +
                 Command(7, {2, 0, 0, 3, 0, 0, 3, 1, 0}, 3, true),
             2),
       kProxy,
       4,
       {0, 0, 3, 1}},
  };
  for (const Case& c : cases) {
    Read d(c.entity);
    ASSERT_EQ(d.Of(c.head).size(), 1u) << c.entity;
    EXPECT_EQ(d.Of(kEdge).size(), c.edges) << c.entity;
    EXPECT_NEAR(d.extent.x0, c.extent.x0, 1e-9) << c.entity;
    EXPECT_NEAR(d.extent.y0, c.extent.y0, 1e-9) << c.entity;
    EXPECT_NEAR(d.extent.x1, c.extent.x1, 1e-9) << c.entity;
    EXPECT_NEAR(d.extent.y1, c.extent.y1, 1e-9) << c.entity;
    EXPECT_EQ(d.result.extent.x1, d.extent.x1) << c.entity;  // the parser's extent is the list's
    EXPECT_NE(d.Svg().find("<path"), std::string::npos) << c.entity;
  }
}

TEST(Figures, WipeoutIsFilledInTheBackground) {
  // A unit image scaled to 10 x 5 at (2, 3): its default boundary, the whole image.
  Read d(
      "0\nLINE\n8\n0\n62\n1\n10\n0\n20\n5\n11\n20\n21\n5\n"
      "0\nWIPEOUT\n8\n0\n10\n2\n20\n3\n11\n10\n21\n0\n12\n0\n22\n5\n13\n1\n23\n1\n");
  ASSERT_EQ(d.Of(kWipeout).size(), 1u);
  EXPECT_EQ(d.Of(kHatchPath).size(), 5u);  // four corners and back
  EXPECT_NEAR(d.extent.x1, 20, 1e-9);
  EXPECT_NEAR(d.extent.y0, 3, 1e-9);
  EXPECT_NEAR(d.extent.y1, 8, 1e-9);
  const std::string svg = d.Svg();
  const std::size_t line = svg.find("#ff0000"), wipe = svg.rfind("fill:#ffffff");
  ASSERT_NE(line, std::string::npos);
  ASSERT_NE(wipe, std::string::npos);
  EXPECT_LT(line, wipe);  // drawn over the line
}

// Element colours come from the MLINE's style, found after the entities by its handle; a proxy's
// from its stream.
TEST(Figures, EdgesOfColoursOfTheirOwn) {
  const std::string mline =
      "0\nMLINE\n8\n0\n62\n6\n2\nWALL\n340\nA1\n73\n2\n11\n0\n21\n0\n13\n0\n23\n1\n11\n10\n21\n"
      "0\n13\n0\n23\n1\n";
  const std::string objects =
      "0\nENDSEC\n0\nSECTION\n2\nOBJECTS\n0\nMLINESTYLE\n5\nA1\n2\nOTHER\n62\n4\n71\n2\n49\n0."
      "5\n62\n1\n"
      "6\nBYLAYER\n49\n-0.5\n62\n256\n6\nBYLAYER\n";
  Read d(mline + objects);
  const std::vector<ENTITA> edges = d.Of(kEdge);
  ASSERT_EQ(edges.size(), 2u);
  EXPECT_EQ(edges[0].Ch3, 1);
  EXPECT_FALSE(Flags(edges[0]) & kByLayer);
  EXPECT_TRUE(Flags(edges[1]) & kByLayer);
  // A style of no such handle leaves the MLINE's own colour.
  Read none(mline);
  ASSERT_EQ(none.Of(kEdge).size(), 2u);
  EXPECT_EQ(none.Of(kEdge)[0].Ch3, 6);
  EXPECT_EQ(none.Of(kEdge)[1].Ch3, 6);

  std::string colour(8, '\0');
  const std::uint32_t size = 12, type = 14, red = 1;
  std::memcpy(&colour[0], &size, 4), std::memcpy(&colour[4], &type, 4);
  colour.append(reinterpret_cast<const char*>(&red), 4);
  Read p(Proxy(
      Command(6, {0, 0, 0, 1, 0, 0}, 2, true) + colour + Command(6, {0, 1, 0, 1, 1, 0}, 2, true),
      3));
  ASSERT_EQ(p.Of(kEdge).size(), 2u);
  EXPECT_EQ(p.Of(kEdge)[0].Ch3, 0);
  EXPECT_EQ(p.Of(kEdge)[1].Ch3, 1);
  EXPECT_NE(p.Svg().find("#ff0000"), std::string::npos);
}

// Counts and sizes of the file's own that would ask for more than it holds, or point outside
// it: read within bounds, drawing what is there.
TEST(Figures, CraftedDataIsBounded) {
  const std::string huge_points = Command(6, {0, 0, 0}, 0xffffffffu, true);
  const std::string cases[] = {
      "0\nMLINE\n8\n0\n72\n2147483647\n73\n2147483647\n11\n0\n21\n0\n13\n0\n23\n1\n74\n"
      "2147483647\n41\n1e300\n",
      "0\nMLINE\n8\n0\n11\nnan\n21\n0\n11\n1\n21\n0\n",
      "0\nMESH\n8\n0\n92\n2147483647\n10\n0\n20\n0\n93\n5\n90\n2147483647\n90\n0\n90\n-1\n",
      "0\nMESH\n8\n0\n93\n3\n90\n3\n90\n0\n90\n1\n90\n2\n",
      "0\nWIPEOUT\n8\n0\n91\n2147483647\n14\n0\n24\n0\n",
      "0\nWIPEOUT\n8\n0\n11\n1e300\n21\n1e300\n",
      Proxy(huge_points),
      Proxy(Command(2, {0, 0, 0, 1}, 0, false, 0xfffffff0)),  // a size beyond the stream
      Proxy(Command(2, {0, 0, 0, 1}, 0, false, 3)),           // a size less than its head
      Proxy(Command(4, {0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 1e300})),
      Proxy(std::string(200, '\xff')),
      "0\nACAD_PROXY_ENTITY\n8\n0\n92\n100\n310\nZZZZ\n",
  };
  for (const std::string& c : cases) {
    Read d(c);
    EXPECT_TRUE(d.result.ok) << c;
    EXPECT_LE(d.Of(kEdge).size(), 8u) << c;
    const std::string svg = d.Svg();
    EXPECT_EQ(svg.find("nan"), std::string::npos) << c;
    EXPECT_EQ(svg.find("inf"), std::string::npos) << c;
  }
}

TEST(Figures, KindsNotDrawnAreCountedAsSkipped) {
  std::string entities =
      "0\n3DSOLID\n8\n0\n70\n1\n0\nREGION\n8\n0\n0\n3DSOLID\n8\n0\n0\nBODY\n8\n0\n"
      "0\nACAD_PROXY_ENTITY\n8\n0\n90\n498\n0\nATTDEF\n8\n0\n2\nTAG\n";
  Read d(entities, "", "0\nBLOCK\n2\nB\n10\n0\n20\n0\n0\nREGION\n8\n0\n0\nENDBLK\n");
  const std::map<std::string, long> want = {
      {"3DSOLID", 2}, {"ACAD_PROXY_ENTITY", 1}, {"BODY", 1}, {"REGION", 2}};
  EXPECT_EQ(d.result.skipped, want);
  // Names made up by the thousand are kept to a few.
  std::string many;
  for (int i = 0; i < 1000; ++i) many += "0\nKIND" + std::to_string(i) + "\n8\n0\n";
  Read m(many);
  EXPECT_LE(m.result.skipped.size(), 65u);
  long total = 0;
  for (const auto& [kind, n] : m.result.skipped) total += n;
  EXPECT_EQ(total, 1000);
}

}  // namespace
}  // namespace dxfview
