#include "frontend/layout.h"

#include <cmath>

#include "frontend/font.h"
#include "frontend/text.h"

namespace dxfview {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Lines broken between words where they would pass width (in ems of the face).
std::vector<std::string> Wrapped(const std::vector<std::string>& lines, double width) {
  std::vector<std::string> out;
  for (const std::string& line : lines) {
    std::string current;
    std::size_t from = 0;
    while (from <= line.size()) {
      std::size_t to = line.find(' ', from);
      if (to == std::string::npos) to = line.size();
      const std::string word = line.substr(from, to - from);
      const std::string longer = current.empty() ? word : current + " " + word;
      if (!current.empty() && LineWidth(longer) > width) {
        out.push_back(current);
        current = word;
      } else {
        current = longer;
      }
      from = to + 1;
    }
    out.push_back(current);
  }
  return out;
}
}  // namespace

TextRun LayOut(const ENTITA& e, const char* raw, const ENTITA* end, std::vector<std::string>* out) {
  const bool mtext = e.Ch1 == kMText;
  std::vector<std::string>& lines = *out;
  lines = TextLines(raw, mtext);
  if (mtext && end != nullptr && end->Val1 > 0)
    lines = Wrapped(lines, end->Val1 / ((e.Val3 > 0 ? e.Val3 : 1) / kCapHeight));
  const double h = e.Val3 > 0 ? e.Val3 : 1, size = h / kCapHeight, step = h * 5 / 3;
  double x = e.Val1, y = e.Val2, deg = e.Val4, sx = 1, sy = 1, x0 = 0;
  int col, row;  // 0 left/top .. 2 right/bottom; row 3: baseline
  if (mtext) {
    const int a = int(e.Val5) % 16 >= 1 && int(e.Val5) % 16 <= 9 ? int(e.Val5) % 16 - 1 : 0;
    if (int(e.Val5) & 16) sy = -sy;  // upside down
    col = a % 3, row = a / 3;
  } else {
    const int hj = int(e.Val5) % 8, vj = int(e.Val5) / 8;
    col = hj == 1 || hj == 4 ? 1 : hj == 2 ? 2 : 0;
    row = vj == 3 ? 0 : vj == 2 || hj == 4 ? 1 : vj == 1 ? 2 : 3;
    const double span = end ? std::hypot(e.Val1 - end->Val1, e.Val2 - end->Val2) : 0;
    const double natural = LineWidth(lines[0]) * size;
    if ((hj == 3 || hj == 5) && span > 0 && natural > 0) {
      // Aligned and fit: centred between the points, along them, stretched to their span;
      // aligned in both directions.
      x = (e.Val1 + end->Val1) / 2, y = (e.Val2 + end->Val2) / 2;
      deg = std::atan2(e.Val2 - end->Val2, e.Val1 - end->Val1) * 180 / kPi;
      // rsvg-convert misplaces a middle anchor under a non-uniform scale: the line starts
      // half its own width to the left instead.
      col = 0, row = 3, x0 = -natural / 2;
      sx = span / natural;
      if (hj == 3) sy = sx;
    } else if (end != nullptr && end->Val3 > 0 && end->Val3 != 1) {
      sx = end->Val3;  // the width factor; the anchor placed by hand, as above
      x0 = col == 1 ? -natural / 2 : col == 2 ? -natural : 0, col = 0;
    }
    const int flags = end ? int(end->Val4) : 0;
    if (flags & 2) sx = -sx;  // backwards
    if (flags & 4) sy = -sy;  // upside down
  }
  // The first baseline, below the anchor, in the text's own (downward) direction.
  const double total = step * double(lines.size() - 1);
  const double first = row == 0 ? h : row == 1 ? h / 2 - total / 2 : row == 2 ? -total : 0;
  return TextRun{x, y, deg, sx, sy, size, x0, first, step, col, &lines};
}

Box TextBox(const TextRun& t) {
  // DejaVu Sans: ascender 1556 and descender 483 of 2048 (an accented capital reaches higher;
  // a text's box is an estimate).
  const double up = t.size * 1556 / 2048, down = t.size * 483 / 2048;
  const double c = std::cos(t.deg * kPi / 180), s = std::sin(t.deg * kPi / 180);
  Box b;
  for (std::size_t i = 0; i < t.lines->size(); ++i) {
    const double w = LineWidth((*t.lines)[i]) * t.size;
    const double left = t.x0 - t.anchor * w / 2, base = t.first + t.step * double(i);
    for (double lx : {left, left + w})
      for (double ly : {base - up, base + down}) {  // the text's own y points down
        const double px = t.sx * lx, py = -t.sy * ly;
        b.Add(t.x + c * px - s * py, t.y + s * px + c * py);
      }
  }
  return b;
}

}  // namespace dxfview
