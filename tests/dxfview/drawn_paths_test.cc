// dxfview draws curves and meshes as their geometry: polygon and polyface meshes as their
// edges, splines as Bézier pieces, arcs and hatch boundaries as SVG path pieces a viewer reads
// back to the same shape.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "drawing.h"

using namespace dxfview;

namespace {

// The segments of the SVG's first path, as "x1,y1-x2,y2" strings.
std::vector<std::string> Segments(const std::string& picture) {
  const std::string svg = Absolute(picture);
  std::vector<std::string> out;
  const std::size_t at = svg.find("<path d=\"");
  if (at == std::string::npos) return out;
  const std::string d = svg.substr(at + 9, svg.find('"', at + 9) - at - 9);
  char op;
  double x, y, lx = 0, ly = 0;
  int used;
  for (const char* p = d.c_str(); std::sscanf(p, " %c %lf %lf%n", &op, &x, &y, &used) == 3;
       p += used) {
    if (op == 'L')
      out.push_back(std::to_string(int(lx)) + "," + std::to_string(int(ly)) + "-" +
                    std::to_string(int(x)) + "," + std::to_string(int(y)));
    lx = x, ly = y;
  }
  return out;
}

}  // namespace

// A polygon mesh (POLYLINE flag 16) is its M x N grid of edges.
TEST(Mesh, PolygonMeshIsItsGrid) {
  std::string mesh = "0\nPOLYLINE\n8\n0\n66\n1\n10\n0\n20\n0\n30\n0\n70\n16\n71\n2\n72\n3\n";
  for (int m = 0; m < 2; ++m)
    for (int n = 0; n < 3; ++n) mesh += Vertex(m * 10, n * 10, 64);
  Read d(mesh + "0\nSEQEND\n8\n0\n");
  const std::vector<std::string> want = {"0,0-0,10",    "0,10-0,20",  "10,0-10,10", "0,0-10,0",
                                         "10,10-10,20", "0,10-10,10", "0,20-10,20"};
  std::vector<std::string> got = Segments(d.Svg());
  std::sort(got.begin(), got.end());
  std::vector<std::string> sorted = want;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(got, sorted);
  EXPECT_EQ(d.result.entities, 1);
  EXPECT_EQ(d.extent.x1, 10);
  EXPECT_EQ(d.extent.y1, 20);
}

// A polyface mesh (flag 64) is its faces' edges, from their vertex indices; a negative index
// hides the edge that starts there.
// The faces are taken from their groups: also when 180 KB of extended data (of no use to
// dxfview) lie between them.
TEST(Mesh, PolyfaceMeshIsItsFacesEdges) {
  std::string apart;
  for (int i = 0; i < 2000; ++i) apart += "1000\n" + std::string(90, 'x') + "\n";
  for (const std::string& data : {std::string(), "1001\nACME\n" + apart}) {
    std::string mesh = "0\nPOLYLINE\n8\n0\n66\n1\n10\n0\n20\n0\n30\n0\n70\n64\n71\n6\n72\n2\n";
    const double pts[6][2] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {20, 0}, {20, 10}};
    for (const auto& p : pts) mesh += Vertex(p[0], p[1], 192);
    mesh += Vertex(0, 0, 128, "71\n1\n72\n2\n73\n3\n74\n4\n" + data);
    // It hides 3-2, shared with the first.
    mesh += Vertex(0, 0, 128, "71\n2\n72\n5\n73\n6\n74\n-3\n" + data);
    Read d(mesh + "0\nSEQEND\n8\n0\n");
    std::vector<std::string> got = Segments(d.Svg());
    std::sort(got.begin(), got.end());
    std::vector<std::string> want = {"0,0-10,0",  "10,0-10,10", "10,10-0,10", "0,10-0,0",
                                     "10,0-20,0", "20,0-20,10", "20,10-10,10"};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want) << data.size();
    EXPECT_EQ(d.extent.x0, 0);  // the face records' zero points are no part of it
    EXPECT_EQ(d.extent.x1, 20);
  }
}

