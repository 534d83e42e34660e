// dxfview draws what a CAD user sees: each case is a small drawing that showed one fault, and
// what the records, the extent or the SVG must then hold.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "drawing.h"
#include "frontend/colours.h"
#include "frontend/font.h"
#include "frontend/walks.h"
#include "output/svg.h"
#include "reading/reader.h"
#include "records.h"

using namespace dxfview;

// A closed polyline of two vertices and bulges -1 is a full circle: its closing segment is
// half of it.
TEST(Extent, ClosedPolylineCountsItsClosingBulge) {
  Read d("0\nLWPOLYLINE\n8\n0\n90\n2\n70\n1\n10\n0\n20\n0\n42\n-1\n10\n4\n20\n0\n42\n-1\n");
  EXPECT_NEAR(d.extent.y0, -2, 1e-9);
  EXPECT_NEAR(d.extent.y1, 2, 1e-9);
  EXPECT_NEAR(d.result.extent.y0, -2, 1e-9);  // the parser's extent agrees
}

// A 3DFACE is four edges in 1-2-3-4 order, never filled; group 70 hides edges (1: 1-2, 2: 2-3,
// 4: 3-4, 8: 4-1).
TEST(Face3d, VisibleEdgesInOrderAndUnfilled) {
  const std::string face =
      "0\n3DFACE\n8\n0\n10\n0\n20\n0\n30\n0\n11\n4\n21\n0\n31\n1\n12\n4\n22\n3\n32\n2\n"
      "13\n0\n23\n3\n33\n0\n";
  struct Case {
    const char* flags;
    const char* path;
  } cases[] = {
      {"", "M 0 0 L 4 0 L 4 3 L 0 3 L 0 0\""},
      {"70\n5\n", "M 4 0 L 4 3 M 0 3 L 0 0\""},
      {"70\n15\n", nullptr},  // all hidden: nothing to draw
  };
  for (const Case& c : cases) {
    Read d(face + c.flags);
    const std::string svg = Absolute(d.Svg());
    EXPECT_EQ(svg.find("<polygon"), std::string::npos) << c.flags;
    if (c.path != nullptr)
      EXPECT_NE(svg.find(std::string("<path d=\"") + c.path), std::string::npos) << svg;
    else
      EXPECT_EQ(svg.find("<path"), std::string::npos) << svg;
    EXPECT_EQ(d.extent.x1, 4);
    EXPECT_EQ(d.extent.y1, 3);
  }
}

namespace {

std::string LayerEntry(const std::string& name, int colour, int flags = 0) {
  return "0\nLAYER\n2\n" + name + "\n70\n" + std::to_string(flags) + "\n62\n" +
         std::to_string(colour) + "\n";
}
std::string Table(const std::string& layers) {
  return "0\nTABLE\n2\nLAYER\n" + layers + "0\nENDTAB\n";
}

}  // namespace

// An off layer (negative colour) and a frozen one (flag 1) are neither drawn nor in the extent.
TEST(Layers, OffAndFrozenAreNotDrawn) {
  Read d(
      "0\nCIRCLE\n8\nSHOWN\n10\n0\n20\n0\n40\n1\n"
      "0\nCIRCLE\n8\nOFF\n10\n100\n20\n0\n40\n1\n"
      "0\nCIRCLE\n8\nFROZEN\n10\n0\n20\n100\n40\n1\n",
      Table(LayerEntry("SHOWN", 3) + LayerEntry("OFF", -1) + LayerEntry("FROZEN", 5, 1)));
  EXPECT_EQ(Count(d.Svg(), "<circle"), 1);
  EXPECT_EQ(d.extent.x1, 1);
  EXPECT_EQ(d.extent.y1, 1);
  EXPECT_EQ(d.result.extent.x1, 1);  // the parser's extent agrees
}

