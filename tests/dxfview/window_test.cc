// --window: what of model space meets the window is drawn, what lies outside is skipped during
// the walk, for SVG and PNG alike.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "drawing.h"
#include "frontend/walks.h"
#include "output/png_picture.h"
#include "output/svg.h"
#include "reading/reader.h"
#include "records.h"

using namespace dxfview;

namespace {

std::string Line(double x0, double y0, double x1, double y1) {
  return "0\nLINE\n8\n0\n10\n" + std::to_string(x0) + "\n20\n" + std::to_string(y0) + "\n11\n" +
         std::to_string(x1) + "\n21\n" + std::to_string(y1) + "\n";
}
std::string Text(double x, double y, const std::string& s) {
  return "0\nTEXT\n8\n0\n10\n" + std::to_string(x) + "\n20\n" + std::to_string(y) + "\n40\n1\n1\n" +
         s + "\n";
}

// The window is 0,0 .. 10,10; the drawing reaches from -100 to 100.
const std::string kBlocks =
    "0\nBLOCK\n8\n0\n2\nLONG\n70\n0\n10\n0\n20\n0\n" + Line(0, 0, 30, 0) + "0\nENDBLK\n8\n0\n";
const std::string kEntities =
    Line(2, 2, 8, 8) +            // inside
    Line(-5, 5, 5, 5) +           // crossing the left edge
    Line(-100, -100, -90, -90) +  // outside
    Line(90, 90, 100, 100) +      // outside
    Text(3, 3, "INSIDE") + Text(-80, 50, "OUTSIDE") +
    // A polyline crossing the window with no vertex in it.
    "0\nLWPOLYLINE\n8\n0\n90\n2\n70\n0\n10\n-20\n20\n6\n10\n20\n20\n6\n" +
    // Inserted outside, its block reaching in; and one whose block stays out.
    "0\nINSERT\n8\n0\n2\nLONG\n10\n-20\n20\n7\n" + "0\nINSERT\n8\n0\n2\nLONG\n10\n-20\n20\n-50\n";

struct Drawing : Read {
  Drawing() : Read(kEntities, "", kBlocks) {}
  std::string Svg(const Box* window, Counts* drawn = nullptr) {
    FILE* f = std::tmpfile();
    const Counts c = Render(list, result.layers, extent, f, nullptr, window);
    if (drawn) *drawn = c;
    std::rewind(f);
    std::string out;
    for (int ch; (ch = std::fgetc(f)) != EOF;) out += char(ch);
    std::fclose(f);
    return out;
  }
};

Box Window(double x0, double y0, double x1, double y1) {
  Box b;
  b.Add(x0, y0), b.Add(x1, y1);
  return b;
}

cairo_status_t ReadFrom(void* closure, unsigned char* data, unsigned int length) {
  return std::fread(data, 1, length, static_cast<FILE*>(closure)) == length
             ? CAIRO_STATUS_SUCCESS
             : CAIRO_STATUS_READ_ERROR;
}

// The pixels of a 400 x 400 PNG of the window that are not white.
long Ink(DISPLIST& list, const std::vector<Layer>& layers, const Box& extent, const Box& window) {
  FILE* f = std::tmpfile();
  const PngResult r = RenderPng(list, layers, extent, &window, 400, 400, f, nullptr);
  EXPECT_EQ(r.error, "");
  std::rewind(f);
  cairo_surface_t* s = cairo_image_surface_create_from_png_stream(ReadFrom, f);
  std::fclose(f);
  EXPECT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
  long ink = 0;
  const unsigned char* p = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < cairo_image_surface_get_height(s); ++y)
    for (int x = 0; x < cairo_image_surface_get_width(s); ++x) {
      const auto* px = p + y * stride + 4 * x;
      if (px[0] < 250 || px[1] < 250 || px[2] < 250) ++ink;
    }
  cairo_surface_destroy(s);
  return ink;
}
long Ink(Drawing& d, const Box& window) {
  return Ink(d.list, d.result.layers, d.extent, window);
}

}  // namespace

TEST(Window, InsideAndCrossingDrawnOutsideSkipped) {
  Drawing d;
  const Box w = Window(0, 0, 10, 10);
  Counts drawn;
  const std::string all = d.Svg(nullptr), part = d.Svg(&w, &drawn);
  EXPECT_NE(part.find("x1=\"2\" y1=\"2\""), std::string::npos) << part;   // inside
  EXPECT_NE(part.find("x1=\"-5\" y1=\"5\""), std::string::npos) << part;  // crossing
  EXPECT_EQ(part.find("x1=\"-100\""), std::string::npos) << part;         // outside
  EXPECT_EQ(part.find("x1=\"90\""), std::string::npos) << part;           // outside
  EXPECT_NE(part.find(">INSIDE<"), std::string::npos) << part;
  EXPECT_EQ(part.find(">OUTSIDE<"), std::string::npos) << part;
  EXPECT_NE(Absolute(part).find("<path d=\"M -20 6 L 20 6\""), std::string::npos) << part;
  EXPECT_NE(part.find("translate(-20 7)"), std::string::npos) << part;    // block reaches in
  EXPECT_EQ(part.find("translate(-20 -50)"), std::string::npos) << part;  // block stays out
  // Everything is drawn without the window; the window's SVG is smaller and shows the window.
  EXPECT_NE(all.find(">OUTSIDE<"), std::string::npos);
  EXPECT_NE(all.find("translate(-20 -50)"), std::string::npos);
  EXPECT_LT(part.size(), all.size());
  EXPECT_NE(part.find("viewBox=\"0 -10 10 10\""), std::string::npos) << part;
  EXPECT_EQ(drawn.entities, 6);
}

