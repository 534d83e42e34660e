// dxfview draws texts as a CAD user sees them: angle, justification, mirroring, size, width
// factor, code page, wrapping, and a picture that holds them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "drawing.h"
#include "frontend/font.h"

using namespace dxfview;

namespace {

// The transform of the first <text> of an SVG.
std::string TextTransform(const std::string& svg) {
  const std::size_t at = svg.find("<text transform=\"");
  if (at == std::string::npos) return "";
  const std::size_t from = at + 17;
  return svg.substr(from, svg.find('"', from) - from);
}
void Scale(const std::string& transform, double* sx, double* sy) {
  *sx = *sy = 0;
  const std::size_t at = transform.rfind("scale(");
  if (at != std::string::npos) std::sscanf(transform.c_str() + at, "scale(%lf %lf)", sx, sy);
}

}  // namespace

// dxflib hands over MTEXT's group 50 in degrees, and derives an angle from the direction
// vector (group 11) with its quadrant lost: the angle comes from the vector when there is one.
TEST(MText, AngleFromGroup50OrTheDirectionVector) {
  struct Case {
    const char* groups;
    double degrees;
  } cases[] = {
      {"50\n30\n", 30},
      {"50\n200\n", 200},
      {"11\n0.8660254037844387\n21\n0.5\n", 30},
      {"11\n-0.9396926207859084\n21\n-0.3420201433256687\n", -160},  // 200 degrees
      {"11\n0\n21\n1\n", 90},
  };
  for (const Case& c : cases) {
    Read d(std::string("0\nMTEXT\n8\n0\n10\n0\n20\n0\n40\n1\n") + c.groups + "1\nA\n");
    ASSERT_EQ(d.Of(kMText).size(), 1u) << c.groups;
    EXPECT_NEAR(double(d.Of(kMText)[0].Val4), c.degrees, 1e-9) << c.groups;
  }
}

// TEXT aligned (3) or fit (5) spans from its first alignment point to its second: aligned keeps
// its proportions, fit stretches only its width. The extent counts both points.
TEST(Text, AlignedAndFitSpanBothPoints) {
  for (int h : {3, 5}) {
    Read d("0\nTEXT\n8\n0\n10\n10\n20\n40\n11\n110\n21\n40\n40\n5\n72\n" + std::to_string(h) +
           "\n1\nSPAN\n");
    const std::string svg = d.Svg(), t = TextTransform(svg);
    EXPECT_EQ(t.rfind("translate(60 40) scale(", 0), 0u) << t;
    EXPECT_EQ(svg.find("text-anchor="), std::string::npos);  // start, SVG's own default
    // One line: placed on the text element itself, half its width to the left.
    EXPECT_NE(svg.find("\" x=\"-"), std::string::npos) << svg;
    EXPECT_EQ(svg.find("<tspan"), std::string::npos) << svg;
    double sx, sy;
    Scale(t, &sx, &sy);
    EXPECT_GT(sx, 2) << t;  // four letters 5 high stretched over 100
    EXPECT_DOUBLE_EQ(sy, h == 3 ? -sx : -1) << t;
    EXPECT_EQ(d.extent.x0, 10);
    EXPECT_EQ(d.extent.x1, 110);
  }
}

// TEXT's generation flags mirror it: 2 backwards, 4 upside down.
TEST(Text, MirroredByItsFlags) {
  struct Case {
    int flags;
    double sx, sy;
  } cases[] = {{0, 1, -1}, {2, -1, -1}, {4, 1, 1}, {6, -1, 1}};
  for (const Case& c : cases) {
    Read d("0\nTEXT\n8\n0\n10\n10\n20\n40\n40\n5\n71\n" + std::to_string(c.flags) + "\n1\nM\n");
    double sx, sy;
    Scale(TextTransform(d.Svg()), &sx, &sy);
    EXPECT_EQ(sx, c.sx) << c.flags;
    EXPECT_EQ(sy, c.sy) << c.flags;
  }
}

