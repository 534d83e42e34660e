// Blocks as CAD places them: whatever the order of their definitions, with the attributes of
// their inserts, and the extent of what they (and wide polylines) draw.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "drawing.h"
#include "frontend/walks.h"
#include "output/svg.h"
#include "reading/reader.h"
#include "records.h"

using namespace dxfview;

namespace {

std::string Block(const std::string& name, const std::string& entities) {
  return "0\nBLOCK\n8\n0\n2\n" + name + "\n70\n0\n10\n0\n20\n0\n" + entities + "0\nENDBLK\n8\n0\n";
}
std::string Insert(const std::string& name, double x, double y, double deg = 0,
                   const std::string& more = "") {
  return "0\nINSERT\n8\n0\n2\n" + name + "\n10\n" + std::to_string(x) + "\n20\n" +
         std::to_string(y) + "\n50\n" + std::to_string(deg) + "\n" + more;
}
std::string Circle(double x, double y, double r) {
  return "0\nCIRCLE\n8\n0\n10\n" + std::to_string(x) + "\n20\n" + std::to_string(y) + "\n40\n" +
         std::to_string(r) + "\n";
}
std::string LayerEntry(const std::string& name, int colour, int flags = 0) {
  return "0\nLAYER\n2\n" + name + "\n70\n" + std::to_string(flags) + "\n62\n" +
         std::to_string(colour) + "\n";
}
std::string Attrib(const std::string& layer, const std::string& text, double x, double y) {
  return "0\nATTRIB\n8\n" + layer + "\n10\n" + std::to_string(x) + "\n20\n" + std::to_string(y) +
         "\n40\n1\n1\n" + text + "\n2\nTAG\n";
}

void ExpectBox(const Box& b, double x0, double y0, double x1, double y1, const char* what) {
  EXPECT_NEAR(b.x0, x0, 1e-9) << what;
  EXPECT_NEAR(b.y0, y0, 1e-9) << what;
  EXPECT_NEAR(b.x1, x1, 1e-9) << what;
  EXPECT_NEAR(b.y1, y1, 1e-9) << what;
}

std::string SvgOf(Read& d, const Box* window) {
  FILE* f = std::tmpfile();
  Render(d.list, d.result.layers, d.extent, f, nullptr, window, &d.bounds);
  std::rewind(f);
  std::string out;
  for (int ch; (ch = std::fgetc(f)) != EOF;) out += char(ch);
  std::fclose(f);
  return out;
}

}  // namespace

// OUTER inserts INNER and holds a dimension, whose blocks both come after it; model space
// holds only an insert of OUTER. Its extent, the parser's, a window on INNER's circle and the
// dimension's use all find what they draw.
TEST(BlockOrder, InsertsAndDimensionsOfBlocksDefinedLater) {
  Read d(Insert("OUTER", 10, 0), "",
         Block("OUTER", "0\nLINE\n8\n0\n10\n100\n20\n100\n11\n101\n21\n101\n" +
                            Insert("INNER", 0, 0) + "0\nDIMENSION\n8\n0\n2\n*D1\n70\n0\n") +
             Block("*D1", "0\nLINE\n8\n0\n10\n0\n20\n-5\n11\n20\n21\n-5\n") +
             Block("INNER", Circle(0, 0, 1)));
  ExpectBox(d.extent, 9, -5, 111, 101, "extent");
  ExpectBox(d.result.extent, 9, -5, 111, 101, "parser extent");
  const std::string svg = d.Svg();
  EXPECT_EQ(Count(svg, "<use "), 3) << svg;  // INNER and *D1 in OUTER, OUTER in model space
  Box window;
  window.Add(8, -2), window.Add(12, 2);  // INNER's circle alone
  EXPECT_EQ(Count(SvgOf(d, &window), "<use "), 3);
}