// A window on nothing is a white picture; one on a line has its ink.
TEST(Window, PngDrawsOnlyWhatMeetsIt) {
  Drawing d;
  EXPECT_EQ(Ink(d, Window(40, 40, 50, 50)), 0);
  EXPECT_GT(Ink(d, Window(0, 0, 10, 10)), 50);
  EXPECT_GT(Ink(d, Window(-95, -95, -85, -85)), 10);  // the line outside the first window
}

// A text a pixel high is greeked, not dropped: its ink lies where its capitals would, about
// as much as its glyphs leave when it is large enough to be drawn with them.
TEST(Png, TextTooSmallToReadLeavesItsInk) {
  Read d(Text(0, 0, "HOUSE 12"));  // capitals 1 unit high, 7.1 wide
  const long tiny = Ink(d.list, d.result.layers, d.extent, Window(-196, -200, 204, 200));  // 1 px
  const long large = Ink(d.list, d.result.layers, d.extent, Window(-1, -4, 9, 6));         // 40 px
  EXPECT_GE(tiny, 5);
  EXPECT_LE(tiny, 4 * 10);  // its box of 7 x 1 pixels, anti-aliased
  EXPECT_GT(large, 1000);   // glyphs
}

// An insert under two pixels is a dot of its colour, not its block's entities: it still leaves
// its ink where it stands, no more than its box holds.
TEST(Png, InsertUnderTwoPixelsIsADot) {
  Read d("0\nINSERT\n8\n0\n2\nTREE\n10\n0\n20\n0\n", "",
         "0\nBLOCK\n8\n0\n2\nTREE\n70\n0\n10\n0\n20\n0\n0\nCIRCLE\n8\n0\n10\n0\n20\n0\n40\n"
         "0.75\n0\nENDBLK\n8\n0\n");
  const long tiny = Ink(d.list, d.result.layers, d.extent, Window(-200, -200, 200, 200));  // 1.5 px
  const long large = Ink(d.list, d.result.layers, d.extent, Window(-1, -1, 1, 1));         // 300 px
  EXPECT_GE(tiny, 1);
  EXPECT_LE(tiny, 16);
  EXPECT_GT(large, 500);  // the circle itself
}

// Blocks nested five deep, each inserting the one below a thousand times, ask for 10^15 lines:
// the PNG draws what its budget allows and ends.
TEST(Png, NestedInsertsEndInTime) {
  std::string blocks =
      "0\nBLOCK\n8\n0\n2\nL0\n70\n0\n10\n0\n20\n0\n" + Line(0, 0, 1, 1) + "0\nENDBLK\n8\n0\n";
  for (int level = 1; level <= 5; ++level) {
    blocks += "0\nBLOCK\n8\n0\n2\nL" + std::to_string(level) + "\n70\n0\n10\n0\n20\n0\n";
    for (int i = 0; i < 1000; ++i)
      blocks += "0\nINSERT\n8\n0\n2\nL" + std::to_string(level - 1) + "\n10\n" +
                std::to_string(i % 10) + "\n20\n" + std::to_string(i / 10) + "\n";
    blocks += "0\nENDBLK\n8\n0\n";
  }
  Read d("0\nINSERT\n8\n0\n2\nL5\n10\n0\n20\n0\n", "", blocks);
  FILE* f = std::tmpfile();
  const PngResult r = RenderPng(d.list, d.result.layers, d.extent, nullptr, 200, 200, f, nullptr);
  std::fclose(f);
  EXPECT_EQ(r.error, "");
}

// Numbers cairo cannot transform (an arc of radius 1e99, a text 1e99 high, at the edge of what
// the reader keeps) are left out of the picture of a window, where they are millions of pixels
// across: cairo fails the whole picture on one transformation it cannot invert. The picture of
// all of such a drawing is drawn, since its scale makes them small.
TEST(Png, CraftedNumbersLeftOut) {
  Read d(Line(0, 0, 1, 1) + "0\nARC\n8\n0\n10\n5\n20\n5\n40\n1e99\n50\n0\n51\n90\n" +
         "0\nTEXT\n8\n0\n10\n0\n20\n0\n40\n1e99\n1\nBIG\n" +
         "0\nCIRCLE\n8\n0\n10\n0\n20\n0\n40\n1e100\n");
  const Box w = Window(0, 0, 1, 1);
  for (const Box* window : {&w, static_cast<const Box*>(nullptr)}) {
    FILE* f = std::tmpfile();
    const PngResult r = RenderPng(d.list, d.result.layers, d.extent, window, 100, 100, f, nullptr);
    std::fclose(f);
    EXPECT_EQ(r.error, "");
  }
}
