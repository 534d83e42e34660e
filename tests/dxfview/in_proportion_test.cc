// What a drawing becomes grows with the drawing: a few records per knot span of a spline and per
// edge of a hatch, a few SVG elements per insert of a grid, and never a cycle of <use>.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "drawing.h"
#include "frontend/walks.h"
#include "output/svg.h"
#include "records.h"

using namespace dxfview;

namespace {

std::string N(double v) {
  char s[40];
  std::snprintf(s, sizeof s, "%.17g", v);
  return s;
}

// A SPLINE of the given degree, knots, control points and weights (none: all 1).
std::string Spline(int degree, const std::vector<double>& knots,
                   const std::vector<std::pair<double, double>>& points,
                   const std::vector<double>& weights = {}) {
  std::string s = "0\nSPLINE\n8\n0\n70\n" + std::string(weights.empty() ? "8" : "12") + "\n71\n" +
                  std::to_string(degree) + "\n72\n" + std::to_string(knots.size()) + "\n73\n" +
                  std::to_string(points.size()) + "\n";
  for (double k : knots) s += "40\n" + N(k) + "\n";
  for (std::size_t i = 0; i < points.size(); ++i) {
    s += "10\n" + N(points[i].first) + "\n20\n" + N(points[i].second) + "\n";
    if (!weights.empty()) s += "41\n" + N(weights[i]) + "\n";
  }
  return s;
}

}  // namespace

// A degree-4 spline and a rational one (a circle of four quadratic spans) take a cubic or two
// per knot span, not 32 straight pieces; the circle's cubics lie on it.
TEST(InProportion, RationalAndHighDegreeSplinesTakeFewPointsPerSpan) {
  std::vector<std::pair<double, double>> wave;
  std::vector<double> knots(5, 0.0);
  const int n = 60;
  for (int i = 0; i < n; ++i) wave.emplace_back(i, std::sin(i * 0.7) * 5);
  for (int i = 1; i < n - 4; ++i) knots.push_back(i);
  knots.insert(knots.end(), 5, double(n - 4));
  Read high(Spline(4, knots, wave));
  EXPECT_LE(high.Of(kVertex).size(), 1 + 6 * std::size_t(n - 4));
  EXPECT_GE(high.Of(kVertex).size(), 1 + 3 * std::size_t(n - 4));

  const double w = std::sqrt(0.5);
  Read circle(Spline(2, {0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 4},
                     {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}},
                     {1, w, 1, w, 1, w, 1, w, 1}));
  const std::vector<ENTITA> v = circle.Of(kVertex);
  ASSERT_EQ((v.size() - 1) % 3, 0u);
  EXPECT_LE(v.size(), 1 + 6 * 4u);
  for (std::size_t i = 0; i + 3 < v.size(); i += 3) {  // each cubic's ends and middle
    const double mx = (v[i].Val1 + 3 * v[i + 1].Val1 + 3 * v[i + 2].Val1 + v[i + 3].Val1) / 8;
    const double my = (v[i].Val2 + 3 * v[i + 1].Val2 + 3 * v[i + 2].Val2 + v[i + 3].Val2) / 8;
    EXPECT_NEAR(std::hypot(mx, my), 1, 3e-4);
    EXPECT_NEAR(std::hypot(v[i + 3].Val1, v[i + 3].Val2), 1, 1e-12);
  }
}

// An elliptic edge of a hatch is four cubics at most, not 64 straight pieces, on the ellipse.
TEST(InProportion, EllipticHatchEdgeIsAFewCubics) {
  Read d(
      "0\nHATCH\n8\n0\n70\n1\n91\n1\n92\n1\n93\n1\n72\n3\n10\n0\n20\n0\n11\n4\n21\n0\n40\n"
      "0.5\n50\n0\n51\n360\n73\n1\n");
  const std::vector<ENTITA> path = d.Of(kHatchPath);
  EXPECT_LE(path.size(), 13u);
  for (const ENTITA& p : path)
    if (p.Val4 == 0 || p.Val4 == 4) EXPECT_NEAR(std::hypot(p.Val1 / 4, p.Val2 / 2), 1, 1e-12);
}

