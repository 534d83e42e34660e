// MTEXT as newer CAD programs write it: the inline codes that change how its letters look, and
// the R2018 embedded object whose groups are not the text's own.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "drawing.h"
#include "frontend/font.h"
#include "frontend/mtext_codes.h"
#include "frontend/mtext_runs.h"
#include "frontend/text.h"

using namespace dxfview;

// Caret notation and the one-letter codes: what is printed of them.
TEST(MTextCodes, PrintedLetters) {
  struct Case {
    const char* raw;
    std::vector<std::string> lines;
  } cases[] = {
      {"one^Jtwo", {"one", "two"}},
      {"a^Ib", {"a\tb"}},
      {"x^ 2", {"x^2"}},  // a caret itself
      {"col 1\\Ncol 2", {"col 1", "col 2"}},
      {"{\\fArial|b1|i0|c0|p34;A}{\\Fromans.shx;B}", {"AB"}},
      {"\\Lunder\\l \\Oover\\o \\Kstruck\\k", {"under over struck"}},
      {"{\\H2x;\\C1;\\c255;\\W2;\\Q15;styled}", {"styled"}},
  };
  for (const Case& c : cases) EXPECT_EQ(TextLines(c.raw, true), c.lines) << c.raw;
}

// Each piece of a line in the style in force, each code to the end of its group.
TEST(MTextCodes, PiecesInTheirStyles) {
  const std::vector<MTextLine> lines =
      MTextPieces("a{\\H3;b{\\H2x;c}d}e\\Pf{\\C1;g}{\\c16711680;h}{\\W0.5;\\Q20;i}\\Lj", 2);
  ASSERT_EQ(lines.size(), 2u);
  struct Want {
    const char* text;
    double height, width, oblique;
    int aci;
    long rgb;
    int strokes;
  } want[2][6] = {{{"a", 2, 1, 0, -1, -1, 0},
                   {"b", 3, 1, 0, -1, -1, 0},
                   {"c", 6, 1, 0, -1, -1, 0},
                   {"d", 3, 1, 0, -1, -1, 0},
                   {"e", 2, 1, 0, -1, -1, 0}},
                  {{"f", 2, 1, 0, -1, -1, 0},
                   {"g", 2, 1, 0, 1, -1, 0},
                   {"h", 2, 1, 0, -1, 0x0000ff, 0},  // written blue, green, red
                   {"i", 2, 0.5, 20, -1, -1, 0},
                   {"j", 2, 1, 0, -1, -1, kUnderline}}};
  for (std::size_t l = 0; l < 2; ++l) {
    std::size_t n = 0;
    while (n < 6 && want[l][n].text) ++n;
    ASSERT_EQ(lines[l].pieces.size(), n) << l;
    for (std::size_t i = 0; i < n; ++i) {
      const MTextPiece& p = lines[l].pieces[i];
      const Want& w = want[l][i];
      EXPECT_EQ(p.text, w.text);
      EXPECT_EQ(p.style.height, w.height) << w.text;
      EXPECT_EQ(p.style.width, w.width) << w.text;
      EXPECT_EQ(p.style.oblique, w.oblique) << w.text;
      EXPECT_EQ(p.style.aci, w.aci) << w.text;
      EXPECT_EQ(p.style.rgb, w.rgb) << w.text;
      EXPECT_EQ(p.style.strokes, w.strokes) << w.text;
    }
  }
}

TEST(MTextCodes, StackedFractions) {
  struct Case {
    const char* raw;
    const char *above, *below;
    char kind;
  } cases[] = {
      {"\\S1/2;", "1", "2", '/'},
      {"\\S3#4;", "3", "4", '#'},
      {"\\S+0.1^-0.2;", "+0.1", "-0.2", '^'},
      {"\\S1\\/2#3;", "1\\/2", "3", '#'},  // an escaped divider is no divider
  };
  for (const Case& c : cases) {
    const std::vector<MTextLine> lines = MTextPieces(c.raw, 1);
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_EQ(lines[0].pieces.size(), 1u) << c.raw;
    const MTextPiece& p = lines[0].pieces[0];
    EXPECT_EQ(p.stack, c.kind) << c.raw;
    EXPECT_EQ(p.below, c.below) << c.raw;
    EXPECT_TRUE(Styled(c.raw)) << c.raw;
  }
  EXPECT_FALSE(Styled("plain {\\fArial;text}\\Pwith \\A1;codes that change nothing seen"));
}

// Crafted arguments stay within what a picture can draw.
TEST(MTextCodes, CraftedArgumentsBounded) {
  const std::vector<MTextLine> lines =
      MTextPieces("\\H1e300;\\H1e300x;a\\H-0;b\\W1e9;\\Q90;c\\Cx;\\C999;\\Hnan;\\Hinf;d", 1);
  ASSERT_EQ(lines.size(), 1u);
  for (const MTextPiece& p : lines[0].pieces) {
    EXPECT_LE(p.style.height, 1000) << p.text;
    EXPECT_LE(p.style.width, 100) << p.text;
    EXPECT_LE(p.style.oblique, 80) << p.text;
    EXPECT_EQ(p.style.aci, -1) << p.text;
  }
}