// ATTRIBs follow their insert: on layer 0 hidden with an off or frozen insert's layer, all of
// them with a frozen one's; one on a layer that is on, of an off insert, shows.
TEST(Attributes, HiddenWithTheirInsert) {
  Read d(Insert("TAG", 0, 0, 0, "66\n1\n") + Attrib("0", "shown", 1, 1) + "0\nSEQEND\n8\n0\n" +
             "0\nINSERT\n8\nOFF\n66\n1\n2\nTAG\n10\n10\n20\n0\n" + Attrib("0", "off", 50, 50) +
             Attrib("TAGS", "its own", 12, 1) + "0\nSEQEND\n8\nOFF\n" +
             "0\nINSERT\n8\nFROZEN\n66\n1\n2\nTAG\n10\n20\n20\n0\n" +
             Attrib("TAGS", "frozen", -50, -50) + "0\nSEQEND\n8\nFROZEN\n" +
             Attrib("0", "standing alone", 2, 2),
         "0\nTABLE\n2\nLAYER\n" + LayerEntry("OFF", -1) + LayerEntry("FROZEN", 5, 1) +
             LayerEntry("TAGS", 3) + "0\nENDTAB\n",
         Block("TAG", Circle(0, 0, 1)));
  const std::string svg = d.Svg();
  EXPECT_EQ(Count(svg, "<text"), 3) << svg;
  EXPECT_EQ(svg.find(">off<"), std::string::npos);
  EXPECT_EQ(svg.find(">frozen<"), std::string::npos);
  EXPECT_NE(svg.find(">its own<"), std::string::npos);
  ExpectBox(d.extent, -1, -1, 12, 2, "extent");
  ExpectBox(d.result.extent, -1, -1, 12, 2, "parser extent");
}

// The extent bounds what is drawn, exactly, as the parser's does.
TEST(Extent, WhatInsertsAndWidePolylinesDraw) {
  const double s = std::sqrt(0.5);
  struct Case {
    const char* what;
    std::string entities, blocks;
    double x0, y0, x1, y1;
  } cases[] = {
      {"a round block turned: its circle, not its box turned", Insert("RING", 0, 0, 45),
       Block("RING", Circle(0, 0, 10)), -10, -10, 10, 10},
      {"a square turned: its corners", Insert("SQ", 0, 0, 45),
       Block("SQ",
             "0\nLWPOLYLINE\n8\n0\n90\n4\n70\n1\n10\n-1\n20\n-1\n10\n1\n20\n-1\n10\n1\n20\n"
             "1\n10\n-1\n20\n1\n"),
       -2 * s, -2 * s, 2 * s, 2 * s},
      {"a circle in a block unevenly scaled, turned: an ellipse", Insert("OUT", 0, 0, 45),
       Block("IN", Circle(0, 0, 1)) + Block("OUT", Insert("IN", 0, 0, 0, "41\n3\n42\n1\n")),
       -std::sqrt(5.0), -std::sqrt(5.0), std::sqrt(5.0), std::sqrt(5.0)},
      {"a wide polyline's square corner: its miter",
       "0\nLWPOLYLINE\n8\n0\n90\n3\n70\n0\n43\n2\n10\n0\n20\n0\n10\n10\n20\n0\n10\n10\n20\n10\n",
       "", 0, -1, 11, 10},
      {"a wide bulge: its outer side",
       "0\nLWPOLYLINE\n8\n0\n90\n2\n70\n0\n43\n2\n10\n0\n20\n0\n42\n1\n10\n10\n20\n0\n", "", -1, -6,
       11, 0},
      {"vertices' own widths: a band",
       "0\nLWPOLYLINE\n8\n0\n90\n2\n70\n0\n10\n0\n20\n0\n40\n4\n41\n2\n10\n10\n20\n0\n", "", 0, -2,
       10, 2},
  };
  for (const Case& c : cases) {
    Read d(c.entities, "", c.blocks);
    ExpectBox(d.extent, c.x0, c.y0, c.x1, c.y1, c.what);
    ExpectBox(d.result.extent, c.x0, c.y0, c.x1, c.y1, c.what);
  }
}

// A block of thousands of circles in a row keeps a piece of each along its hull: past a few
// thousand they are bounded more coarsely, and the extent still holds what is drawn, nearly.
TEST(Extent, ABlockOfManyCurvesIsBoundedCoarsely) {
  std::string row;
  for (int i = 0; i < 6000; ++i) row += Circle(3.0 * i, 0, 1);
  Read d(Insert("ROW", 0, 0, 30), "", Block("ROW", row));
  const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6), end = 3.0 * 5999;
  const Box exact{-1, -1, end * c + 1, end * s + 1};
  for (const Box* b : {&d.extent, &d.result.extent}) {
    EXPECT_LE(b->x0, exact.x0 + 1e-9);
    EXPECT_LE(b->y0, exact.y0 + 1e-9);
    EXPECT_GE(b->x1, exact.x1 - 1e-9);
    EXPECT_GE(b->y1, exact.y1 - 1e-9);
    EXPECT_NEAR(b->x0, exact.x0, 1 + 2e-3 * end);
    EXPECT_NEAR(b->x1, exact.x1, 1 + 2e-3 * end);
    EXPECT_NEAR(b->y0, exact.y0, 1 + 2e-3 * end);
    EXPECT_NEAR(b->y1, exact.y1, 1 + 2e-3 * end);
  }
}