namespace {

// A block of one line (or of an insert of another block).
std::string Block(const std::string& name, const std::string& inserts = "") {
  std::string b = "0\nBLOCK\n8\n0\n2\n" + name + "\n70\n0\n10\n0\n20\n0\n";
  b += inserts.empty() ? "0\nLINE\n8\n0\n10\n0\n20\n0\n11\n1\n21\n1\n" : inserts;
  return b + "0\nENDBLK\n8\n0\n";
}
std::string Insert(const std::string& name, int columns = 1, int rows = 1) {
  std::string s = "0\nINSERT\n8\n0\n2\n" + name + "\n10\n0\n20\n0\n";
  if (columns > 1 || rows > 1)
    s += "70\n" + std::to_string(columns) + "\n71\n" + std::to_string(rows) + "\n44\n2\n45\n2\n";
  return s;
}
// The SVG and what it left out.
std::string Svg(Read& d, Counts* c) {
  FILE* f = std::tmpfile();
  *c = Render(d.list, d.result.layers, d.extent, f, nullptr, nullptr, &d.bounds);
  std::rewind(f);
  std::string out;
  for (int ch; (ch = std::fgetc(f)) != EOF;) out += char(ch);
  std::fclose(f);
  return out;
}
// The deepest chain of uses (group to the groups it uses), or -1 for a cycle.
int Depth(const std::string& svg) {
  std::map<std::string, std::vector<std::string>> uses;
  std::string in;  // the group being defined
  std::size_t at = 0;
  while ((at = svg.find('<', at)) != std::string::npos) {
    if (svg.compare(at, 7, "<g id=\"") == 0) {
      const std::size_t from = at + 7;
      in = svg.substr(from, svg.find('"', from) - from);
    } else if (svg.compare(at, 4, "</g>") == 0) {
      in.clear();
    } else if (svg.compare(at, 11, "<use href=\"") == 0) {
      const std::size_t from = at + 12;
      uses[in].push_back(svg.substr(from, svg.find('"', from) - from));
    }
    ++at;
  }
  std::map<std::string, int> depth;  // -2: being walked
  std::function<int(const std::string&)> walk = [&](const std::string& g) {
    auto it = depth.find(g);
    if (it != depth.end()) return it->second == -2 ? -1 : it->second;
    depth[g] = -2;
    int most = 0;
    for (const std::string& u : uses[g]) {
      const int d = walk(u);
      if (d < 0) return depth[g] = -1;
      most = std::max(most, d + 1);
    }
    return depth[g] = most;
  };
  return walk("");
}

}  // namespace

// A MINSERT's grid is a row of uses and a use of that row per row: a million copies in two
// thousand elements.
TEST(InProportion, GridIsARowAndAColumnOfUses) {
  Read d(Insert("L", 1000, 1000), "", Block("L"));
  Counts c;
  const std::string svg = Svg(d, &c);
  EXPECT_EQ(Count(svg, "<use "), 2000);
  EXPECT_EQ(c.left_out, 0);
  EXPECT_LT(svg.size(), std::size_t(1) << 20);
}

// An insert of a block the drawing never defines draws nothing, and is counted.
TEST(InProportion, InsertOfABlockNeverDefinedDrawsNothing) {
  std::string inserts;
  for (int i = 0; i < 100; ++i) inserts += Insert("NONE", 1000, 1000);
  Read d(inserts + Insert("L"), "", Block("L"));
  Counts c;
  const std::string svg = Svg(d, &c);
  EXPECT_EQ(d.result.missing_blocks, 100);
  EXPECT_EQ(Count(svg, "<use "), 1);
}

// A block that inserts itself, directly or through another, is no cycle of uses; a chain of
// blocks nested deeper than 16 is cut there. What is left out is counted.
TEST(InProportion, NoCycleOfUsesAndNoDeeperThanTheBound) {
  struct Case {
    std::string blocks, entities;
    long left_out;
  } cases[] = {
      {Block("SELF", Insert("SELF")), Insert("SELF"), 1},
      // A block may use one defined after it: no cycle, drawn.
      {Block("A", Insert("B")) + Block("B"), Insert("A"), 0},
      {Block("A", Insert("B")) + Block("B", Insert("A")), Insert("A") + Insert("B"), 1},
      {Block("A", Insert("B", 3, 3)) + Block("B", Insert("A", 3, 3)), Insert("A", 2, 2), 1},
  };
  for (const Case& k : cases) {
    Read d(k.entities, "", k.blocks);
    Counts c;
    const std::string svg = Svg(d, &c);
    EXPECT_GE(Depth(svg), k.left_out == 0 ? 2 : 0) << k.blocks;
    EXPECT_EQ(c.left_out, k.left_out) << k.blocks;
  }
  std::string chain = Block("B0");
  for (int i = 1; i < 30; ++i)
    chain += Block("B" + std::to_string(i), Insert("B" + std::to_string(i - 1)));
  Read d(Insert("B29"), "", chain);
  Counts c;
  const std::string svg = Svg(d, &c);
  EXPECT_GE(Depth(svg), 1);
  EXPECT_LE(Depth(svg), 16);
  EXPECT_GT(c.left_out, 0);
  // The same chain with each block defined before the block it uses.
  std::string backwards;
  for (int i = 29; i > 0; --i)
    backwards += Block("B" + std::to_string(i), Insert("B" + std::to_string(i - 1)));
  Read e(Insert("B29"), "", backwards + Block("B0"));
  const std::string svg2 = Svg(e, &c);
  EXPECT_GE(Depth(svg2), 15);
  EXPECT_LE(Depth(svg2), 16);
  EXPECT_GT(c.left_out, 0);
}
