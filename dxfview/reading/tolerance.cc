// A TOLERANCE's feature control frame, as CAD programs draw it: its string's lines (^J) are
// rows of boxes, one box per field (%%v between them), each as wide as its text and a text
// height more, and at least two text heights square; the rows are two text heights high and
// the first row's left middle is the insertion point. The GD&T font's letters ({\Fgdt;j}) are
// drawn as the symbols they stand for where DejaVu Sans has them, else as the letters
// tolerances are written with in plain text.
#include <cmath>
#include <string_view>
#include <tuple>

#include "frontend/font.h"
#include "reading/composite.h"

namespace dxfview {
namespace {

constexpr std::size_t kMaxCells = 256;  // of a frame: a real one has a few

std::string Symbol(char c) {
  switch (c) {
    case 'a':
      return "\u2220";  // angularity
    case 'b':
      return "\u22a5";  // perpendicularity
    case 'c':
      return "\u23e5";  // flatness
    case 'd':
      return "\u25e0";  // profile of a surface
    case 'e':
      return "\u25cb";  // circularity
    case 'f':
      return "\u2225";  // parallelism
    case 'g':
      return "/\u25cb/";  // cylindricity
    case 'h':
      return "\u2197";  // circular runout
    case 'i':
      return "\u2261";  // symmetry
    case 'j':
      return "\u2295";  // position
    case 'k':
      return "\u25e0";  // profile of a line
    case 'l':
      return "(L)";
    case 'm':
      return "(M)";
    case 'n':
      return "\u2300";  // diameter
    case 'p':
      return "(P)";
    case 'r':
      return "\u25ce";  // concentricity
    case 's':
      return "(S)";
    case 't':
      return "\u2197\u2197";  // total runout
    case 'u':
      return "\u2014";  // straightness
    default:
      return std::string(1, c);
  }
}

bool Starts(std::string_view s, std::size_t i, std::string_view with) {
  if (s.size() - i < with.size()) return false;
  for (std::size_t k = 0; k < with.size(); ++k)
    if ((s[i + k] | 0x20) != (with[k] | 0x20)) return false;
  return true;
}

// The rows of fields, as plain text: MTEXT's braces and font and format codes out, the GD&T
// font's letters as their symbols.
std::vector<std::vector<std::string>> Fields(std::string_view s) {
  std::vector<std::vector<std::string>> rows(1, std::vector<std::string>(1));
  std::size_t cells = 1;
  unsigned gdt = 0;  // the braces' depths (bits) whose font is GD&T's; 32 deep at most
  int depth = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (Starts(s, i, "^J") || Starts(s, i, "\\P")) {
      if (++cells > kMaxCells) break;
      rows.emplace_back(1);
      ++i;
    } else if (Starts(s, i, "%%v")) {
      if (++cells > kMaxCells) break;
      rows.back().emplace_back();
      i += 2;
    } else if (c == '{') {
      if (depth < 31) ++depth;
      gdt &= (1u << depth) - 1;
      if (gdt & (1u << (depth - 1))) gdt |= 1u << depth;
    } else if (c == '}') {
      if (depth > 0) gdt &= ~(1u << depth), --depth;
    } else if (c == '\\' && i + 1 < s.size() &&
               std::string_view("FfHhQqWwTtAaCcp").find(s[i + 1]) != std::string_view::npos) {
      const std::size_t end = s.find(';', i);
      if (s[i + 1] == 'F' || s[i + 1] == 'f') {
        if (Starts(s, i + 2, "gdt"))
          gdt |= 1u << depth;
        else
          gdt &= ~(1u << depth);
      }
      if (end == std::string_view::npos) break;
      i = end;
    } else {
      rows.back().back() += (gdt & (1u << depth)) ? Symbol(c) : std::string(1, c);
    }
  }
  return rows;
}

}  // namespace

std::vector<Part> ToleranceParts(const dxf::ToleranceData& d, double h) {
  std::vector<Part> parts;
  const double len = std::hypot(d.dirx, d.diry);
  const double ux = len > 0 && std::isfinite(len) ? d.dirx / len : 1;
  const double uy = len > 0 && std::isfinite(len) ? d.diry / len : 0;
  const double degrees = std::atan2(uy, ux) * 180 / 3.14159265358979323846;
  // A point of the frame, u along its rows and v up, in the world.
  auto at = [&](double u, double v) {
    return std::make_pair(d.x + u * ux - v * uy, d.y + u * uy + v * ux);
  };
  const std::vector<std::vector<std::string>> rows = Fields(d.text);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const double top = h - 2 * h * double(r), bottom = top - 2 * h;
    double left = 0;
    for (const std::string& field : rows[r]) {
      bool blank = true;
      for (char c : field) blank = blank && c == ' ';
      if (blank) continue;
      const double w = std::fmax(2 * h, LineWidth(field) * h / kCapHeight + h);
      Part box;
      box.closed = true;
      box.points = {at(left, bottom), at(left + w, bottom), at(left + w, top), at(left, top)};
      parts.push_back(std::move(box));
      Part t;
      t.kind = Part::kText;
      std::tie(t.x, t.y) = at(left + w / 2, (top + bottom) / 2);
      t.height = h, t.degrees = degrees, t.text = field;
      t.justification = 1 + 8 * 2;  // centred, in the middle
      parts.push_back(std::move(t));
      left += w;
    }
  }
  return parts;
}

}  // namespace dxfview
