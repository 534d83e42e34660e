// Entities dxfview draws as others: MULTILEADER, ACAD_TABLE, TOLERANCE (a head record, then
// its parts), and a LEADER whose path is a spline.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drawing.h"

namespace dxfview {
namespace {

// A MULTILEADER of one leader of one line from (0, 0), its last point (10, 5), a landing of 4
// along x, and an MTEXT at (15, 6).
std::string Multileader(const std::string& leader_type = "1", const std::string& extra = "") {
  return "0\nMULTILEADER\n8\n0\n62\n3\n300\nCONTEXT_DATA{\n40\n1\n10\n15\n20\n5\n41\n2.5\n140\n"
         "1.5\n290\n1\n304\nNote\n12\n15\n22\n6\n13\n1\n23\n0\n171\n1\n90\n-1056964608\n296\n0\n"
         "302\nLEADER{\n290\n1\n291\n1\n10\n10\n20\n5\n11\n1\n21\n0\n40\n4\n304\nLEADER_LINE{\n"
         "10\n0\n20\n0\n91\n0\n92\n-1023410175\n305\n}\n271\n0\n303\n}\n" +
         extra + "301\n}\n170\n" + leader_type + "\n291\n1\n";
}

TEST(Composites, MultileaderIsItsLeaderLineLandingAndText) {
  Read d(Multileader());
  ASSERT_EQ(d.Of(kMultileader).size(), 1u);
  EXPECT_EQ(double(d.Of(kMultileader)[0].Val3), 2);  // its parts: the text and the line
  const std::vector<ENTITA> text = d.Of(kMText), poly = d.Of(kPoly), v = d.Of(kVertex);
  ASSERT_EQ(text.size(), 1u);
  EXPECT_EQ(double(text[0].Val1), 15);
  EXPECT_EQ(double(text[0].Val2), 6);
  EXPECT_EQ(double(text[0].Val3), 2.5);
  EXPECT_EQ(int(text[0].Ch3), 3);  // by block: the multileader's own colour
  ASSERT_EQ(poly.size(), 1u);
  EXPECT_EQ(double(poly[0].Val3), 1.5);  // its arrowhead
  EXPECT_EQ(int(poly[0].Ch3), 1);        // the line's own colour (ACI 1)
  ASSERT_EQ(v.size(), 3u);               // its point, the last point, the landing's end
  EXPECT_EQ(double(v[1].Val1), 10);
  EXPECT_EQ(double(v[1].Val2), 5);
  EXPECT_EQ(double(v[2].Val1), 14);
  EXPECT_EQ(double(v[2].Val2), 5);
  EXPECT_EQ(d.extent.x0, 0);
  EXPECT_EQ(d.extent.x1, 15);
  EXPECT_EQ(d.extent.y1, 6);
  EXPECT_NE(d.Svg().find("Note"), std::string::npos);
}

TEST(Composites, MultileaderLeaderTypes) {
  EXPECT_EQ(Read(Multileader("0")).Of(kPoly).size(), 0u);  // invisible leaders
  const Read spline(Multileader("2"));
  ASSERT_EQ(spline.Of(kPoly).size(), 1u);
  EXPECT_TRUE(Flags(spline.Of(kPoly)[0]) & kSpline);
}

TEST(Composites, MultileaderBlockContentByItsRecordsHandle) {
  const std::string tables =
      "0\nTABLE\n2\nBLOCK_RECORD\n0\nBLOCK_RECORD\n5\n1A\n2\nBALLOON\n0\nENDTAB\n";
  const std::string blocks =
      "0\nBLOCK\n2\nBALLOON\n10\n0\n20\n0\n0\nCIRCLE\n10\n0\n20\n0\n40\n"
      "2\n0\nENDBLK\n";
  const std::string ml =
      "0\nMULTILEADER\n300\nCONTEXT_DATA{\n290\n0\n296\n1\n341\n1A\n15\n20\n25\n10\n16\n2\n26\n"
      "2\n46\n0\n301\n}\n";
  Read d(ml, tables, blocks);
  ASSERT_EQ(d.Of(kInsert).size(), 1u);
  const ENTITA insert = d.Of(kInsert)[0];
  EXPECT_EQ(double(insert.Val1), 20);
  EXPECT_EQ(double(insert.Val2), 10);
  EXPECT_EQ(double(insert.Val3), 2);
  EXPECT_EQ(d.extent.x0, 16);
  EXPECT_EQ(d.extent.x1, 24);
}

TEST(Composites, TableIsItsBlockAtItsPoint) {
  const std::string blocks =
      "0\nBLOCK\n2\n*T1\n70\n1\n10\n0\n20\n0\n0\nLINE\n10\n0\n20\n0\n11\n"
      "30\n21\n-8\n0\nENDBLK\n";
  Read d(
      "0\nACAD_TABLE\n100\nAcDbBlockReference\n2\n*T1\n10\n5\n20\n50\n100\nAcDbTable\n1\n"
      "cell\n2\nchunk\n10\n99\n20\n99\n",
      "", blocks);
  ASSERT_EQ(d.Of(kTable).size(), 1u);
  ASSERT_EQ(d.Of(kInsert).size(), 1u);
  EXPECT_EQ(double(d.Of(kInsert)[0].Val1), 5);
  EXPECT_EQ(double(d.Of(kInsert)[0].Val2), 50);
  EXPECT_EQ(d.extent.x0, 5);
  EXPECT_EQ(d.extent.x1, 35);
  EXPECT_EQ(d.extent.y0, 42);
}

TEST(Composites, ToleranceIsBoxesAndTexts) {
  const std::string tables = "0\nTABLE\n2\nDIMSTYLE\n0\nDIMSTYLE\n2\nGDT\n140\n2\n0\nENDTAB\n";
  Read d("0\nTOLERANCE\n3\nGDT\n10\n0\n20\n0\n1\n{\\Fgdt;j}%%v0.1%%vA^J{\\Fgdt;f}%%v0.2\n", tables);
  ASSERT_EQ(d.Of(kTolerance).size(), 1u);
  EXPECT_EQ(double(d.Of(kTolerance)[0].Val3), 10);  // five boxes, five texts
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < d.records.size(); ++i)
    if (d.records[i].Ch1 == kText) texts.push_back(d.texts[i]);
  EXPECT_EQ(texts, (std::vector<std::string>{"\u2295", "0.1", "A", "\u2225", "0.2"}));
  // Rows two text heights high, the first row's left middle at the insertion point.
  EXPECT_EQ(d.extent.x0, 0);
  EXPECT_EQ(d.extent.y1, 2);
  EXPECT_EQ(d.extent.y0, -6);
}

TEST(Composites, SplineLeaderIsACurveWithItsArrowhead) {
  const std::string tables = "0\nTABLE\n2\nDIMSTYLE\n0\nDIMSTYLE\n2\nA\n41\n3\n0\nENDTAB\n";
  Read d("0\nLEADER\n3\nA\n72\n1\n10\n0\n20\n0\n10\n10\n20\n10\n10\n20\n20\n0\n", tables);
  ASSERT_EQ(d.Of(kPoly).size(), 1u);
  EXPECT_TRUE(Flags(d.Of(kPoly)[0]) & kSpline);
  EXPECT_EQ(d.Of(kVertex).size(), 7u);                     // its first point and two cubics
  EXPECT_NE(d.Svg().find("<polygon"), std::string::npos);  // the arrowhead
}

// Crafted: counts and nesting that a real multileader never has.
TEST(Composites, CraftedMultileadersAreBounded) {
  std::string many;
  for (int i = 0; i < 5000; ++i)
    many += "302\nLEADER{\n304\nLEADER_LINE{\n10\n1\n20\n1\n305\n}\n303\n}\n";
  Read d(Multileader("1", many) + "0\nMULTILEADER\n305\n}\n303\n}\n301\n}\n304\nx\n");
  EXPECT_TRUE(d.result.ok);
  EXPECT_LE(d.Of(kPoly).size(), 4096u);
  ASSERT_EQ(d.Of(kMultileader).size(), 2u);
  EXPECT_EQ(double(d.Of(kMultileader)[1].Val3), 0);  // one of nothing is still one
}

}  // namespace
}  // namespace dxfview