// A SPLINE is drawn as its curve: cubic Béziers from its control points and knots, or through
// its fit points when it has none.
TEST(Spline, DrawnAsItsCurve) {
  // A clamped cubic of four control points is one Bézier with those points.
  Read one(
      "0\nSPLINE\n8\n0\n70\n8\n71\n3\n72\n8\n73\n4\n74\n0\n"
      "40\n0\n40\n0\n40\n0\n40\n0\n40\n1\n40\n1\n40\n1\n40\n1\n"
      "10\n0\n20\n0\n10\n0\n20\n10\n10\n10\n20\n10\n10\n10\n20\n0\n");
  EXPECT_NE(Absolute(one.Svg()).find("d=\"M 0 0 C 0 10 10 10 10 0\""), std::string::npos)
      << one.Svg();
  EXPECT_NEAR(one.extent.y1, 7.5, 1e-9);  // the curve's top, not its control points'
  EXPECT_NEAR(one.result.extent.y1, 7.5, 1e-9);
  // A uniform cubic of five control points: two pieces that meet at the knot.
  Read two(
      "0\nSPLINE\n8\n0\n70\n8\n71\n3\n72\n9\n73\n5\n74\n0\n"
      "40\n0\n40\n0\n40\n0\n40\n0\n40\n1\n40\n2\n40\n2\n40\n2\n40\n2\n"
      "10\n0\n20\n0\n10\n0\n20\n10\n10\n10\n20\n10\n10\n20\n20\n10\n10\n20\n20\n0\n");
  const std::string svg = Absolute(two.Svg());
  EXPECT_EQ(Count(svg, " C "), 2) << svg;
  EXPECT_NE(svg.find(" 10 10 C "), std::string::npos) << svg;  // the middle control point
  // Fit points only: a curve through every one of them.
  Read fit("0\nSPLINE\n8\n0\n70\n8\n71\n3\n74\n3\n11\n0\n21\n0\n11\n10\n21\n10\n11\n20\n21\n0\n");
  const std::string f = Absolute(fit.Svg());
  EXPECT_EQ(Count(f, " C "), 2) << f;
  EXPECT_NE(f.find("M 0 0 C"), std::string::npos) << f;
  EXPECT_NE(f.find(" 10 10 C "), std::string::npos) << f;
  EXPECT_NE(f.find(" 20 0\""), std::string::npos) << f;
  EXPECT_NEAR(fit.extent.y1, 10, 1e-9);  // level at its middle point, by symmetry
}

// An ARC that all but closes (librecad's kinetics/kin47: 225 to 224.99999427 degrees) keeps its
// centre in the SVG. A viewer finds an arc's centre from its two ends, a tenth of a micrometre
// apart here, so the direction between them must survive the writing; written as two rounded
// ends, it did not (the circle moved by 5 % of its radius) and, at survey coordinates, the ends
// became one point and the circle was not drawn at all.
TEST(Arc, AlmostClosedKeepsItsCentre) {
  struct Case {
    double cx, cy, tolerance;  // the start point alone is rounded, to nine digits
  } cases[] = {{7.5, 7.5, 1e-6}, {5000007.5, 4000007.5, 1e-2}};
  for (const Case& c : cases) {
    Read d("0\nARC\n8\n0\n10\n" + std::to_string(c.cx) + "\n20\n" + std::to_string(c.cy) +
           "\n40\n1.04\n50\n225\n51\n224.99999427\n");
    const std::string svg = d.Svg();
    const std::size_t at = svg.find("<path d=\"");
    ASSERT_NE(at, std::string::npos) << svg;
    double x1, y1, r, ry, turn, dx, dy;
    int large, sweep;
    char op;  // a: the end relative to the start, A: absolute
    ASSERT_EQ(std::sscanf(svg.c_str() + at + 9, "M %lf %lf %c %lf %lf %lf %d %d %lf %lf", &x1, &y1,
                          &op, &r, &ry, &turn, &large, &sweep, &dx, &dy),
              10)
        << svg.substr(at, 120);
    if (op == 'A') dx -= x1, dy -= y1;
    ASSERT_TRUE(dx != 0 || dy != 0) << "one point: a viewer draws nothing";
    // The centre as SVG's implementation notes find it (F.6.5, a circle, no turn).
    const double hx = -dx / 2, hy = -dy / 2, h2 = hx * hx + hy * hy;
    const double k = (large == sweep ? -1 : 1) * std::sqrt(std::fmax(0, r * r / h2 - 1));
    EXPECT_NEAR(k * hy + x1 + dx / 2, c.cx, c.tolerance) << svg.substr(at, 120);
    EXPECT_NEAR(-k * hx + y1 + dy / 2, c.cy, c.tolerance) << svg.substr(at, 120);
  }
}

// A solid HATCH is filled, its inner loops holes; a pattern HATCH shows its boundary.
TEST(Hatch, SolidFilledPatternOutlined) {
  const std::string loops =
      "91\n2\n"
      "92\n2\n72\n0\n73\n1\n93\n4\n10\n0\n20\n0\n10\n40\n20\n0\n10\n40\n20\n40\n10\n0\n20\n40\n"
      "97\n0\n"
      "92\n1\n93\n1\n72\n2\n10\n20\n20\n20\n40\n5\n50\n0\n51\n360\n73\n1\n97\n0\n";
  for (int solid : {1, 0}) {
    Read d("0\nHATCH\n8\n0\n62\n1\n10\n0\n20\n0\n30\n0\n2\n" +
           std::string(solid ? "SOLID" : "ANSI31") + "\n70\n" + std::to_string(solid) +
           "\n71\n0\n" + loops + "75\n0\n76\n1\n98\n0\n");
    const std::string svg = Absolute(d.Svg());
    EXPECT_TRUE(d.result.skipped.empty());
    EXPECT_NE(svg.find("<path d=\"M 0 0 L 40 0 L 40 40 L 0 40 L 0 0 Z M 25 20 A 5 5"),
              std::string::npos)
        << svg;
    EXPECT_EQ(svg.find("fill-rule:evenodd") != std::string::npos, solid == 1) << svg;
    EXPECT_EQ(d.extent.x1, 40);
    EXPECT_EQ(d.extent.y1, 40);
  }
}