// Past the 255th layer every layer keeps its own colour.
TEST(Layers, ThousandsKeepTheirColours) {
  std::string layers, lines;
  for (int i = 0; i < 1000; ++i) {
    layers += LayerEntry("L" + std::to_string(i), 1 + i % 6);
    lines += "0\nLINE\n8\nL" + std::to_string(i) + "\n10\n0\n20\n" + std::to_string(i) +
             "\n11\n1\n21\n" + std::to_string(i) + "\n";
  }
  Read d(lines, Table(layers));
  const std::string svg = d.Svg();
  std::size_t at = 0;
  for (int i = 0; i < 1000; ++i) {
    at = svg.find("<line", at + 1);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(svg.compare(svg.find("stroke=\"", at) + 8, 7, AciColour(1 + i % 6)), 0) << i;
  }
}

// DXF names are not case-sensitive: layers and blocks.
TEST(Layers, NamesMatchWhateverTheirCase) {
  Read d("0\nINSERT\n8\nwalls\n2\nDOOR\n10\n0\n20\n0\n0\nINSERT\n8\n0\n2\ndoor\n10\n5\n20\n0\n",
         Table(LayerEntry("Walls", 1)),
         "0\nBLOCK\n8\n0\n2\nDoor\n70\n0\n10\n0\n20\n0\n"
         "0\nLINE\n8\n0\n10\n0\n20\n0\n11\n0\n21\n2\n0\nENDBLK\n8\n0\n");
  const std::string svg = d.Svg();
  EXPECT_EQ(Count(svg, "<use href=\"#b0\""), 2) << svg;
  EXPECT_EQ(d.extent.y1, 2);
  EXPECT_NE(svg.find("stroke=\"#ff0000\""), std::string::npos) << svg;  // layer Walls, red
}

// In a block, BYLAYER on layer 0 takes the insert's layer's colour, BYBLOCK the insert's own.
TEST(Layers, LayerZeroInABlockTakesTheInsertsLayerColour) {
  Read d("0\nINSERT\n8\nRED\n62\n5\n2\nMARK\n10\n0\n20\n0\n", Table(LayerEntry("RED", 1)),
         "0\nBLOCK\n8\n0\n2\nMARK\n70\n0\n10\n0\n20\n0\n"
         "0\nLINE\n8\n0\n10\n0\n20\n0\n11\n1\n21\n0\n"         // layer 0, BYLAYER
         "0\nLINE\n8\n0\n62\n0\n10\n0\n20\n1\n11\n1\n21\n1\n"  // BYBLOCK
         "0\nENDBLK\n8\n0\n");
  const std::string svg = d.Svg();
  EXPECT_NE(svg.find("<line x1=\"0\" y1=\"0\" x2=\"1\" y2=\"0\" />"), std::string::npos) << svg;
  EXPECT_NE(svg.find("y1=\"1\" x2=\"1\" y2=\"1\" stroke=\"currentColor\""), std::string::npos);
  const std::size_t use = svg.find("<use ");
  ASSERT_NE(use, std::string::npos);
  const std::string tag = svg.substr(use, svg.find('>', use) - use);
  EXPECT_NE(tag.find("color=\"#0000ff\""), std::string::npos) << tag;   // the insert's colour
  EXPECT_NE(tag.find("stroke=\"#ff0000\""), std::string::npos) << tag;  // its layer's
  EXPECT_NE(tag.find("fill=\"#ff0000\""), std::string::npos) << tag;
}

// A MINSERT is its block at every place of a grid, the spacing along the insert's rotated axes.
TEST(Minsert, EveryCopyOfTheGridIsDrawnAndInTheExtent) {
  Read d("0\nINSERT\n8\n0\n2\nCELL\n10\n10\n20\n10\n50\n90\n70\n3\n71\n2\n44\n30\n45\n20\n", "",
         "0\nBLOCK\n8\n0\n2\nCELL\n70\n0\n10\n0\n20\n0\n"
         "0\nLINE\n8\n0\n10\n0\n20\n0\n11\n10\n21\n0\n0\nENDBLK\n8\n0\n");
  const std::string svg = d.Svg();
  // A row of the three columns, used once per row: the copy at (60, 20) is the row's third
  // column in the second row.
  EXPECT_EQ(Count(svg, "<use "), 3 + 2) << svg;
  EXPECT_NE(svg.find("transform=\"translate(0 0) translate(60 0)\""), std::string::npos) << svg;
  EXPECT_NE(svg.find("transform=\"translate(10 10) rotate(90) translate(0 20)\""),
            std::string::npos)
      << svg;
  // Rotated a quarter turn: columns run up, rows to the left.
  EXPECT_NEAR(d.extent.x0, -10, 1e-9);
  EXPECT_NEAR(d.extent.x1, 10, 1e-9);
  EXPECT_NEAR(d.extent.y0, 10, 1e-9);
  EXPECT_NEAR(d.extent.y1, 80, 1e-9);
  EXPECT_NEAR(d.result.extent.y1, 80, 1e-9);
}

