// The entities dxfview draws as others: a MULTILEADER as its leader lines (polylines or splines
// with an arrowhead) and its MTEXT or block, a TOLERANCE as its frame's boxes and its texts, an
// ACAD_TABLE as an insert of its anonymous block. In the list, a head record of its own kind
// (kMultileader, kTolerance, kTable: counted as the entity) comes before the parts; the parts
// are the records of the kinds they are, drawn as those are.
#ifndef DXFVIEW_READING_COMPOSITE_H_
#define DXFVIEW_READING_COMPOSITE_H_

#include <string>
#include <utility>
#include <vector>

#include "reading/dxf/entities.h"
#include "reading/dxf/multileader.h"

namespace dxfview {

struct Part {
  enum Kind { kPolyline, kSpline, kMText, kText, kInsert };
  Kind kind = kPolyline;
  // A polyline's vertices (closed, or with an arrowhead at the first), a spline's fit points.
  std::vector<std::pair<double, double>> points;
  bool closed = false;
  double arrow = 0;
  // Texts and inserts: where, how large, how turned.
  double x = 0, y = 0, height = 0, degrees = 0, width = 0, sx = 1, sy = 1;
  int justification = 0;  // an MTEXT's attachment (1-9), a TEXT's h + 8 v
  std::string text;       // or the block an insert draws
  int colour = -1;        // ACI, 256 by layer; -1: the entity's own
};

// The colour of a raw colour value (groups 90-93 of a MULTILEADER): by layer, ACI, or -1 for
// by block, a true colour or none, which take the entity's own.
int RawColour(long raw);

// block: the name of the block its content draws (its 341 names the block record's handle).
std::vector<Part> MultileaderParts(const dxf::MultileaderData& d, const std::string& block);

// height: the text height of its dimension style (DIMTXT), or 2.5.
std::vector<Part> ToleranceParts(const dxf::ToleranceData& d, double height);

}  // namespace dxfview

#endif  // DXFVIEW_READING_COMPOSITE_H_
