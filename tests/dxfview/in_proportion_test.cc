// What a drawing becomes grows with the drawing: a few records per knot span of a spline and per
// edge of a hatch, a few SVG elements per insert of a grid, and never a cycle of <use>.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "drawing.h"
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