// Entities of the ENTITIES section in paper space (group 67) are left out of model space, and
// counted.
TEST(PaperSpace, LeftOutAndCounted) {
  Read d(
      "0\nLINE\n8\n0\n10\n0\n20\n0\n11\n1\n21\n1\n"
      "0\nLINE\n8\n0\n67\n1\n10\n0\n20\n0\n11\n500\n21\n500\n"
      "0\nLWPOLYLINE\n8\n0\n67\n1\n90\n2\n70\n0\n10\n0\n20\n0\n10\n-50\n20\n0\n"
      "0\nCIRCLE\n8\n0\n10\n0\n20\n0\n40\n0.5\n");
  std::string kinds;
  for (const ENTITA& e : d.records) kinds += e.Ch1;
  EXPECT_EQ(kinds, "LC");
  EXPECT_EQ(d.result.entities, 2);
  EXPECT_EQ(d.result.paper.at("line"), 1);
  EXPECT_EQ(d.result.paper.at("polyline"), 1);
  EXPECT_EQ(d.extent.x1, 1);
  EXPECT_EQ(d.extent.x0, -0.5);
  EXPECT_EQ(d.result.extent.x1, 1);
}

// An extrusion of (0, 0, -1) mirrors an entity's own coordinate system: seen from above, its x
// runs the other way and its angles turn clockwise. The records hold what is seen from above.
TEST(Extrusion, MirroredEntitiesLandWhereSeenFromAbove) {
  const std::string down = "210\n0\n220\n0\n230\n-1\n";
  struct Case {
    std::string entity;
    char kind;
    std::vector<double> values;  // the first record's, then its continuation's
  } cases[] = {
      {"0\nCIRCLE\n8\n0\n10\n-30\n20\n30\n40\n15\n" + down, kCircle, {30, 30, 15}},
      {"0\nARC\n8\n0\n10\n-30\n20\n30\n40\n15\n50\n0\n51\n60\n" + down,
       kArc,
       {30, 30, 15, 120, 180}},
      {"0\nSOLID\n8\n0\n10\n-10\n20\n10\n11\n-40\n21\n10\n12\n-10\n22\n40\n13\n-30\n23\n50\n" +
           down,
       kSolid,
       {10, 10, 40, 10, 0, 10, 40, 30, 50}},
      {"0\nLWPOLYLINE\n8\n0\n90\n2\n70\n0\n10\n-10\n20\n10\n42\n0.5\n10\n-40\n20\n10\n" + down,
       kPoly,
       {2, 0, 0, 0, 0, 10, 10, -0.5}},
      {"0\nINSERT\n8\n0\n2\nB\n10\n-30\n20\n20\n50\n30\n" + down, kInsert, {30, 20, -1, 1, -30}},
      {"0\nTEXT\n8\n0\n10\n-10\n20\n40\n40\n5\n50\n10\n1\nT\n" + down,
       kText,
       {10, 40, 5, -10, 0, 10, 40, 1, 2}},
      {"0\nMTEXT\n8\n0\n10\n90\n20\n20\n40\n5\n71\n7\n1\nM\n" + down, kMText, {90, 20, 5, 0, 23}},
      {"0\nELLIPSE\n8\n0\n10\n50\n20\n30\n11\n30\n21\n0\n40\n0.5\n41\n0\n42\n1.5707963267948966\n" +
           down,
       kEllipse,
       {50, 30, 30, 0, 0.5, -1.5707963267948966, 0}},
  };
  for (const Case& c : cases) {
    Read d(c.entity);
    std::size_t at = 0;
    while (at < d.records.size() && d.records[at].Ch1 != c.kind) ++at;
    ASSERT_LT(at, d.records.size()) << c.entity;
    std::vector<double> got;
    for (std::size_t i = at; i < d.records.size() && i < at + 2; ++i) {
      const ENTITA& e = d.records[i];
      for (double v :
           {double(e.Val1), double(e.Val2), double(e.Val3), double(e.Val4), double(e.Val5)})
        got.push_back(v);
    }
    ASSERT_GE(got.size(), c.values.size()) << c.entity;
    for (std::size_t i = 0; i < c.values.size(); ++i)
      EXPECT_NEAR(got[i], c.values[i], 1e-9) << c.entity << " value " << i;
  }
}

