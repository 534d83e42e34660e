// A pen is the drawing's, not the block's: an entity drawn through an insert of any scale has
// the width and the dashes it has in model space. Each case draws the same entities in model
// space and through a scaled insert of a block that holds them mapped back, and compares the
// two PNGs pixel by pixel.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "drawing.h"
#include "picture.h"

using namespace dxfview;

namespace {

using Map = std::function<void(double&, double&)>;

std::string Num(double v) {
  char s[40];
  std::snprintf(s, sizeof s, "%.17g", v);
  return s;
}

std::string Line(double x0, double y0, double x1, double y1, const Map& m,
                 const std::string& extra = "") {
  m(x0, y0), m(x1, y1);
  return "0\nLINE\n8\n0\n" + extra + "10\n" + Num(x0) + "\n20\n" + Num(y0) + "\n11\n" + Num(x1) +
         "\n21\n" + Num(y1) + "\n";
}

// A hairline square, a dashed line, a heavy line and a SOLID (filled, its edge stroked).
std::string Entities(const Map& m) {
  std::string e = Line(20, 20, 40, 20, m) + Line(40, 20, 40, 40, m) + Line(40, 40, 20, 40, m) +
                  Line(20, 40, 20, 20, m) + Line(10, 60, 90, 60, m, "6\nDASHED\n") +
                  Line(10, 80, 90, 80, m, "370\n211\n");
  double x[4] = {60, 80, 60, 80}, y[4] = {20, 20, 40, 40};
  e += "0\nSOLID\n8\n0\n";
  for (int i = 0; i < 4; ++i) {
    m(x[i], y[i]);
    e += std::to_string(10 + i) + "\n" + Num(x[i]) + "\n" + std::to_string(20 + i) + "\n" +
         Num(y[i]) + "\n";
  }
  return e;
}

const std::string kTables =
    "0\nTABLE\n2\nLTYPE\n0\nLTYPE\n2\nDASHED\n70\n0\n3\n_ _\n72\n65\n73\n2\n40\n7.5\n"
    "49\n5\n74\n0\n49\n-2.5\n74\n0\n0\nENDTAB\n";
const std::string kHeader = "9\n$LWDISPLAY\n70\n1\n";
const Map kSame = [](double&, double&) {};

}  // namespace

TEST(PensUnderInserts, WidthsAndDashesAsInModelSpace) {
  const std::string frame = Line(0, 0, 100, 0, kSame) + Line(100, 0, 100, 100, kSame) +
                            Line(100, 100, 0, 100, kSame) + Line(0, 100, 0, 0, kSame);
  Read direct(frame + Entities(kSame), kTables, "", kHeader);
  const Picture want(direct);
  long inked = 0;
  for (int v : want.dark) inked += v > 64;
  ASSERT_GT(inked, 500);
  struct Case {
    double x, y, sx, sy;
  } cases[] = {
      {0, 0, 1000, 1000},          // a block in thousandths, drawn in units
      {5, 5, 1 / 25.4, 1 / 25.4},  // inches into millimetres
      {100, 0, -10, 10},           // mirrored
      {3, -2, 3257, 3257},
  };
  for (const Case& c : cases) {
    const Map back = [&](double& x, double& y) { x = (x - c.x) / c.sx, y = (y - c.y) / c.sy; };
    const std::string block =
        "0\nBLOCK\n8\n0\n2\nB\n70\n0\n10\n0\n20\n0\n" + Entities(back) + "0\nENDBLK\n8\n0\n";
    const std::string insert = "0\nINSERT\n8\n0\n2\nB\n10\n" + Num(c.x) + "\n20\n" + Num(c.y) +
                               "\n41\n" + Num(c.sx) + "\n42\n" + Num(c.sy) + "\n";
    Read through(frame + insert, kTables, block, kHeader);
    const Picture got(through);
    long differ = 0;
    for (std::size_t i = 0; i < got.dark.size(); ++i)
      differ += std::abs(got.dark[i] - want.dark[i]) > 64;
    EXPECT_LT(differ, inked / 50) << "insert at scale " << c.sx << ", " << c.sy;
  }
}
