// A paper-space layout's picture: the layout's own entities, and model space through each
// viewport, placed, twisted, clipped and with its frozen layers left out; bounded on drawings
// whose paper space is crafted.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "drawing.h"
#include "frontend/viewports.h"
#include "output/svg.h"
#include "reading/reader.h"

using namespace dxfview;

namespace {

// The layout's SVG, or "" when the drawing has no such layout.
std::string LayoutSvg(DISPLIST& list, const ReadResult& read, const std::string& name,
                      LayoutPlan* plan) {
  std::string why;
  if (!PlanLayout(list, read, name, plan, &why)) return "";
  FILE* f = std::tmpfile();
  Render(list, read.layers, plan->bounds, f, nullptr, nullptr, &plan->bounds, plan);
  std::rewind(f);
  std::string out;
  for (int ch; (ch = std::fgetc(f)) != EOF;) out += char(ch);
  std::fclose(f);
  return out;
}

long Count(const std::string& s, const std::string& what) {
  long n = 0;
  for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

// What lies in the group of viewport n's clip.
std::string Port(const std::string& svg, int n) {
  const std::string open = "<g clip-path=\"url(#v" + std::to_string(n) + ")\">";
  const std::size_t at = svg.find(open);
  if (at == std::string::npos) return "";
  return svg.substr(at, svg.find("</g>", at) - at);
}

struct Sheet : ::testing::Test {
  DISPLIST list;
  ReadResult read = ReadDxf(std::string(DXFVIEW_FIXTURES) + "/layout-viewports.dxf", list);
};

TEST_F(Sheet, NamesItsLayoutsInTabOrder) {
  EXPECT_EQ(LayoutNames(read), "Layout1, Details");
}

// Layout1's three viewports: the whole of model space at half size without its pipes, its left
// half twisted at twice the size, its circle through a circle on the paper.
TEST_F(Sheet, ViewportsPlaceModelSpaceOnThePaper) {
  LayoutPlan plan;
  const std::string svg = LayoutSvg(list, read, "layout1", &plan);
  ASSERT_EQ(plan.ports.size(), 3u);
  EXPECT_EQ(Count(svg, "<clipPath"), 3);
  EXPECT_NE(svg.find(">TITLE BLOCK</text>"), std::string::npos);  // ENTITIES' paper space
  // The model's frame, 0,0 .. 200,100, at half size about the view centre 100,50 on 110,200.
  const std::string whole = Port(svg, 1);
  EXPECT_NE(whole.find("<line x1=\"60\" y1=\"175\" x2=\"160\" y2=\"175\""), std::string::npos);
  EXPECT_NE(whole.find(">MODEL</text>"), std::string::npos);
  EXPECT_EQ(whole.find("#ff0000"), std::string::npos);  // PIPES, frozen in it
  const std::string turned = Port(svg, 2);
  EXPECT_NE(turned.find("#ff0000"), std::string::npos);
  EXPECT_NE(turned.find("rotate(30) scale(2 -2)"), std::string::npos);
  // The circle's outline, not the viewport's rectangle, clips the third: 64 points.
  const std::size_t clip = svg.find("<clipPath id=\"v3\">");
  ASSERT_NE(clip, std::string::npos);
  EXPECT_EQ(Count(svg.substr(clip, svg.find("</clipPath>", clip) - clip), " l "), 63);
  // The paper's bounds: its border and title block, not model space.
  EXPECT_EQ(ExtentText(plan.bounds).substr(0, 4), "0 0 ");
  EXPECT_LT(plan.bounds.x1, 430);
}

TEST_F(Sheet, AnotherLayoutIsItsBlock) {
  LayoutPlan plan;
  const std::string svg = LayoutSvg(list, read, "Details", &plan);
  EXPECT_EQ(plan.ports.size(), 1u);
  EXPECT_NE(svg.find(">DETAILS</text>"), std::string::npos);
  EXPECT_EQ(svg.find(">TITLE BLOCK</text>"), std::string::npos);
  LayoutPlan none;
  EXPECT_EQ(LayoutSvg(list, read, "Plan", &none), "");
}

std::string Viewport(double cx, double cy, double w, double h, double vx, double vy, double vh,
                     const std::string& more = "") {
  auto n = [](double v) { return std::to_string(v); };
  return "0\nVIEWPORT\n8\n0\n67\n1\n10\n" + n(cx) + "\n20\n" + n(cy) + "\n40\n" + n(w) + "\n41\n" +
         n(h) + "\n68\n1\n69\n2\n12\n" + n(vx) + "\n22\n" + n(vy) + "\n45\n" + n(vh) + "\n" + more;
}
const std::string kModel = "0\nLINE\n8\n0\n10\n0\n20\n0\n11\n10\n21\n10\n";

// Paper space as a stranger may write it: every case is read and drawn, within bounds.
TEST(CraftedLayouts, AreDrawnWithinBounds) {
  std::string many;
  for (int i = 0; i < 5000; ++i) many += Viewport(i, 0, 1, 1, 5, 5, 10);
  const std::string objects = "0\nENDSEC\n0\nSECTION\n2\nOBJECTS\n";
  struct Case {
    const char* what;
    std::string entities, blocks;
    std::size_t ports;
    long left_out;
  } cases[] = {
      {"many viewports: a walk each, at most 256", kModel + many, "", 256, 5000 - 256},
      {"a scale of 1e300", kModel + Viewport(0, 0, 10, 10, 0, 0, 1e-299), "", 0, 1},
      {"no size", kModel + Viewport(0, 0, 0, -1, 0, 0, 10), "", 0, 1},
      {"off", kModel + Viewport(0, 0, 1, 1, 0, 0, 10, "90\n131072\n"), "", 0, 0},
      {"the paper's own view", kModel + Viewport(0, 0, 1, 1, 0, 0, 10, "69\n1\n"), "", 0, 0},
      {"a clip entity that is not there",
       kModel + Viewport(0, 0, 1, 1, 0, 0, 10, "90\n65536\n340\nFFFF\n"), "", 1, 0},
      {"a clip entity that is the viewport itself",
       kModel + Viewport(0, 0, 1, 1, 0, 0, 10, "5\nAA\n90\n65536\n340\nAA\n"), "", 1, 0},
      {"layouts that name each other, not a block",
       kModel + Viewport(0, 0, 1, 1, 0, 0, 10) + objects +
           "0\nLAYOUT\n5\n10\n330\n11\n1\nA\n71\n1\n0\nLAYOUT\n5\n11\n330\n10\n1\nB\n71\n1\n",
       "", 0, 0},
      {"a POLYLINE that clips, its vertices following it",
       kModel + Viewport(0, 0, 1, 1, 0, 0, 10, "90\n65536\n340\nBB\n") +
           "0\nPOLYLINE\n5\nBB\n8\n0\n67\n1\n66\n1\n70\n1\n" +
           "0\nVERTEX\n8\n0\n67\n1\n10\n0\n20\n0\n42\n1\n0\nVERTEX\n8\n0\n67\n1\n10\n1\n20\n0\n" +
           "0\nVERTEX\n8\n0\n67\n1\n10\n1\n20\n1\n42\n-0.5\n0\nSEQEND\n8\n0\n67\n1\n",
       "", 1, 0},
      {"a paper block that inserts itself", kModel + Viewport(0, 0, 1, 1, 0, 0, 10),
       "0\nBLOCK\n8\n0\n2\n*Paper_Space\n70\n0\n10\n0\n20\n0\n0\nINSERT\n8\n0\n2\n*Paper_Space\n"
       "0\nENDBLK\n8\n0\n",
       1, 0},
  };
  for (const Case& c : cases) {
    Read drawing(c.entities, "", c.blocks);
    LayoutPlan plan;
    std::string why;
    if (!PlanLayout(drawing.list, drawing.result, "", &plan, &why)) {
      // LAYOUTs that name no block record: the drawing's layouts are those, and empty.
      EXPECT_NE(LayoutNames(drawing.result), "") << c.what << ": " << why;
      continue;
    }
    EXPECT_EQ(plan.ports.size(), c.ports) << c.what;
    EXPECT_EQ(plan.ports_left_out, c.left_out) << c.what;
    // The polyline's outline: a half circle of 16 pieces, a straight one, an arc of 16 back.
    if (std::string(c.what).find("POLYLINE") != std::string::npos && !plan.ports.empty())
      EXPECT_EQ(plan.ports[0].clip.size(), 1u + 16 + 1 + 15 + 1) << c.what;
    FILE* f = std::tmpfile();
    Render(drawing.list, drawing.result.layers, plan.bounds, f, nullptr, nullptr, &plan.bounds,
           &plan);
    std::fclose(f);
  }
}

}  // namespace
