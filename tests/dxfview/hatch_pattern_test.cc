// A pattern hatch's lines: clipped to its boundary even-odd, dashed from each line's origin,
// bounded; and kept in the list from the HATCH's groups.
#include "frontend/hatch_pattern.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "drawing.h"

namespace dxfview {
namespace {

Loop Square(double x0, double y0, double x1, double y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

struct Dashes {
  long count = 0, dots = 0;
  double length = 0;
};

Dashes Clip(const std::vector<PatternLine>& lines, const std::vector<Loop>& loops,
            bool* drawn = nullptr, long long cap = kPatternPiecesPerHatch) {
  Dashes d;
  long long used = 0;
  const bool ok =
      Hatching::kLines ==
      PatternDashes(lines, loops, cap, &used, [&](double x0, double y0, double x1, double y1) {
        ++d.count;
        const double l = std::hypot(x1 - x0, y1 - y0);
        d.length += l;
        if (l == 0) ++d.dots;
      });
  if (drawn) *drawn = ok;
  return d;
}

TEST(HatchPattern, ClipsEvenOddAndDashesFromEachLinesOrigin) {
  const double k45 = std::sqrt(0.5);
  const Loop square = Square(0, 0, 10, 10), hole = Square(2, 2, 8, 8);
  const Loop diamond = {{5, 0}, {10, 5}, {5, 10}, {0, 5}};
  struct Case {
    const char* what;
    std::vector<PatternLine> lines;
    std::vector<Loop> loops;
    long count, dots;
    double length;
  } cases[] = {
      {"ten lines across a square", {{0, 0.5, 0, 0, 1, {}}}, {square}, 10, 0, 100},
      {"a hole in it", {{0, 0.5, 0, 0, 1, {}}}, {square, hole}, 16, 0, 64},
      {"the hole's loop the other way round",
       {{0, 0.5, 0, 0, 1, {}}},
       {square, {{2, 2}, {2, 8}, {8, 8}, {8, 2}}},
       16,
       0,
       64},
      // Vertices on lines: y = 0 and y = 10 touch a corner, y = 5 runs corner to corner.
      {"lines through corners", {{0, 0, 0, 0, 1, {}}}, {diamond}, 9, 0, 50},
      // One line at y = 0.5: dashes of 2 and gaps of 1 from x = 0, and from x = 0.5.
      {"dashes", {{0, 0.5, 0, 0, 100, {2, -1}}}, {square}, 4, 0, 7},
      {"dashes from the base point", {{0.5, 0.5, 0, 0, 100, {2, -1}}}, {square}, 4, 0, 6.5},
      {"dashes from a base point behind", {{-0.5, 0.5, 0, 0, 100, {2, -1}}}, {square}, 4, 0, 7},
      {"dots, on the boundary too", {{0, 0.5, 0, 0, 100, {0, -2.5}}}, {square}, 5, 5, 0},
      // The offset's part along the lines shifts each line's dashes: y = 0.5 from x = 0, y = 1.5
      // from x = 1 (its first dash cut to 1 .. 3; x 0 .. 1 a gap).
      {"an offset along the lines", {{0, 0.5, 0, 1, 1, {2, -2}}}, {Square(0, 0, 8, 2)}, 4, 0, 8},
      // Both families of a cross at 45 degrees, as ANSI37 is, a unit apart through the centre:
      // the lines at distances -7 to 7 from a diagonal, each as long as it less twice that.
      {"two families",
       {{5, 5, 45, -k45, k45, {}}, {5, 5, 135, -k45, -k45, {}}},
       {square},
       30,
       0,
       2 * (15 * std::sqrt(200) - 2 * 2 * 28)},
  };
  for (const Case& c : cases) {
    bool drawn = false;
    const Dashes d = Clip(c.lines, c.loops, &drawn);
    EXPECT_TRUE(drawn) << c.what;
    EXPECT_EQ(d.count, c.count) << c.what;
    EXPECT_EQ(d.dots, c.dots) << c.what;
    EXPECT_NEAR(d.length, c.length, 1e-9) << c.what;
  }
}

// A crafted pattern asks for lines without end: refused, nothing drawn, the work bounded.
TEST(HatchPattern, PastItsCapNothingIsDrawn) {
  const Loop huge = Square(-1e9, -1e9, 1e9, 1e9);
  struct Case {
    const char* what;
    PatternLine line;
    Loop loop;
  } cases[] = {
      {"lines a nanometre apart", {0, 0, 0, 0, 1e-9, {}}, huge},
      {"lines that coincide", {0, 0, 0, 1, 0, {}}, Square(0, 0, 1, 1)},
      {"dashes a nanometre long", {0, 0.5, 0, 0, 1, {1e-9, -1e-9}}, Square(0, 0, 1e3, 1)},
      {"a base point beyond any line number", {1e300, 0, 90, 1e-300, 0, {}}, Square(0, 0, 1, 1)},
  };
  for (const Case& c : cases) {
    bool drawn = true;
    long long used = 0;
    const Dashes d = Clip({c.line}, {c.loop}, &drawn, 1000);
    EXPECT_FALSE(drawn) << c.what;
    EXPECT_EQ(d.count, 0) << c.what;
    PatternDashes({c.line}, {c.loop}, 1000, &used, [](double, double, double, double) {});
    EXPECT_LE(used, 1000) << c.what;
  }
}

// Takes the paths drawn, and nothing else.
struct Paths : Backend {
  long segments = 0;
  bool dashed = false;
  void Line(double, double, double, double, const Paint&) override {}
  void Circle(double, double, double, const Paint&, bool) override {}
  void Ellipse(double, double, double, double, double, const Paint&) override {}
  void Path(const std::vector<Segment>& d, const Paint& p, double) override {
    segments += long(d.size());
    dashed = dashed || p.dashes != nullptr;
  }
  void Fill(const std::vector<Segment>&, const Paint&) override {}
  void Polygon(const double*, int, const Paint&) override {}
  void Band(const double*, const Paint&) override {}
  void Text(const TextRun&, const Paint&) override {}
  bool KeepsBlocks() const override { return true; }
};

// A picture's hatches share its budget: a hatch past what is left draws no line of its own, and
// a pattern's lines are dashed by the pattern, never by the hatch's linetype. Lines closer than
// the picture's pixels are a tone.
TEST(HatchPattern, TheDrawingsBudgetIsSharedAndDenseLinesAreATone) {
  HatchPattern pattern;
  pattern.Take(ENTITA{kHatchLine, 0, 0, 0, 0, 0.5, 0, 0, 1, 0, 0, 0});  // y = 0.5, 1.5, ...
  std::vector<Segment> square(5, Segment{Segment::kLine});
  square[0].kind = Segment::kMove, square[4].kind = Segment::kClose;
  square[1].x = 10, square[2].x = 10, square[2].y = 10, square[3].y = 10;
  Box box;
  box.Add(0, 0), box.Add(10, 10);
  const std::vector<double> linetype = {1, -1};
  Paint paint;
  paint.dashes = &linetype;
  long long budget = 1000;
  Paths out;
  EXPECT_EQ(pattern.Draw(square, box, paint, 0.5, out, &budget), Hatching::kLines);
  EXPECT_EQ(out.segments, 2 * 10);  // ten lines, a move and a line each
  EXPECT_FALSE(out.dashed);
  EXPECT_EQ(budget, 1000 - 4 - 20 - 10);  // the edges, the crossings, the dashes
  EXPECT_EQ(pattern.Draw(square, box, paint, 1, out, &budget), Hatching::kTone);
  EXPECT_EQ(out.segments, 2 * 10);
  budget = 30;
  EXPECT_EQ(pattern.Draw(square, box, paint, 0, out, &budget), Hatching::kTooMany);
  EXPECT_EQ(out.segments, 2 * 10);
  EXPECT_EQ(pattern.Draw(square, box, paint, 0, out, &budget), Hatching::kTooMany);
}

// An arc of the boundary is followed within the tolerance; a path past its points is refused.
TEST(HatchPattern, LoopsFollowArcsAndCubics) {
  Segment m{Segment::kMove}, arc{Segment::kArc}, cubic{Segment::kCubic};
  m.x = 10, m.y = 0;
  arc.x = -10, arc.y = 0, arc.cx = 0, arc.cy = 0, arc.rx = arc.ry = 10, arc.t0 = 0,
  arc.t1 = 3.14159265358979323846;
  cubic.x1 = -10, cubic.y1 = -10, cubic.x2 = 10, cubic.y2 = -10, cubic.x = 10, cubic.y = 0;
  std::vector<Loop> loops;
  ASSERT_TRUE(LoopsOf({m, arc, cubic, Segment{Segment::kClose}}, 0.01, 10000, &loops));
  ASSERT_EQ(loops.size(), 1u);
  bool below = false;
  for (const auto& [x, y] : loops[0]) {
    if (y > 0) EXPECT_NEAR(std::hypot(x, y), 10, 0.01);
    below = below || y < -7;  // the cubic's lowest point is at -7.5
    EXPECT_GE(y, -7.5 - 1e-9);
  }
  EXPECT_TRUE(below);
  EXPECT_FALSE(LoopsOf({m, arc, cubic}, 1e-6, 100, &loops));
}

// The HATCH's groups 53, 43 to 46 and 49 of each line become its records, ahead of its boundary;
// its seed points stay out of both.
TEST(HatchPattern, KeptInTheListFromTheHatchsGroups) {
  const std::string head =
      "0\nHATCH\n8\n0\n2\nP\n70\n0\n71\n0\n91\n1\n92\n3\n72\n0\n73\n1\n93\n3\n10\n0\n20\n0"
      "\n10\n10\n20\n0\n10\n10\n20\n10\n97\n0\n75\n0\n76\n1\n52\n0\n41\n1\n77\n0\n";
  Read d(head +
         "78\n2\n53\n45\n43\n1\n44\n2\n45\n-3\n46\n4\n79\n0\n"
         "53\n90\n43\n5\n44\n6\n45\n7\n46\n8\n79\n5\n49\n1\n49\n-2\n49\n3\n49\n-4\n49\n0\n"
         "98\n1\n10\n50\n20\n50\n");
  std::string kinds;
  for (const ENTITA& e : d.records) kinds += e.Ch1;
  EXPECT_EQ(kinds, "H//--hhhh");
  const std::vector<ENTITA> lines = d.Of(kHatchLine), dashes = d.Of(kHatchDash);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(std::vector<double>(
                {lines[0].Val1, lines[0].Val2, lines[0].Val3, lines[0].Val4, lines[0].Val5}),
            std::vector<double>({1, 2, 45, -3, 4}));
  ASSERT_EQ(dashes.size(), 2u);
  EXPECT_EQ(std::vector<double>({dashes[0].Val1, dashes[0].Val2, dashes[0].Val3, dashes[0].Val4,
                                 dashes[0].Val5, dashes[1].Val1, dashes[1].Val5}),
            std::vector<double>({1, -2, 3, -4, 4, 0, 1}));
  EXPECT_EQ(d.extent.x1, 10);  // neither a base point (5, 6) nor a seed point (50, 50)
  EXPECT_EQ(d.extent.y1, 10);
  // A solid hatch keeps none.
  Read solid(
      "0\nHATCH\n8\n0\n2\nSOLID\n70\n1\n71\n0\n91\n1\n92\n3\n72\n0\n73\n1\n93\n3\n10\n0\n20\n0"
      "\n10\n10\n20\n0\n10\n10\n20\n10\n97\n0\n75\n0\n76\n1\n52\n0\n41\n1\n77\n0\n"
      "78\n1\n53\n45\n43\n0\n44\n0\n45\n-1\n46\n1\n79\n0\n98\n0\n");
  EXPECT_TRUE(solid.Of(kHatchLine).empty());
}

// A copy of a selected pattern hatch takes its pattern with it, moved as its boundary is.
TEST(HatchPattern, CopiedWithItsHatch) {
  Read d(
      "0\nLINE\n8\n0\n10\n50\n20\n50\n11\n60\n21\n60\n"
      "0\nHATCH\n8\n0\n2\nP\n70\n0\n91\n1\n92\n3\n72\n0\n73\n1\n93\n3\n10\n0\n20\n0"
      "\n10\n10\n20\n0\n10\n10\n20\n10\n97\n0\n75\n0\n76\n1\n78\n1\n53\n45\n43\n1\n"
      "44\n2\n45\n-3\n46\n4\n79\n2\n49\n5\n49\n-6\n98\n0\n");
  Box all;
  all.Add(-1, -1), all.Add(11, 11);
  ASSERT_EQ(Select(d.list, all, nullptr).selected, 1);
  EXPECT_EQ(CopySelected(d.list, 100, 200, nullptr).copies, 1);
  std::vector<ENTITA> records;
  for (ENTITA* e = d.list.First(); e != nullptr; e = d.list.Next()) records.push_back(*e);
  std::string kinds;
  for (const ENTITA& e : records) kinds += e.Ch1;
  ASSERT_EQ(kinds, "LH/-hhhhH/-hhhh");
  const ENTITA &line = records[9], &dash = records[10];
  EXPECT_EQ(line.IVal, 8);  // the copy's head
  EXPECT_EQ(std::vector<double>({line.Val1, line.Val2, line.Val3, line.Val4, line.Val5}),
            std::vector<double>({101, 202, 45, -3, 4}));
  EXPECT_EQ(std::vector<double>({dash.Val1, dash.Val2, dash.Val5}),
            std::vector<double>({5, -6, 2}));
}

}  // namespace
}  // namespace dxfview
