// dxfview: the mapping of drawings to records, the walks over the list, and the SVG text.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "frontend/colours.h"
#include "frontend/text.h"
#include "frontend/walks.h"
#include "output/svg.h"
#include "reading/reader.h"
#include "reading/sample.h"
#include "records.h"

using namespace dxfview;

namespace {

// A file name of this test process's own: CTest runs the tests of this file side by side.
std::string Scratch(const char* name) {
  const char* tmp = std::getenv("TMPDIR");
  return std::string(tmp && *tmp ? tmp : "/tmp") + "/" + std::to_string(getpid()) + "-" + name;
}

std::vector<ENTITA> All(DISPLIST& list, std::vector<std::string>* texts = nullptr) {
  std::vector<ENTITA> out;
  for (ENTITA* e = list.First(); e != nullptr; e = list.Next()) {
    out.push_back(*e);
    if (texts != nullptr)
      texts->push_back(e->Ch1 == kText || e->Ch1 == kMText || e->Ch1 == kInsert || e->Ch1 == kBlock
                           ? list.GetEntText(e)
                           : "");
  }
  return out;
}

// A small drawing that uses every kind of record, written as DXF group codes.
const char kDrawing[] =
    "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n0\nLAYER\n2\nWALLS\n70\n0\n62\n1\n0\nENDTAB\n"
    "0\nENDSEC\n0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n8\n0\n2\nBOX\n70\n0\n10\n1\n20\n1\n"
    "0\nLINE\n8\n0\n10\n0\n20\n0\n11\n2\n21\n2\n0\nENDBLK\n8\n0\n0\nENDSEC\n"
    "0\nSECTION\n2\nENTITIES\n"
    "0\nLINE\n8\nWALLS\n10\n1\n20\n2\n11\n3\n21\n4\n"
    "0\nARC\n8\n0\n62\n5\n10\n0\n20\n0\n40\n2\n50\n0\n51\n90\n"
    "0\nLWPOLYLINE\n8\nWALLS\n90\n3\n70\n1\n10\n0\n20\n0\n10\n4\n20\n0\n42\n1\n10\n4\n20\n4\n"
    "0\nTEXT\n8\n0\n10\n5\n20\n6\n40\n0.5\n50\n30\n1\nDoor %%c 80\n"
    "0\nMTEXT\n8\n0\n10\n-1\n20\n-2\n40\n0.25\n71\n1\n3\nfirst chunk \n1\n\\Psecond\n"
    "0\nINSERT\n8\nWALLS\n2\nBOX\n10\n10\n20\n10\n41\n2\n42\n2\n50\n0\n"
    "0\nHATCH\n8\n0\n2\nSOLID\n70\n1\n71\n0\n91\n0\n"
    "0\nENDSEC\n0\nEOF\n";

class Drawing : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = Scratch("dxfview-test.dxf");
    std::ofstream(path_) << kDrawing;
    read_ = ReadDxf(path_, list_);
  }
  void TearDown() override { std::remove(path_.c_str()); }
  std::string path_;
  DISPLIST list_;
  ReadResult read_;
};

}  // namespace

TEST_F(Drawing, EveryEntityBecomesRecordsInFileOrder) {
  ASSERT_TRUE(read_.ok);
  EXPECT_EQ(read_.list_error, DL_OK);
  std::vector<std::string> texts;
  std::vector<ENTITA> r = All(list_, &texts);
  std::string kinds;
  for (const ENTITA& e : r) kinds += e.Ch1;
  EXPECT_EQ(kinds, "BLLAPVVVTtMnIiH");
  // The block's line, then LINE ARC LWPOLYLINE TEXT MTEXT INSERT HATCH (of no loops).
  EXPECT_EQ(read_.entities, 8);
  EXPECT_TRUE(read_.skipped.empty());

  EXPECT_EQ(texts[0], "BOX");  // block head: name and base point
  EXPECT_EQ(double(r[0].Val1), 1.0);
  EXPECT_TRUE(Flags(r[1]) & kInBlock);  // the block's line, on layer 0
  EXPECT_EQ(r[1].IVal, 0);

  const ENTITA& line = r[2];
  EXPECT_EQ(double(line.Val3), 3.0);
  EXPECT_EQ(line.IVal, 1);  // layer WALLS, the first after 0
  EXPECT_TRUE(Flags(line) & kByLayer);
  EXPECT_EQ(read_.layers[1].name, "WALLS");
  EXPECT_EQ(read_.layers[1].colour, 1);

  const ENTITA& arc = r[3];
  EXPECT_EQ(arc.Ch3, 5);  // its own colour
  EXPECT_FALSE(Flags(arc) & kByLayer);
  EXPECT_EQ(double(arc.Val5), 90.0);

  EXPECT_TRUE(Flags(r[4]) & kClosed);
  EXPECT_EQ(double(r[6].Val3), 1.0);  // the bulge of the second vertex
  EXPECT_EQ(r[6].IVal, 4);            // vertices name their polyline's record

  EXPECT_EQ(texts[8], "Door %%c 80");  // the text as the drawing has it
  EXPECT_NEAR(double(r[8].Val4), 30.0, 1e-9);
  EXPECT_EQ(double(r[9].Val3), 1.0);              // its width factor
  EXPECT_EQ(texts[10], "first chunk \\Psecond");  // MTEXT chunks joined
  EXPECT_EQ(texts[12], "BOX");
  EXPECT_EQ(r[12].IVal, r[0].IVal);
  EXPECT_EQ(double(r[13].Val1), 1.0);  // one column and row: not a MINSERT
  EXPECT_EQ(double(r[13].Val5), 1.0);  // the insert's layer, WALLS
  EXPECT_EQ(r[13].IVal, 12);
}