// A DIMENSION is drawn as the anonymous block of its geometry.
TEST(Dimension, DrawnAsTheBlockItNames) {
  Read d(
      "0\nDIMENSION\n8\n0\n2\n*D1\n10\n0\n20\n0\n11\n5\n21\n1\n70\n0\n"
      "13\n0\n23\n0\n14\n10\n24\n0\n",
      "",
      "0\nBLOCK\n8\n0\n2\nOTHER\n70\n0\n10\n0\n20\n0\n0\nENDBLK\n8\n0\n"
      "0\nBLOCK\n8\n0\n2\n*D1\n70\n1\n10\n0\n20\n0\n"
      "0\nLINE\n8\n0\n10\n0\n20\n2\n11\n10\n21\n2\n0\nENDBLK\n8\n0\n");
  EXPECT_TRUE(d.result.skipped.empty());
  EXPECT_EQ(Count(d.Svg(), "<use href=\"#b1\""), 1);  // its block, not its layer
  EXPECT_EQ(d.extent.x1, 10);
  EXPECT_EQ(d.extent.y1, 2);
}

// A polyline's constant width is drawn: a band that wide.
TEST(Polyline, ConstantWidthIsDrawn) {
  struct Case {
    std::string entity;
    const char* width;  // null: none drawn
  } cases[] = {
      {"0\nLWPOLYLINE\n8\n0\n90\n2\n70\n0\n43\n3\n10\n0\n20\n0\n10\n10\n20\n0\n", "3"},
      {"0\nLWPOLYLINE\n8\n0\n90\n2\n70\n0\n10\n0\n20\n0\n40\n6\n41\n1\n10\n10\n20\n0\n40\n1\n41\n1"
       "\n",
       nullptr},  // it changes along the polyline
      {"0\nPOLYLINE\n8\n0\n66\n1\n10\n0\n20\n0\n30\n0\n70\n0\n40\n2\n41\n2\n" + Vertex(0, 0, 0) +
           Vertex(10, 0, 0) + "0\nSEQEND\n8\n0\n",
       "2"},
  };
  for (const Case& c : cases) {
    const std::string svg = Read(c.entity).Svg();
    const std::size_t at = svg.find("style=\"stroke-width:");
    if (c.width == nullptr) {
      EXPECT_EQ(at, std::string::npos) << svg;
      continue;
    }
    ASSERT_NE(at, std::string::npos) << svg;
    EXPECT_EQ(svg.compare(at + 20, std::strlen(c.width) + 1, std::string(c.width) + ";"), 0) << svg;
  }
}

