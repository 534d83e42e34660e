// A pattern hatch's lines, as CAD draws them: each line of the pattern is a family of parallel
// lines (through its base point and every multiple of its offset from it), dashed from where
// each crosses its base, drawn where it lies inside the boundary (even-odd, as a fill is).
//
// Bounded: the lines are infinite families, and a crafted hatch asks for any number of them.
// The work a hatch takes is counted in pieces (an edge of its boundary met by a line of the
// pattern, a crossing, a dash); a hatch that would take more than kPatternPiecesPerHatch, or
// more than what is left of the picture's budget (kPatternPiecesPerDrawing, and
// kPatternPiecesPerRecord more for each record of the list, so that a large drawing may have
// as many hatches as a small one has), is drawn as its boundary alone; so is one
// of more than kPatternLines lines, or with a line of more than kPatternDashes dashes (CAD's own
// patterns have tens of lines and a handful of dashes each).
//
// A pattern whose lines a picture cannot tell apart (their ink would cover the hatch, a line
// being a pixel wide) is a tone: the hatch is filled, as a solid one, and none of its lines is
// sought. So a drawing of many fine hatches seen whole costs no more than its fills.
#ifndef DXFVIEW_FRONTEND_HATCH_PATTERN_H_
#define DXFVIEW_FRONTEND_HATCH_PATTERN_H_

#include <displist/displist.h>

#include <functional>
#include <utility>
#include <vector>

#include "output/backend.h"
#include "records.h"

namespace dxfview {

constexpr long long kPatternPiecesPerHatch = 2000000;
constexpr long long kPatternPiecesPerDrawing = 20000000, kPatternPiecesPerRecord = 500;
constexpr std::size_t kPatternLines = 1024, kPatternDashes = 64;

struct PatternLine {
  double x = 0, y = 0, deg = 0, dx = 0, dy = 0;
  std::vector<double> dashes;  // none: continuous
};
using Loop = std::vector<std::pair<double, double>>;  // closed: its last point goes to its first

// What a pattern hatch shows: its lines; its boundary alone, its lines too many; or a tone, its
// lines denser than the picture's pixels (their ink would cover the hatch's box), where the
// hatch is filled as a solid one is.
enum class Hatching { kLines, kTooMany, kTone };

// The dashes of lines inside loops, each given to dash (x0, y0, x1, y1; a dot's ends the same):
// kLines. Nothing is given when they would take more than cap pieces, or when, pixel given (in
// drawing units), they show as a tone. *used: the pieces taken.
Hatching PatternDashes(const std::vector<PatternLine>& lines, const std::vector<Loop>& loops,
                       long long cap, long long* used,
                       const std::function<void(double, double, double, double)>& dash,
                       double pixel = 0);

// A path as a hatch's boundary is drawn, its arcs and cubics as chords at most tol from them;
// false past max_points points.
bool LoopsOf(const std::vector<Segment>& path, double tol, std::size_t max_points,
             std::vector<Loop>* loops);

// A hatch's pattern, as its records pass.
class HatchPattern {
 public:
  void Clear();
  void Take(const ENTITA& e);  // a kHatchLine or a kHatchDash
  bool empty() const { return lines_.empty(); }
  // Its lines inside boundary (whose box is box) drawn to out with paint, continuous, if they
  // take no more pieces than a hatch may and than *budget holds (which they take from it),
  // and, pixel given, show as lines.
  Hatching Draw(const std::vector<Segment>& boundary, const Box& box, const Paint& paint,
                double pixel, Backend& out, long long* budget) const;

 private:
  std::vector<PatternLine> lines_;
  bool refused_ = false;  // a crafted list's line of more dashes than a drawing's pattern has
};

}  // namespace dxfview

#endif  // DXFVIEW_FRONTEND_HATCH_PATTERN_H_
