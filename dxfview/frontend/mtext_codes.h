// The inline codes of an MTEXT that change how its letters look: height (\H), colour (\C, \c),
// width (\W), slant (\Q), lines under, over and through them (\L \O \K) and stacked fractions
// (\S), each to the end of its {group}. What the
// letters are is text.h's: each piece's text is TextLines' decoding of its part of the string.
#ifndef DXFVIEW_MTEXT_CODES_H_
#define DXFVIEW_MTEXT_CODES_H_

#include <string>
#include <vector>

namespace dxfview {

enum MTextStroke { kUnderline = 1, kOverline = 2, kStrike = 4 };  // \L \O \K, to \l \o \k

struct MTextStyle {
  double height = 1;   // of the capitals, in drawing units
  double width = 1;    // the width factor
  double oblique = 0;  // degrees the letters lean right
  int aci = -1;        // 0 BYBLOCK, 1-255, 256 BYLAYER; -1: the entity's own colour
  long rgb = -1;       // a true colour 0xrrggbb, which overrides aci; -1: none
  int strokes = 0;     // kUnderline | kOverline | kStrike
  bool operator==(const MTextStyle& o) const {
    return height == o.height && width == o.width && oblique == o.oblique && aci == o.aci &&
           rgb == o.rgb && strokes == o.strokes;
  }
};

// A run of letters of one style; or a stacked fraction, text over below, its kind '/' (a
// horizontal line between), '#' (a slanted one) or '^' (none).
struct MTextPiece {
  MTextStyle style;
  std::string text;  // UTF-8, XML-escaped, as TextLines gives it
  std::string below;
  char stack = 0;
};

struct MTextLine {
  std::vector<MTextPiece> pieces;
  double height;  // the height in force where the line starts, for a line without letters
};

// Whether raw holds a code that changes a style, or a tab (^I), which goes on to a tab stop:
// without one, an MTEXT is one style throughout, its lines drawn whole.
bool Styled(const std::string& raw);

// The lines of an MTEXT whose own height is height, in pieces of one style each.
std::vector<MTextLine> MTextPieces(const std::string& raw, double height);

}  // namespace dxfview

#endif  // DXFVIEW_MTEXT_CODES_H_