// An R2018 MTEXT with columns ends with an embedded object repeating 10, 11, 40 and 41 with
// other meanings: the text keeps its own point and height.
TEST(MTextCodes, EmbeddedObjectIsNotTheTexts) {
  Read d(
      "0\nMTEXT\n8\n0\n100\nAcDbMText\n10\n10\n20\n40\n40\n5\n41\n60\n71\n1\n1\nLabel\n"
      "101\nEmbedded Object\n70\n1\n10\n1\n20\n0\n11\n10\n21\n40\n40\n60\n41\n30\n46\n30\n"
      "0\nLINE\n8\n0\n10\n0\n20\n0\n11\n1\n21\n1\n");
  ASSERT_EQ(d.Of(kMText).size(), 1u);
  const ENTITA m = d.Of(kMText)[0];
  EXPECT_EQ(double(m.Val1), 10);  // packed: by value
  EXPECT_EQ(double(m.Val2), 40);
  EXPECT_EQ(double(m.Val3), 5);
  EXPECT_NEAR(double(m.Val4), 0, 1e-9);  // 10 of the object is no direction of the text's
  EXPECT_EQ(double(d.Of(kMTextEnd)[0].Val1), 60);
  ASSERT_EQ(d.Of(kLine).size(), 1u);  // the next entity reads whole
  EXPECT_EQ(double(d.Of(kLine)[0].Val3), 1);
}

// A line of several styles is drawn in runs of their own: colours, a wide and a leaning run,
// a stack's line.
TEST(MTextCodes, DrawnInRuns) {
  Read d(
      "0\nMTEXT\n8\n0\n62\n3\n10\n0\n20\n0\n40\n5\n1\n"
      "a{\\C1;red}{\\c16711680;blue}{\\W2;wide}{\\Q30;lean}\\S1/2;\n");
  const std::string svg = d.Svg();
  EXPECT_NE(svg.find("style=\"fill:#00ff00\">a</text>"), std::string::npos) << svg;
  EXPECT_NE(svg.find("style=\"fill:#ff0000\">red</text>"), std::string::npos) << svg;
  EXPECT_NE(svg.find("style=\"fill:#0000ff\">blue</text>"), std::string::npos) << svg;
  EXPECT_NE(svg.find("scale(2 -1)"), std::string::npos) << svg;
  EXPECT_NE(svg.find("skewX(-30)"), std::string::npos) << svg;
  EXPECT_NE(svg.find(">1</text>"), std::string::npos) << svg;
  EXPECT_NE(svg.find(">2</text>"), std::string::npos) << svg;
  EXPECT_EQ(svg.find("\\S"), std::string::npos) << svg;
  EXPECT_NE(svg.find("<line"), std::string::npos) << svg;  // the fraction's line
}

// Runs of several styles wrap between words at the reference width, whatever the styles the
// words are made of, and a line's runs together take its attachment.
TEST(MTextCodes, RunsWrapAndAlign) {
  for (int attachment : {1, 2, 3}) {
    Read d("0\nMTEXT\n8\n0\n10\n0\n20\n0\n40\n2\n41\n12\n71\n" + std::to_string(attachment) +
           "\n1\n{\\C1;red}green blue{\\H2x;BIG} end\n");
    ASSERT_EQ(d.Of(kMText).size(), 1u);
    const ENTITA e = d.Of(kMText)[0], end = d.Of(kMTextEnd)[0];
    const StyledMText m = LayOutStyled(e, d.texts[0].c_str(), &end);
    std::vector<std::string> firsts;  // the first run of each line, by baseline
    double baseline = NAN, right = -INFINITY;
    for (const MTextRun& r : m.runs) {
      if (r.run.first != baseline) firsts.push_back(r.text), baseline = r.run.first;
      if (firsts.size() == 1)
        right = r.run.sx * r.run.x0 + LineWidth(r.text) * r.run.size * r.run.sx;
    }
    EXPECT_EQ(firsts, (std::vector<std::string>{"red", "blue", "end"})) << attachment;
    const double left = m.runs[0].run.sx * m.runs[0].run.x0;
    const double width = right - left;
    EXPECT_NEAR(left, attachment == 1 ? 0 : attachment == 2 ? -width / 2 : -width, 1e-9);
    EXPECT_EQ(m.runs[0].style.aci, 1);
  }
}

// An ATTRIB of several lines (R2018) carries its MTEXT as an embedded object the same way.
TEST(MTextCodes, EmbeddedObjectOfAnAttribIsNotItsOwn) {
  Read d(
      "0\nINSERT\n8\n0\n66\n1\n2\nB\n10\n0\n20\n0\n"
      "0\nATTRIB\n8\n0\n10\n7\n20\n8\n40\n2\n1\nVALUE\n2\nTAG\n70\n0\n"
      "101\nEmbedded Object\n10\n100\n20\n100\n40\n50\n1\nOTHER\n0\nSEQEND\n8\n0\n",
      "", "0\nBLOCK\n8\n0\n2\nB\n70\n2\n10\n0\n20\n0\n0\nENDBLK\n8\n0\n");
  ASSERT_EQ(d.Of(kText).size(), 1u);
  const ENTITA t = d.Of(kText)[0];
  EXPECT_EQ(double(t.Val1), 7);
  EXPECT_EQ(double(t.Val2), 8);
  EXPECT_EQ(double(t.Val3), 2);
  for (std::size_t i = 0; i < d.records.size(); ++i)
    if (d.records[i].Ch1 == kText) EXPECT_EQ(d.texts[i], "VALUE");
}
