// The index beside the list: a picture of a window reads exactly the groups that reach into
// it, and draws from them what a walk of the whole list draws.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>

#include "output/png_picture.h"
#include "output/svg.h"
#include "served.h"

using namespace dxfview;
using namespace dxfview::serve;

namespace {

Box Window(double x0, double y0, double x1, double y1) {
  Box b;
  b.Add(x0, y0), b.Add(x1, y1);
  return b;
}

// 3000 short lines along x, one record each, after a block of two records (its head and a
// circle of radius 1 at its base): line i is record i + 2. Then in group 3 an insert of the
// block at (5000, 5000) scaled 10, lines to the group's end and a polyline whose head ends the
// group and whose vertices start the next.
constexpr int kLines = 3000;
const std::string kBlock =
    "0\nBLOCK\n8\n0\n2\nB\n70\n0\n10\n0\n20\n0\n0\nCIRCLE\n8\n0\n10\n0\n20\n0\n40\n1\n0\nENDBLK\n8"
    "\n0\n";

std::string Drawn() {
  std::string e;
  for (int i = 0; i < kLines; ++i) e += Line(i, 0, i + 0.5, 1);
  e += "0\nINSERT\n8\n0\n2\nB\n10\n5000\n20\n5000\n41\n10\n42\n10\n";  // records 3002, 3003
  for (int i = 3004; i < 3999; ++i) e += Line(0, 100, 1, 100);
  e += "0\nLWPOLYLINE\n8\n0\n90\n2\n70\n0\n10\n-7000\n20\n-7000\n10\n-7010\n20\n-7010\n";
  return e;
}

Drawing& City() {
  static Drawing* d = new Drawing(Dxf(Drawn(), kBlock));
  return *d;
}

// The groups whose box (of where their entities lie, known here from how they were made)
// meets w, and group 0 for the block.
std::vector<long> Expected(const Box& w) {
  std::vector<Box> boxes(5);
  for (int i = 0; i < kLines; ++i) boxes[(i + 2) / GRUP_ENTS].Add(Window(i, 0, i + 0.5, 1));
  boxes[3].Add(Window(4990, 4990, 5010, 5010));  // the insert, by its block's box
  boxes[3].Add(Window(0, 100, 1, 100));
  boxes[3].Add(Window(-7010, -7010, -7000, -7000));
  boxes[4].Add(Window(-7010, -7010, -7000, -7000));
  std::vector<long> g = {0};
  for (long i = 1; i < 5; ++i) {
    const Box& b = boxes[i];
    if (!(b.x1 < w.x0 || b.x0 > w.x1 || b.y1 < w.y0 || b.y0 > w.y1)) g.push_back(i);
  }
  return g;
}

TEST(TileIndex, AWindowGetsExactlyTheGroupsThatReachIntoIt) {
  Drawing& d = City();
  ASSERT_TRUE(d.ok());
  ASSERT_EQ(d.list->Groups(), 5);
  const Box windows[] = {
      Window(10, 0, 20, 1),                // group 0's lines
      Window(1500, 0.5, 1500.2, 2),        // group 1's
      Window(997, 0, 999, 1),              // across groups 0 and 1
      Window(-50, -50, -40, -40),          // nothing
      Window(5008, 5008, 5100, 5100),      // the insert's block, transformed, reaches in
      Window(5011, 5011, 5100, 5100),      // past it
      Window(-7006, -7006, -7005, -7005),  // the polyline begun in group 3
  };
  for (const Box& w : windows) {
    SCOPED_TRACE(ExtentText(w));
    EXPECT_EQ(d.index.GroupsFor(w), Expected(w));
  }
}

std::string FullWalkPng(Drawing& d, const Box& w) {
  char* data = nullptr;
  std::size_t size = 0;
  FILE* f = open_memstream(&data, &size);
  RenderPng(*d.list, d.read.layers, d.bounds, &w, 256, 256, f, nullptr);
  std::fclose(f);
  std::string s(data, size);
  std::free(data);
  return s;
}

TEST(TileIndex, ATileOfTheGroupsItReadsIsTheWholeWalksPicture) {
  Drawing& d = City();
  ASSERT_TRUE(d.ok());
  const Box windows[] = {Window(996, -1, 1000, 3), Window(5000, 5000, 5012, 5012),
                         Window(-7008, -7008, -7004, -7004), d.tiling.TileBox(0, 0, 0)};
  for (const Box& w : windows) {
    SCOPED_TRACE(ExtentText(w));
    std::string png, why;
    ASSERT_TRUE(WindowPng(*d.list, d.index, d.read.layers, d.bounds, w, 256, 256, {}, &png, &why))
        << why;
    EXPECT_EQ(png, FullWalkPng(d, w));
  }
}

std::string Read(FILE* f) {
  std::rewind(f);
  std::string out;
  for (int ch; (ch = std::fgetc(f)) != EOF;) out += char(ch);
  std::fclose(f);
  return out;
}

TEST(TileIndex, AnSvgOfTheGroupsItReadsIsTheWholeWalksSvg) {
  Drawing& d = City();
  ASSERT_TRUE(d.ok());
  const Box windows[] = {Window(996, -1, 1000, 3), Window(5000, 5000, 5012, 5012),
                         Window(-7008, -7008, -7004, -7004)};
  for (const Box& w : windows) {
    SCOPED_TRACE(ExtentText(w));
    FILE* mine = std::tmpfile();
    ASSERT_TRUE(WindowSvg(*d.list, d.index, d.read.layers, d.extent, d.bounds, w, {}, mine));
    FILE* whole = std::tmpfile();
    Render(*d.list, d.read.layers, d.extent, whole, nullptr, &w, &d.bounds);
    EXPECT_EQ(Read(mine), Read(whole));
  }
}

TEST(TileIndex, AHiddenLayerIsLeftOutOfTheTile) {
  Drawing d(Dxf(Line(0, 0, 10, 10, "WALLS") + Line(0, 10, 10, 0, "DOORS") +
                    "0\nINSERT\n8\nDOORS\n2\nB\n10\n5\n20\n5\n",
                kBlock));
  ASSERT_TRUE(d.ok());
  const Box w = Window(0, 0, 10, 10);
  std::vector<char> hidden(d.read.layers.size(), 0), none;
  int doors = -1;
  for (std::size_t i = 0; i < d.read.layers.size(); ++i)
    if (d.read.layers[i].name == "DOORS") hidden[i] = 1, doors = int(i);
  ASSERT_GE(doors, 0);
  EXPECT_EQ(d.index.layer_counts()[doors], 2);
  std::string all, some, why;
  ASSERT_TRUE(WindowPng(*d.list, d.index, d.read.layers, d.bounds, w, 256, 256, none, &all, &why));
  ASSERT_TRUE(
      WindowPng(*d.list, d.index, d.read.layers, d.bounds, w, 256, 256, hidden, &some, &why));
  Drawing walls(Dxf(Line(0, 0, 10, 10, "WALLS"), kBlock));
  std::string only;
  ASSERT_TRUE(walls.ok());
  ASSERT_TRUE(WindowPng(*walls.list, walls.index, walls.read.layers, walls.bounds, w, 256, 256,
                        none, &only, &why));
  EXPECT_NE(all, some);
  EXPECT_EQ(some, only);
  FILE* svg = std::tmpfile();
  ASSERT_TRUE(WindowSvg(*d.list, d.index, d.read.layers, d.extent, d.bounds, w, hidden, svg));
  const std::string s = Read(svg);
  EXPECT_EQ(s.find("x1=\"0\" y1=\"10\""), std::string::npos) << s;  // the door line
  EXPECT_NE(s.find("x1=\"0\" y1=\"0\""), std::string::npos) << s;   // the wall line
}

TEST(Tiling, LevelZeroIsTheWholeDrawingAndEachLevelDoubles) {
  Drawing& d = City();
  const Tiling& t = d.tiling;
  const Box b0 = t.TileBox(0, 0, 0);
  EXPECT_LE(b0.x0, d.bounds.x0);
  EXPECT_GE(b0.x1, d.bounds.x1);
  EXPECT_LE(b0.y0, d.bounds.y0);
  EXPECT_GE(b0.y1, d.bounds.y1);
  const Box b = t.TileBox(1, 1, 0);  // top right
  EXPECT_DOUBLE_EQ(b.x0, (b0.x0 + b0.x1) / 2);
  EXPECT_DOUBLE_EQ(b.y0, (b0.y0 + b0.y1) / 2);
  EXPECT_TRUE(t.Valid(t.max_level, 0, (1ll << t.max_level) - 1));
  EXPECT_FALSE(t.Valid(t.max_level + 1, 0, 0));
  EXPECT_FALSE(t.Valid(2, 4, 0));
  EXPECT_FALSE(t.Valid(-1, 0, 0));
}

}  // namespace