TEST_F(Drawing, ExtentFromTheListEqualsTheParsers) {
  Counts c;
  Box b = Extent(list_, &c, nullptr);
  EXPECT_EQ(c.entities, read_.entities);
  EXPECT_EQ(b.x0, read_.extent.x0);
  EXPECT_EQ(b.y0, read_.extent.y0);
  EXPECT_EQ(b.x1, read_.extent.x1);
  EXPECT_EQ(b.y1, read_.extent.y1);
  // The insert: the block's line (0,0)-(2,2) from base (1,1), scaled 2 at (10,10).
  EXPECT_EQ(b.x1, 12.0);
  EXPECT_EQ(b.y1, 12.0);
  EXPECT_EQ(b.x0, -1.0);  // the MTEXT anchor
  EXPECT_EQ(b.y0, -2.0);
}

TEST_F(Drawing, SelectionMarksInPlaceAndCopiesCarryTheirTexts) {
  Box window;
  window.Add(4.5, 5.5), window.Add(5.5, 6.5);  // only the TEXT's anchor
  Counts s = Select(list_, window, nullptr);
  EXPECT_EQ(s.selected, 1);
  Counts c = CopySelected(list_, 100, 0, nullptr);
  EXPECT_EQ(c.copies, 1);
  std::vector<std::string> texts;
  std::vector<ENTITA> r = All(list_, &texts);
  ASSERT_EQ(r.size(), 17u);  // the TEXT and its continuation copied
  EXPECT_TRUE(Flags(r[8]) & kSelected);
  EXPECT_TRUE(Flags(r[15]) & kCopy);
  EXPECT_FALSE(Flags(r[15]) & kSelected);
  EXPECT_EQ(double(r[15].Val1), 105.0);
  EXPECT_EQ(texts[15], texts[8]);
  EXPECT_EQ(r[16].Ch1, kTextEnd);
  EXPECT_EQ(r[16].IVal, 15);
}

// Read from memory: no file of it is made where another could have planted one.
TEST(Sample, BuiltInDrawingRendersToWellFormedSvg) {
  const std::string svg = Scratch("dxfview-test.svg");
  const std::string text = SampleDrawing();
  DISPLIST list;
  ReadResult read = ReadDxf(text.data(), text.size(), list);
  ASSERT_TRUE(read.ok);
  EXPECT_EQ(read.outcome, Outcome::kWhole);
  Counts c;
  Box b = Extent(list, &c, nullptr);
  FILE* f = std::fopen(svg.c_str(), "w");
  Counts drawn = Render(list, read.layers, b, f, nullptr);
  std::fclose(f);
  EXPECT_EQ(drawn.entities, read.entities);
  std::ifstream in(svg);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(svg.c_str());
  EXPECT_NE(all.find("<use href=\"#b0\""), std::string::npos);
  EXPECT_NE(all.find(">Living room</text>"), std::string::npos);
  EXPECT_NE(all.find("</svg>"), std::string::npos);
}

