// Drawings the fuzzing of the whole path (read, list, walks, picture) found read or walked
// wrong: each case is the smallest drawing that showed it, and what must hold instead.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "drawing.h"
#include "frontend/walks.h"
#include "records.h"

using namespace dxfview;

namespace {

const char kALine[] = "0\nLINE\n8\n0\n10\n0\n20\n0\n11\n1\n21\n1\n";

std::vector<ENTITA> All(DISPLIST& list) {
  std::vector<ENTITA> out;
  for (ENTITA* e = list.First(); e != nullptr; e = list.Next()) out.push_back(*e);
  return out;
}

}  // namespace

// A VERTEX may stand anywhere in a file: one outside a POLYLINE is nobody's vertex, not
// one of record 0, and the extent (which --check compares with the list's) is the line's.
TEST(FoundByFuzzing, VertexOutsideAPolylineIsNobodys) {
  const std::string vertex = "0\nVERTEX\n8\n0\n10\n5\n20\n7\n";
  const std::string polyline =
      "0\nPOLYLINE\n8\n0\n66\n1\n0\nVERTEX\n8\n0\n10\n0\n20\n0\n0\nVERTEX\n8\n0\n10\n1\n20\n0\n"
      "0\nSEQEND\n8\n0\n";
  const std::string lwpolyline = "0\nLWPOLYLINE\n8\n0\n90\n2\n10\n0\n20\n0\n10\n1\n20\n1\n";
  for (const std::string& entities : {vertex + kALine, kALine + vertex, polyline + vertex,
                                      polyline + kALine + vertex, lwpolyline + vertex}) {
    Read d(entities);
    for (const ENTITA& v : d.Of(kVertex)) EXPECT_NE(double(v.Val1), 5) << entities;
    EXPECT_EQ(d.result.skipped["VERTEX outside a POLYLINE"], 1) << entities;
    EXPECT_LE(d.extent.y1, 1) << entities;
    EXPECT_LE(d.result.extent.y1, 1) << entities;
  }
}

// The fields of a hatch edge that the file did not give are not read (dxflib, which dxfview
// read with before, left them as the stack had them). A polyline loop's group 72 (its bulge flag)
// turned its defined edge into an arc of no given centre or radius; an arc edge without its radius
// is one of radius 0.
TEST(FoundByFuzzing, HatchEdgesOfFieldsNeverGiven) {
  struct Case {
    const char* hatch;
    double x, y;  // every point of its boundary
  } cases[] = {
      {"0\nHATCH\n8\n0\n92\n2\n10\n3\n20\n4\n72\n2\n", 3, 4},
      {"0\nHATCH\n8\n0\n91\n1\n92\n1\n93\n1\n72\n2\n10\n3\n20\n4\n73\n1\n", 3, 4},
      {"0\nHATCH\n8\n0\n91\n1\n92\n1\n93\n1\n72\n3\n10\n3\n20\n4\n73\n0\n", 3, 4},
  };
  for (const Case& c : cases) {
    Read d(std::string(c.hatch) + kALine);
    const std::vector<ENTITA> path = d.Of(kHatchPath);
    EXPECT_FALSE(path.empty()) << c.hatch;
    for (const ENTITA& p : path) {
      EXPECT_EQ(double(p.Val1), c.x) << c.hatch;
      EXPECT_EQ(double(p.Val2), c.y) << c.hatch;
    }
  }
}

// A hatch is selected by its boundary, not by its flags, and its copy moves its points only:
// a bulge and a step are not a second point.
TEST(FoundByFuzzing, HatchSelectedByItsBoundaryAndCopiedWhole) {
  Read d(
      "0\nHATCH\n8\n0\n70\n1\n91\n1\n92\n2\n72\n1\n73\n1\n93\n3\n"
      "10\n10\n20\n10\n42\n0.5\n10\n12\n20\n10\n10\n12\n20\n12\n");
  Box nowhere;
  nowhere.Add(0, 0), nowhere.Add(2, 2);  // where the flags (1, 0) are, not the hatch
  EXPECT_EQ(Select(d.list, nowhere, nullptr).selected, 0);
  Box corner;
  corner.Add(11.5, 11.5), corner.Add(12.5, 12.5);
  EXPECT_EQ(Select(d.list, corner, nullptr).selected, 1);
  for (double shift : {100.0, 1e300}) {
    Read e(
        "0\nHATCH\n8\n0\n70\n1\n91\n1\n92\n2\n72\n1\n73\n1\n93\n3\n"
        "10\n10\n20\n10\n42\n0.5\n10\n12\n20\n10\n10\n12\n20\n12\n");
    Select(e.list, corner, nullptr);
    EXPECT_EQ(CopySelected(e.list, shift, shift, nullptr).copies, 1);
    const std::vector<ENTITA> all = All(e.list);
    std::vector<ENTITA> original, copy;
    for (const ENTITA& r : all)
      if (r.Ch1 == kHatchPath) (Flags(r) & kCopy ? copy : original).push_back(r);
    ASSERT_EQ(copy.size(), original.size()) << shift;
    for (std::size_t i = 0; i < copy.size(); ++i) {
      EXPECT_EQ(double(copy[i].Val1), original[i].Val1 + shift);
      EXPECT_EQ(double(copy[i].Val3), double(original[i].Val3));  // the bulge
      EXPECT_EQ(double(copy[i].Val4), double(original[i].Val4));  // the step
    }
    ASSERT_FALSE(copy.empty());
    EXPECT_EQ(double(copy[0].Val4), 0);  // the copy's path starts with a loop
    std::string svg;
    {
      Counts c;
      Box b;
      e.extent = Extent(e.list, &c, nullptr, &b);
      e.bounds = b;
      svg = e.Svg();
    }
    EXPECT_EQ(svg.find("<path d=\"l"), std::string::npos) << shift;
  }
}

// A spline point the list refuses (beyond 1e100) leaves the spline out, counted, and out of
// the parser's extent as well as the list's: --check compares them.
TEST(FoundByFuzzing, SplinePointTheListRefusesIsLeftOutOfBothExtents) {
  Read d(
      "0\nSPLINE\n8\n0\n71\n3\n72\n8\n73\n4\n"
      "40\n0\n40\n0\n40\n0\n40\n0\n40\n1\n40\n1\n40\n1\n40\n1\n"
      "10\n0\n20\n0\n10\n1\n20\n1e101\n10\n2\n20\n1\n10\n3\n20\n0\n" +
      std::string(kALine));
  EXPECT_EQ(d.result.left_out, 1);
  EXPECT_TRUE(d.Of(kVertex).empty());
  EXPECT_EQ(d.result.extent.y1, d.extent.y1);
  EXPECT_EQ(d.result.extent.y1, 1);
}