// A text's height is the height of its capitals: the font size is the height over the cap
// height of the face the SVG names (DejaVu Sans: 1493 of 2048).
TEST(Text, SizedByTheCapHeightOfTheFaceNamed) {
  for (const char* entity : {"0\nTEXT\n8\n0\n10\n0\n20\n0\n40\n5\n1\nH\n",
                             "0\nMTEXT\n8\n0\n10\n0\n20\n0\n40\n5\n71\n1\n1\nH\n"}) {
    const std::string svg = Read(entity).Svg();
    double size = 0;
    const std::size_t at = svg.find("font-size=\"");
    ASSERT_NE(at, std::string::npos);
    std::sscanf(svg.c_str() + at, "font-size=\"%lf", &size);
    EXPECT_NEAR(size, 5 * 2048.0 / 1493, 1e-6) << entity;
    EXPECT_NE(svg.find(".d text { font-family: DejaVu Sans"), std::string::npos) << entity;
  }
}

// TEXT's width factor (group 41) narrows or widens its letters.
TEST(Text, WidthFactorScalesItsWidth) {
  for (double wf : {0.5, 2.0}) {
    Read d("0\nTEXT\n8\n0\n10\n0\n20\n0\n40\n5\n41\n" + std::to_string(wf) + "\n1\nW\n");
    double sx, sy;
    Scale(TextTransform(d.Svg()), &sx, &sy);
    EXPECT_DOUBLE_EQ(sx, wf);
    EXPECT_DOUBLE_EQ(sy, -1);
  }
}

// A drawing of R2004 or older writes its strings in its code page ($DWGCODEPAGE); later ones
// in UTF-8 whatever the page says.
TEST(CodePage, OldDrawingsTextsDecodedFromIt) {
  const std::string texts =
      "0\nTEXT\n8\n0\n10\n0\n20\n0\n40\n1\n1\nL\xe4nge \x96 5 m\n"
      "0\nMTEXT\n8\n0\n10\n0\n20\n0\n40\n1\n1\n\x93Quoted\x94 \x80\n";
  struct Case {
    const char* version;
    std::vector<std::string> want;
  } cases[] = {
      {"AC1015", {"L\xc3\xa4nge \xe2\x80\x93 5 m", "\xe2\x80\x9cQuoted\xe2\x80\x9d \xe2\x82\xac"}},
      {"AC1021", {"L\xe4nge \x96 5 m", "\x93Quoted\x94 \x80"}},  // as they are
  };
  for (const Case& c : cases) {
    const char* tmp = std::getenv("TMPDIR");
    const std::string path =
        std::string(tmp && *tmp ? tmp : "/tmp") + "/" + std::to_string(getpid()) + "-codepage.dxf";
    std::ofstream(path) << "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\n"
                        << c.version << "\n9\n$DWGCODEPAGE\n3\nANSI_1252\n0\nENDSEC\n"
                        << "0\nSECTION\n2\nENTITIES\n"
                        << texts << "0\nENDSEC\n0\nEOF\n";
    DISPLIST list;
    ASSERT_TRUE(ReadDxf(path, list).ok);
    std::remove(path.c_str());
    std::vector<std::string> got;
    for (ENTITA* e = list.First(); e != nullptr; e = list.Next())
      if (e->Ch1 == kText || e->Ch1 == kMText) got.push_back(list.GetEntText(e));
    EXPECT_EQ(got, c.want) << c.version;
  }
}