// A linetype's dashes (the LTYPE table, scaled by $LTSCALE) are drawn, whether the entity names
// it or its layer does.
TEST(Linetype, DashesFromTheTableScaled) {
  const std::string header = "0\nSECTION\n2\nHEADER\n9\n$LTSCALE\n40\n2\n0\nENDSEC\n";
  const std::string tables =
      "0\nTABLE\n2\nLTYPE\n0\nLTYPE\n2\nDASHED\n70\n0\n3\n_ _\n72\n65\n73\n2\n40\n0.75\n"
      "49\n0.5\n74\n0\n49\n-0.25\n74\n0\n"
      "0\nLTYPE\n2\nDOT\n70\n0\n3\n.\n72\n65\n73\n2\n40\n0.2\n49\n0\n74\n0\n49\n-0.2\n74\n0\n"
      "0\nENDTAB\n"
      "0\nTABLE\n2\nLAYER\n0\nLAYER\n2\nHIDDEN\n70\n0\n62\n1\n6\nDASHED\n0\nENDTAB\n";
  const std::string entities =
      "0\nLINE\n8\n0\n6\nDASHED\n10\n0\n20\n0\n11\n10\n21\n0\n"
      "0\nLINE\n8\nHIDDEN\n10\n0\n20\n1\n11\n10\n21\n1\n"
      "0\nLINE\n8\n0\n6\nDOT\n10\n0\n20\n2\n11\n10\n21\n2\n"
      "0\nLINE\n8\n0\n6\nCONTINUOUS\n10\n0\n20\n3\n11\n10\n21\n3\n";
  const char* tmp = std::getenv("TMPDIR");
  const std::string path =
      std::string(tmp && *tmp ? tmp : "/tmp") + "/" + std::to_string(getpid()) + "-ltype.dxf";
  std::ofstream(path) << header << "0\nSECTION\n2\nTABLES\n"
                      << tables << "0\nENDSEC\n"
                      << "0\nSECTION\n2\nENTITIES\n"
                      << entities << "0\nENDSEC\n0\nEOF\n";
  DISPLIST list;
  const ReadResult read = ReadDxf(path, list);
  std::remove(path.c_str());
  ASSERT_TRUE(read.ok);
  EXPECT_EQ(read.entities, 4);
  Counts c;
  const Box extent = Extent(list, &c, nullptr);
  EXPECT_EQ(c.entities, 4);
  EXPECT_EQ(extent.x0, 0);
  FILE* f = std::tmpfile();
  Render(list, read.layers, extent, f, nullptr);
  std::rewind(f);
  std::string svg;
  for (int ch; (ch = std::fgetc(f)) != EOF;) svg += char(ch);
  std::fclose(f);
  std::vector<std::string> dashes;
  for (std::size_t at = svg.find("<line"); at != std::string::npos;
       at = svg.find("<line", at + 1)) {
    const std::string tag = svg.substr(at, svg.find('>', at) - at);
    const std::size_t d = tag.find("stroke-dasharray=\"");
    dashes.push_back(d == std::string::npos ? ""
                                            : tag.substr(d + 18, tag.find('"', d + 18) - d - 18));
  }
  EXPECT_EQ(dashes, (std::vector<std::string>{"1 0.5", "1 0.5", "0 0.4", ""}));
}

// A polyline whose width changes along it is drawn as bands: a straight segment a polygon from
// its start width to its end width.
TEST(Polyline, ChangingWidthsDrawnAsBands) {
  for (const std::string& entity :
       {std::string(
            "0\nLWPOLYLINE\n8\n0\n90\n2\n70\n0\n10\n0\n20\n0\n40\n4\n41\n2\n10\n10\n20\n0\n"),
        "0\nPOLYLINE\n8\n0\n66\n1\n10\n0\n20\n0\n30\n0\n70\n0\n" +
            Vertex(0, 0, 0, "40\n4\n41\n2\n") + Vertex(10, 0, 0) + "0\nSEQEND\n8\n0\n"}) {
    const std::string svg = Read(entity).Svg();
    EXPECT_NE(svg.find("<polygon points=\"0,2 10,1 10,-1 0,-2\""), std::string::npos) << svg;
  }
}