TEST(Svg, TextsBecomeXmlSafeUtf8) {
  struct Case {
    const char* raw;
    bool mtext;
    std::vector<std::string> lines;
  } cases[] = {
      {"45%%d", false, {"45\xc2\xb0"}},
      {"%%c20 %%p0.1",
       false,
       {"\xe2\x8c\x80"
        "20 \xc2\xb1"
        "0.1"}},
      {"a<b & \"c\"", false, {"a&lt;b &amp; &quot;c&quot;"}},
      {"\\U+00e9t\xe9", false, {"\xc3\xa9t\xc3\xa9"}},  // an escape, then Latin-1
      {"one\\Ptwo", true, {"one", "two"}},
      {"{\\fArial|b1;bold} \\H2x;big", true, {"bold big"}},
      {"1\\S1^2;", true, {"11/2"}},
      {"one\\Ptwo", false, {"one\\Ptwo"}},  // TEXT has no line breaks
      // What XML refuses: an escaped surrogate, an encoded one, an overlong form.
      {"a\\U+d800b\xed\xa0\x80\xc0\xaf", false, {"ab\xc3\xad\xc2\xa0\xc2\x80\xc3\x80\xc2\xaf"}},
      // A sign is not a hex digit: strtoul would negate the number, beyond UTF-8.
      {"A\\U+-001B", false, {"AB"}},
      {"A\\U+ 041B", false, {"AB"}},
  };
  for (const Case& c : cases) EXPECT_EQ(TextLines(c.raw, c.mtext), c.lines) << c.raw;
}

TEST(Svg, AutocadColours) {
  EXPECT_EQ(AciColour(1), "#ff0000");
  EXPECT_EQ(AciColour(5), "#0000ff");
  EXPECT_EQ(AciColour(7), "#000000");  // white on screen, black on paper
  EXPECT_EQ(AciColour(10), "#ff0000");
  EXPECT_EQ(AciColour(255), "#ffffff");
}

TEST(Geometry, BulgesAndArcExtents) {
  double cx, cy, r, a0, a1;
  ASSERT_TRUE(BulgeArc(0, 0, 2, 0, 1, &cx, &cy, &r, &a0, &a1));  // half circle, counter-clockwise
  EXPECT_NEAR(cx, 1, 1e-12);
  EXPECT_NEAR(cy, 0, 1e-12);
  EXPECT_NEAR(r, 1, 1e-12);
  Box b;
  b.AddBulge(0, 0, 2, 0, 1);
  EXPECT_NEAR(b.y0, -1, 1e-12);  // it passes below the chord
  EXPECT_NEAR(b.y1, 0, 1e-12);
  // A bulge too small for its radius is a straight segment; so is one that is not a number.
  EXPECT_FALSE(BulgeArc(0, 0, 2, 0, 1e-320, &cx, &cy, &r, &a0, &a1));
  EXPECT_FALSE(BulgeArc(0, 0, 2, 0, NAN, &cx, &cy, &r, &a0, &a1));
  Box q;
  q.AddArc(0, 0, 1, 350, 10);  // through angle 0
  EXPECT_NEAR(q.x1, 1, 1e-12);
  EXPECT_NEAR(q.y0, -std::sin(10 * 3.14159265358979 / 180), 1e-12);
}

// The extent, bounds and entities gathered while the records were appended are what the
// extent walk finds in the list, for every fixture drawing (texts, blocks, polylines with
// bulges, splines, hatches, leaders, paper space, hidden layers).
TEST(Extent, AsAppendedIsWhatTheWalkFinds) {
  int drawings = 0;
  for (const auto& f : std::filesystem::directory_iterator(DXFVIEW_FIXTURES)) {
    if (f.path().extension() != ".dxf") continue;
    DISPLIST list;
    const ReadResult read = ReadDxf(f.path().string(), list);
    ASSERT_TRUE(read.appended_known) << f.path();
    Counts walked;
    Box bounds;
    const Box extent = Extent(list, &walked, nullptr, &bounds);
    const auto same = [](const Box& a, const Box& b) {
      return std::memcmp(&a, &b, sizeof a) == 0;  // bit for bit
    };
    EXPECT_TRUE(same(read.appended_extent, extent)) << f.path();
    EXPECT_TRUE(same(read.appended_bounds, bounds)) << f.path();
    EXPECT_EQ(read.appended_entities, walked.entities) << f.path();
    EXPECT_EQ(read.records, walked.records) << f.path();
    // Without the parser's own extent, which only a check needs: the same records and extents.
    DISPLIST lean_list;
    const ReadResult lean = ReadDxf(f.path().string(), lean_list, nullptr, false);
    EXPECT_TRUE(lean.extent.empty()) << f.path();
    EXPECT_TRUE(same(lean.appended_extent, extent)) << f.path();
    EXPECT_TRUE(same(lean.appended_bounds, bounds)) << f.path();
    ENTITA* a = list.First();
    ENTITA* b = lean_list.First();
    long differ = 0, n = 0;
    for (; a != nullptr && b != nullptr; a = list.Next(), b = lean_list.Next(), ++n)
      differ += std::memcmp(a, b, sizeof *a) != 0;
    EXPECT_TRUE(a == nullptr && b == nullptr && differ == 0 && n == read.records) << f.path();
    ++drawings;
  }
  EXPECT_GT(drawings, 30);
}
