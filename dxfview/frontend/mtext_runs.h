// An MTEXT whose inline codes change its style (mtext_codes.h) laid out as runs of one style
// each, one line per run, for every picture and for the picture's bounds.
#ifndef DXFVIEW_MTEXT_RUNS_H_
#define DXFVIEW_MTEXT_RUNS_H_

#include <displist/displist.h>

#include <functional>
#include <string>
#include <vector>

#include "frontend/mtext_codes.h"
#include "output/backend.h"
#include "records.h"

namespace dxfview {

struct MTextRun {
  TextRun run;  // its lines null: text is its one line
  std::string text;
  MTextStyle style;
};
// A stacked fraction's line, in drawing units.
struct MTextRule {
  double x0, y0, x1, y1;
  MTextStyle style;
};
struct StyledMText {
  std::vector<MTextRun> runs;
  std::vector<MTextRule> rules;
  Box box;             // what its letters cover, as TextBox estimates it
  double tallest = 0;  // the greatest height of its letters
};

// MTEXT e with its text raw (Styled) and its continuation end, if any.
StyledMText LayOutStyled(const ENTITA& e, const char* raw, const ENTITA* end);

// Its runs and rules drawn, each in the paint of its style.
void DrawStyled(const StyledMText& m, Backend& out,
                const std::function<Paint(const MTextStyle&)>& paint);

// A true colour as a paint's "#rrggbb".
std::string RgbColour(long rgb);

}  // namespace dxfview

#endif  // DXFVIEW_MTEXT_RUNS_H_