// A leader's arrowhead (its flag 71) is a filled triangle at its first vertex, pointing away
// from the second, as long as the drawing's $DIMASZ times $DIMSCALE and a third as wide.
TEST(Leader, ArrowheadAtItsFirstVertex) {
  // Its second vertex repeats the first: the third gives the direction.
  const std::string vertices = "76\n3\n10\n0\n20\n0\n10\n0\n20\n0\n10\n0\n20\n10\n";
  const std::string on = "0\nLEADER\n8\n0\n71\n1\n" + vertices;
  const std::string dstyle = "1001\nACAD\n1000\nDSTYLE\n1002\n{\n1070\n41\n1040\n6\n1002\n}\n";
  struct Case {
    std::string entity, header, polygon;  // polygon: "" for none
  } cases[] = {
      {on, "9\n$DIMASZ\n40\n2\n9\n$DIMSCALE\n40\n1.5\n", "<polygon points=\"0,0 -0.5,3 0.5,3\""},
      {on, "", "<polygon points=\"0,0 -0.03,0.18 0.03,0.18\""},  // the default size
      // No flag: on; the size its own extended data gives.
      {"0\nLEADER\n8\n0\n" + vertices + dstyle, "9\n$DIMASZ\n40\n2\n",
       "<polygon points=\"0,0 -1,6 1,6\""},
      {"0\nLEADER\n8\n0\n71\n0\n" + vertices, "9\n$DIMASZ\n40\n2\n", ""},
  };
  for (const Case& c : cases) {
    Read d(c.entity, "", "", c.header);
    const std::string svg = Absolute(d.Svg());
    if (!c.polygon.empty()) EXPECT_LE(d.bounds.x0, -0.03) << svg;  // the picture holds it
    if (c.polygon.empty())
      EXPECT_EQ(svg.find("<polygon"), std::string::npos) << svg;
    else
      EXPECT_NE(svg.find(c.polygon), std::string::npos) << svg;
    EXPECT_NE(svg.find("<path d=\"M 0 0 L"), std::string::npos) << svg;  // the leader's line
  }
}

namespace {
// The stroke width each <line> is drawn with, in pixels of the SVG (0: the picture's line).
std::vector<double> LineWidths(const std::string& svg) {
  double vw = 0, vh = 0, w = 0;
  std::sscanf(svg.c_str() + svg.find("viewBox=\""), "viewBox=\"%*f %*f %lf %lf\" width=\"%lf", &vw,
              &vh, &w);
  std::vector<double> out;
  for (std::size_t at = svg.find("<line"); at != std::string::npos;
       at = svg.find("<line", at + 1)) {
    const std::string tag = svg.substr(at, svg.find('>', at) - at);
    const std::size_t s = tag.find("stroke-width:");
    out.push_back(s == std::string::npos ? 0 : std::atof(tag.c_str() + s + 13) * w / vw);
  }
  return out;
}
}  // namespace

// Lineweights (group 370, hundredths of a millimetre; BYLAYER from the layer's) are drawn when
// the drawing displays them ($LWDISPLAY), as pixels at 96 per inch, never thinner than the
// picture's line of 1.2 pixels.
TEST(Lineweight, DrawnWhenTheDrawingShowsThem) {
  const std::string tables =
      "0\nTABLE\n2\nLAYER\n0\nLAYER\n2\nTHICK\n70\n0\n62\n1\n370\n100\n"
      "0\nENDTAB\n";
  std::string lines;
  const char* weights[] = {"370\n50\n", "", "370\n-3\n", "370\n13\n", "370\n-2\n"};
  double y = 0;
  for (const char* w : weights) {
    const std::string layer = y == 1 ? "THICK" : "0";
    lines += "0\nLINE\n8\n" + layer + "\n" + w + "10\n0\n20\n" + std::to_string(y) +
             "\n11\n16\n21\n" + std::to_string(y) + "\n";
    ++y;
  }
  lines += "0\nLINE\n8\nTHICK\n370\n-1\n10\n0\n20\n5\n11\n16\n21\n5\n";
  const double px = 96 / 25.4;
  const std::vector<double> widths =
      LineWidths(Read(lines, tables, "", "9\n$LWDISPLAY\n290\n1\n").Svg());
  ASSERT_EQ(widths.size(), 6u);
  const double want[] = {0.5 * px, 1.0 * px, 0, 0, 0, 1.0 * px};
  for (std::size_t i = 0; i < widths.size(); ++i) EXPECT_NEAR(widths[i], want[i], 1e-6) << i;
  for (double w : LineWidths(Read(lines, tables).Svg())) EXPECT_EQ(w, 0);  // not displayed
}

