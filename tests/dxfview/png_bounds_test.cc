// The PNG of what a picture draws in pieces: a long polyline as its vertices pass, a grid's
// copies one by one through a window; each piece where the whole would be.
#include <gtest/gtest.h>

#include <string>

#include "drawing.h"
#include "picture.h"

using namespace dxfview;

// A closed polyline of several pieces: its closing side, which no vertex gives, is drawn from
// its last vertex to its first, not to where its last piece began.
TEST(PngPieces, ClosedPolylineClosesToItsStart) {
  // Up the left side, along the top, down the right: 3 x 1000 vertices of a 100 x 100 square.
  std::string e = "0\nLWPOLYLINE\n8\n0\n90\n3000\n70\n1\n";
  for (int i = 0; i < 3000; ++i) {
    const double t = (i % 1000) / 10.0;
    const double x = i < 1000 ? 0 : i < 2000 ? t : 100, y = i < 1000 ? t : i < 2000 ? 100 : 100 - t;
    e += "10\n" + std::to_string(x) + "\n20\n" + std::to_string(y) + "\n";
  }
  Read d(e);
  const Picture p(d);
  EXPECT_EQ(p.result.error, "");
  EXPECT_EQ(p.result.left_out, "");
  // The square fills the picture but its margin: 4 pixels a side.
  EXPECT_GT(p.In(20, 190, 180, 199), 150);  // the bottom, the closing side
  EXPECT_GT(p.In(0, 20, 9, 180), 150);      // the left
  EXPECT_EQ(p.In(20, 20, 180, 180), 0);     // nothing inside
}

// A grid seen through a window: a copy that only reaches into it is drawn; the copies outside
// are passed over.
TEST(PngPieces, GridCopiesThroughAWindow) {
  const std::string block =
      "0\nBLOCK\n8\n0\n2\nB\n70\n0\n10\n0\n20\n0\n0\nLINE\n8\n0\n10\n0\n20\n0\n11\n4\n21\n4\n"
      "0\nENDBLK\n8\n0\n";
  // 10 x 10 copies, 10 units apart: copy (c, r) from (10c, 10r) to (10c + 4, 10r + 4).
  Read d("0\nINSERT\n8\n0\n2\nB\n10\n0\n20\n0\n70\n10\n71\n10\n44\n10\n45\n10\n", "", block);
  auto window = [](double x0, double y0, double x1, double y1) {
    Box b;
    b.Add(x0, y0), b.Add(x1, y1);
    return b;
  };
  const Box reaching = window(33, 53, 38, 58);  // the end of copy (3, 5) and empty space
  const Picture in(d, &reaching);
  EXPECT_GT(in.In(0, 160, 40, 199), 20);  // the diagonal's end, bottom left
  EXPECT_EQ(in.In(100, 0, 199, 99), 0);   // top right: between the copies
  const Box between = window(5, 5, 9, 9);
  EXPECT_EQ(Picture(d, &between).In(0, 0, 199, 199), 0);
}