// MTEXT wraps at its reference width (group 41), between words.
TEST(MText, WrapsAtItsReferenceWidth) {
  Read d("0\nMTEXT\n8\n0\n10\n0\n20\n0\n40\n1\n41\n10\n71\n1\n1\naaa bbb ccc ddd\\Pe\n");
  const std::string svg = d.Svg();
  EXPECT_NE(svg.find(">aaa bbb ccc</tspan>"), std::string::npos) << svg;
  EXPECT_NE(svg.find(">ddd</tspan>"), std::string::npos) << svg;
  EXPECT_NE(svg.find(">e</tspan>"), std::string::npos) << svg;
  EXPECT_EQ(Count(svg, "<tspan"), 3);
  EXPECT_EQ(d.extent.x1, 0);  // its anchor; the width is no point of it
  Read unwrapped("0\nMTEXT\n8\n0\n10\n0\n20\n0\n40\n1\n71\n1\n1\naaa bbb ccc ddd\n");  // no width
  EXPECT_NE(unwrapped.Svg().find(">aaa bbb ccc ddd</text>"), std::string::npos);
}

// The picture holds a text's letters, not only its anchor: its box from the face's advances,
// its height, justification, rotation and lines. The extent stays that of the anchors.
TEST(Bounds, TextsFitInThePicture) {
  const double w = LineWidth("MMMMMMMMMM") / kCapHeight;  // at height 1
  const double step = 5.0 / 3, descent = 0.5;
  struct Case {
    const char* entity;
    double x0, y0, x1, y1;                          // the box the bounds must hold
    double slack_x0, slack_y0, slack_x1, slack_y1;  // and may pass it by
  } cases[] = {
      {"0\nTEXT\n8\n0\n10\n0\n20\n0\n40\n1\n1\nMMMMMMMMMM\n", 0, 0, w, 1, 0, descent, 0.05, 0.3},
      {"0\nTEXT\n8\n0\n10\n0\n20\n0\n40\n1\n72\n2\n11\n0\n21\n0\n1\nMMMMMMMMMM\n", -w, 0, 0, 1,
       0.05, descent, 0, 0.3},
      {"0\nTEXT\n8\n0\n10\n0\n20\n0\n40\n1\n50\n90\n1\nMMMMMMMMMM\n", -1, 0, 0, w, 0.3, 0, descent,
       0.05},
      {"0\nMTEXT\n8\n0\n10\n0\n20\n0\n40\n1\n71\n1\n1\nM\\PMMMMMMMMMM\n", 0, -1 - step, w, 0, 0,
       descent, 0.05, 0.3},
  };
  for (const Case& c : cases) {
    Read d(c.entity);
    EXPECT_EQ(d.extent.x0, d.extent.x1) << c.entity;  // the anchor alone
    EXPECT_LE(d.bounds.x0, c.x0 + 1e-9) << c.entity;
    EXPECT_LE(d.bounds.y0, c.y0 + 1e-9) << c.entity;
    EXPECT_GE(d.bounds.x1, c.x1 - 1e-9) << c.entity;
    EXPECT_GE(d.bounds.y1, c.y1 - 1e-9) << c.entity;
    EXPECT_GE(d.bounds.x0, c.x0 - c.slack_x0 - 1e-9) << c.entity;
    EXPECT_GE(d.bounds.y0, c.y0 - c.slack_y0 - 1e-9) << c.entity;
    EXPECT_LE(d.bounds.x1, c.x1 + c.slack_x1 + 1e-9) << c.entity;
    EXPECT_LE(d.bounds.y1, c.y1 + c.slack_y1 + 1e-9) << c.entity;
    // The picture shows the bounds; the SVG still names the extent.
    const std::string svg = d.Svg();
    double vx, vy, vw, vh;
    ASSERT_EQ(std::sscanf(svg.c_str() + svg.find("viewBox=\""), "viewBox=\"%lf %lf %lf %lf", &vx,
                          &vy, &vw, &vh),
              4);
    EXPECT_LE(vx, d.bounds.x0) << c.entity;
    EXPECT_GE(vx + vw, d.bounds.x1) << c.entity;
    EXPECT_LE(-vy - vh, d.bounds.y0) << c.entity;  // the picture is flipped
    EXPECT_GE(-vy, d.bounds.y1) << c.entity;
    EXPECT_NE(svg.find("data-extent=\"" + ExtentText(d.extent) + "\""), std::string::npos);
  }
}