// An entity's own linetype scale (group 48) scales its dashes beyond $LTSCALE's.
TEST(Linetype, EntityScaleScalesItsDashes) {
  const std::string tables =
      "0\nTABLE\n2\nLTYPE\n0\nLTYPE\n2\nDASHED\n70\n0\n3\n_ _\n72\n65\n73\n2\n40\n0.75\n"
      "49\n0.5\n74\n0\n49\n-0.25\n74\n0\n0\nENDTAB\n";
  const std::string line = "0\nLINE\n8\n0\n6\nDASHED\n10\n0\n20\n0\n11\n10\n21\n0\n";
  const std::string svg =
      Read(line + "48\n3\n" + line + line + "48\n3\n", tables, "", "9\n$LTSCALE\n40\n2\n").Svg();
  std::vector<std::string> dashes;
  for (std::size_t at = svg.find("stroke-dasharray=\""); at != std::string::npos;
       at = svg.find("stroke-dasharray=\"", at + 1))
    dashes.push_back(svg.substr(at + 18, svg.find('"', at + 18) - at - 18));
  EXPECT_EQ(dashes, (std::vector<std::string>{"3 1.5", "1 0.5", "3 1.5"})) << svg;
}

// A circle, an arc or an ellipse whose plane is tilted (its extrusion neither up nor down) is
// seen from above as an ellipse: here the plane turned 60 degrees about the x axis, so that
// its OCS y axis shrinks to half seen from above (and the x axis points the world's -x).
TEST(Extrusion, TiltedCirclesAndEllipsesSeenFromAboveAreEllipses) {
  const std::string tilted = "210\n0\n220\n0.8660254037844386\n230\n0.5\n";
  struct Case {
    std::string entity;
    const char* kind;     // what it is counted as
    double major, ratio;  // seen from above
    Box extent;           // x0 y0 x1 y1
  } cases[] = {
      {"0\nCIRCLE\n8\n0\n10\n0\n20\n0\n40\n2\n" + tilted, "circle", 2, 0.5, {-2, -1, 2, 1}},
      // A quarter from the OCS x axis to its y axis: from (-2, 0) to (0, -1).
      {"0\nARC\n8\n0\n10\n0\n20\n0\n40\n2\n50\n0\n51\n90\n" + tilted,
       "arc",
       2,
       0.5,
       {-2, -1, 0, 0}},
      // Its minor axis, extrusion x major axis, tilts as the OCS y axis does.
      {"0\nELLIPSE\n8\n0\n10\n0\n20\n0\n11\n2\n21\n0\n40\n0.5\n41\n0\n42\n6.283185307179586\n" +
           tilted,
       "ellipse",
       2,
       0.25,
       {-2, -0.5, 2, 0.5}},
  };
  for (const Case& c : cases) {
    Read d(c.entity);
    ASSERT_EQ(d.Of(kEllipse).size(), 1u) << c.entity;
    EXPECT_TRUE(d.Of(kCircle).empty() && d.Of(kArc).empty()) << c.entity;
    const ENTITA e = d.Of(kEllipse)[0];
    EXPECT_NEAR(std::hypot(double(e.Val3), double(e.Val4)), c.major, 1e-9) << c.entity;
    EXPECT_NEAR(e.Val5, c.ratio, 1e-9) << c.entity;
    EXPECT_STREQ(KindName(e.Ch1, Flags(e)), c.kind);
    EXPECT_NEAR(d.extent.x0, c.extent.x0, 1e-3) << c.entity;
    EXPECT_NEAR(d.extent.y0, c.extent.y0, 1e-3) << c.entity;
    EXPECT_NEAR(d.extent.x1, c.extent.x1, 1e-3) << c.entity;
    EXPECT_NEAR(d.extent.y1, c.extent.y1, 1e-3) << c.entity;
  }
}

// A POLYLINE's widths (40, 41) are its vertices' defaults: vertices with widths of their own are
// drawn with theirs, not with the header's as one constant width.
TEST(Polyline, VerticesWithWidthsOfTheirOwn) {
  const std::string head = "0\nPOLYLINE\n8\n0\n66\n1\n70\n0\n40\n1.7\n41\n1.7\n";
  const std::string own = "40\n0.02\n41\n0.02\n";
  auto vertex = [](int x, const std::string& widths) {
    return "0\nVERTEX\n8\n0\n10\n" + std::to_string(x) + "\n20\n0\n" + widths;
  };
  struct Case {
    std::string vertices;
    double constant, vertex_width;
  } cases[] = {
      {vertex(0, own) + vertex(10, own), 0, 0.02},
      {vertex(0, "") + vertex(10, ""), 1.7, 1.7},  // the header's, for all
  };
  for (const Case& c : cases) {
    Read d(head + c.vertices + "0\nSEQEND\n8\n0\n");
    const std::vector<ENTITA> poly = d.Of(kPoly), vertices = d.Of(kVertex);
    ASSERT_EQ(poly.size(), 1u);
    ASSERT_EQ(vertices.size(), 2u);
    const double constant = poly[0].Val2, vertex_width = vertices[0].Val4;  // packed records
    EXPECT_EQ(constant, c.constant);
    EXPECT_EQ(vertex_width, c.vertex_width);
  }
}

// A leader's arrowhead is as large as its dimension style (group 3) makes it, else as the
// header's.
TEST(Leader, ArrowheadOfItsDimensionStyle) {
  const std::string tables =
      "0\nTABLE\n2\nDIMSTYLE\n0\nDIMSTYLE\n2\nBIG\n41\n2.5\n0\nDIMSTYLE\n2\nSCALED\n40\n2\n41\n1."
      "5\n"
      "0\nDIMSTYLE\n2\nPLAIN\n0\nENDTAB\n";
  const std::string header = "9\n$DIMASZ\n40\n0.5\n";
  struct Case {
    const char* style;
    double arrow;
  } cases[] = {{"BIG", 2.5}, {"SCALED", 3}, {"PLAIN", 0.5}, {"UNKNOWN", 0.5}, {nullptr, 0.5}};
  for (const Case& c : cases) {
    const std::string style = c.style ? std::string("3\n") + c.style + "\n" : "";
    Read d("0\nLEADER\n8\n0\n" + style + "76\n2\n10\n0\n20\n0\n10\n0\n20\n10\n", tables, "",
           header);
    const std::vector<ENTITA> poly = d.Of(kPoly);
    ASSERT_EQ(poly.size(), 1u) << c.arrow;
    const double arrow = poly[0].Val3;  // packed records
    EXPECT_DOUBLE_EQ(arrow, c.arrow) << (c.style ? c.style : "none");
  }
}

// Strings of a drawing before R2007 that names no code page ($DWGCODEPAGE) are ANSI_1252, as
// CAD programs write them: 0x95 is a bullet, 0x97 an em dash. One without a version keeps its
// bytes (UTF-8, as hand-made drawings are).
TEST(Text, ADrawingBeforeR2007WithoutACodePageIsAnsi1252) {
  struct Case {
    const char* header;
    const char* text;
    const char* read;
  } cases[] = {
      {"9\n$ACADVER\n1\nAC1015\n", "\x95 a\x97.", "\xe2\x80\xa2 a\xe2\x80\x94."},
      {"9\n$ACADVER\n1\nAC1009\n", "\x95", "\xe2\x80\xa2"},
      {"", "\xc3\xa9", "\xc3\xa9"},
  };
  for (const Case& c : cases) {
    Read d(std::string("0\nTEXT\n8\n0\n10\n0\n20\n0\n40\n1\n1\n") + c.text + "\n", "", "",
           c.header);
    ASSERT_EQ(d.Of(kText).size(), 1u);
    bool found = false;
    for (const std::string& t : d.texts) found = found || t == c.read;
    EXPECT_TRUE(found) << c.header;
  }
}

// A hatch's seed points (after its group 98) are no part of its boundary.
TEST(Hatch, SeedPointsAreNoBoundary) {
  Read d(
      "0\nHATCH\n8\n0\n2\nANSI31\n70\n0\n71\n0\n91\n1\n92\n3\n72\n0\n73\n1\n93\n3\n10\n0\n20\n0"
      "\n10\n10\n20\n0\n10\n10\n20\n10\n97\n0\n75\n0\n76\n1\n52\n0\n41\n1\n77\n0\n78\n1\n53\n45\n"
      "43\n0\n44\n0\n45\n-1\n46\n1\n79\n0\n98\n1\n10\n5\n20\n5\n");
  const std::vector<ENTITA> path = d.Of(kHatchPath);
  ASSERT_EQ(path.size(), 4u);  // three vertices and the way back to the first
  for (const ENTITA& p : path) {
    const double x = p.Val1, y = p.Val2;
    EXPECT_FALSE(x == 5 && y == 5);
  }
}
