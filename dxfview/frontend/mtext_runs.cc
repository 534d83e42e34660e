#include "frontend/mtext_runs.h"

#include <cmath>
#include <cstdio>

#include "frontend/font.h"
#include "frontend/layout.h"

namespace dxfview {
namespace {

constexpr double kPi = 3.14159265358979323846;
// A stack's numerator and denominator are this much of the text's height, as CAD's stack
// properties have it by default; a diagonal stack's slash is kGap of it wide.
constexpr double kStackScale = 0.7, kGap = 0.3;

double Size(const MTextStyle& s) {
  return s.height / kCapHeight;
}
double Advance(const std::string& text, const MTextStyle& s, double scale = 1) {
  return LineWidth(text) * Size(s) * scale * s.width;
}
// A piece's advance in drawing units.
double Advance(const MTextPiece& p) {
  if (p.stack == 0) return Advance(p.text, p.style);
  const double a = Advance(p.text, p.style, kStackScale);
  const double b = Advance(p.below, p.style, kStackScale);
  return p.stack == '#' ? a + kGap * p.style.height + b : std::fmax(a, b);
}

// Where a piece that starts x from its line's start ends: a tab goes on to the next stop,
// every four heights of the text.
double Reach(const MTextPiece& p, double x, double h) {
  if (p.stack != 0) return x + Advance(p);
  std::size_t from = 0;
  for (std::size_t tab; (tab = p.text.find('\t', from)) != std::string::npos; from = tab + 1)
    x = std::floor((x + Advance(p.text.substr(from, tab - from), p.style)) / (4 * h) + 1) * 4 * h;
  return x + Advance(p.text.substr(from), p.style);
}

void Append(MTextLine* line, const MTextPiece& p) {
  std::vector<MTextPiece>& pieces = line->pieces;
  if (p.stack == 0 && !pieces.empty() && pieces.back().stack == 0 && pieces.back().style == p.style)
    pieces.back().text += p.text;
  else
    pieces.push_back(p);
}

// Lines broken between words where they would pass width, as layout.cc breaks a text of one
// style: a word is what lies between spaces, whatever styles it is made of.
std::vector<MTextLine> Wrapped(const std::vector<MTextLine>& lines, double width) {
  struct Word {
    std::vector<MTextPiece> parts;
    MTextStyle space;  // the style of the space before it
    bool spaced = false;
    double advance = 0;
  };
  std::vector<MTextLine> out;
  for (const MTextLine& line : lines) {
    std::vector<Word> words(1);
    for (const MTextPiece& p : line.pieces) {
      std::size_t from = 0;
      while (p.stack == 0) {
        const std::size_t to = p.text.find(' ', from);
        if (to != from) {
          MTextPiece part = p;
          part.text = p.text.substr(from, to == std::string::npos ? to : to - from);
          words.back().parts.push_back(part);
        }
        if (to == std::string::npos) break;
        words.emplace_back();
        words.back().space = p.style, words.back().spaced = true;
        from = to + 1;
      }
      if (p.stack != 0) words.back().parts.push_back(p);
    }
    MTextLine current{{}, line.height};
    double used = 0;
    bool empty = true;
    for (Word& w : words) {
      for (const MTextPiece& p : w.parts) w.advance += Advance(p);
      const double space = w.spaced ? Advance(" ", w.space) : 0;
      if (!empty && used + space + w.advance > width) {
        out.push_back(current);
        current = MTextLine{{}, line.height};
        used = 0;
      } else if (w.spaced && !empty) {
        Append(&current, MTextPiece{w.space, " ", "", 0});
        used += space;
      }
      for (const MTextPiece& p : w.parts) Append(&current, p);
      used += w.advance;
      empty = false;
    }
    out.push_back(current);
  }
  return out;
}

}  // namespace

StyledMText LayOutStyled(const ENTITA& e, const char* raw, const ENTITA* end) {
  const double h = e.Val3 > 0 ? e.Val3 : 1;
  std::vector<MTextLine> lines = MTextPieces(raw, h);
  if (end != nullptr && end->Val1 > 0) lines = Wrapped(lines, end->Val1);
  const int a = int(e.Val5) % 16 >= 1 && int(e.Val5) % 16 <= 9 ? int(e.Val5) % 16 - 1 : 0;
  const int col = a % 3, row = a / 3;
  const double sy = (int(e.Val5) & 16) ? -1 : 1;  // upside down
  // Each line as high as its tallest letters, and 2/3 of that below it, as a line of one style
  // (layout.cc) is 5/3 of its height from the next.
  std::vector<double> tall(lines.size()), base(lines.size(), 0);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    tall[i] = lines[i].pieces.empty() ? lines[i].height : 0;
    for (const MTextPiece& p : lines[i].pieces) tall[i] = std::fmax(tall[i], p.style.height);
    if (i > 0) base[i] = base[i - 1] + tall[i - 1] * 2 / 3 + tall[i];
  }
  const double total = base.back();
  const double first = row == 0   ? tall[0]
                       : row == 1 ? tall[0] / 2 - total / 2
                       : row == 2 ? -total
                                  : 0;
  const double c = std::cos(e.Val4 * kPi / 180), s = std::sin(e.Val4 * kPi / 180);
  StyledMText out;
  auto rule = [&](double x0, double y0, double x1, double y1, const MTextStyle& st) {
    // The text's own y points down; the drawing's is turned by its angle.
    const double px0 = x0, py0 = -sy * y0, px1 = x1, py1 = -sy * y1;
    MTextRule r{e.Val1 + c * px0 - s * py0, e.Val2 + s * px0 + c * py0, e.Val1 + c * px1 - s * py1,
                e.Val2 + s * px1 + c * py1, st};
    out.rules.push_back(r);
    out.box.Add(r.x0, r.y0), out.box.Add(r.x1, r.y1);
  };
  auto put = [&](std::string text, const MTextStyle& st, double x, double y, double scale) {
    if (st.strokes != 0 && scale == 1) {  // under, over and through its spaces too
      const double w = Advance(text, st), ph = st.height;
      if (st.strokes & kUnderline) rule(x, y + 0.2 * ph, x + w, y + 0.2 * ph, st);
      if (st.strokes & kOverline) rule(x, y - 1.2 * ph, x + w, y - 1.2 * ph, st);
      if (st.strokes & kStrike) rule(x, y - 0.5 * ph, x + w, y - 0.5 * ph, st);
    }
    // An SVG text drops the spaces at its ends: they are the run's place, not its letters.
    const std::size_t lead = text.find_first_not_of(' ');
    if (lead == std::string::npos) return;
    x += Advance(text.substr(0, lead), st, scale);
    text = text.substr(lead, text.find_last_not_of(' ') + 1 - lead);
    const TextRun t{e.Val1,       e.Val2, e.Val4, st.width, sy,      Size(st) * scale,
                    x / st.width, y,      0,      0,        nullptr, st.oblique};
    out.runs.push_back(MTextRun{t, text, st});
    out.tallest = std::fmax(out.tallest, st.height * scale);
    const std::vector<std::string> one{text};
    TextRun boxed = t;
    boxed.lines = &one;
    out.box.Add(TextBox(boxed));
  };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    double width = 0;
    for (const MTextPiece& p : lines[i].pieces) width = Reach(p, width, h);
    const double start = col == 1 ? -width / 2 : col == 2 ? -width : 0;
    double x = start;
    const double y = first + base[i];
    for (const MTextPiece& p : lines[i].pieces) {
      const double advance = Advance(p), ph = p.style.height;
      if (p.stack == 0) {  // in parts between its tabs
        std::size_t from = 0;
        for (std::size_t tab; (tab = p.text.find('\t', from)) != std::string::npos;) {
          const std::string part = p.text.substr(from, tab + 1 - from);
          put(part.substr(0, part.size() - 1), p.style, x, y, 1);
          x = start + Reach(MTextPiece{p.style, part, "", 0}, x - start, h);
          from = tab + 1;
        }
        put(p.text.substr(from), p.style, x, y, 1);
        x += Advance(p.text.substr(from), p.style);
        continue;
      }
      if (p.stack == '#') {  // above on the left, a slash, below on the right
        const double above = Advance(p.text, p.style, kStackScale);
        put(p.text, p.style, x, y - (1 - kStackScale) * ph, kStackScale);
        rule(x + above, y, x + above + kGap * ph, y - ph, p.style);
        put(p.below, p.style, x + above + kGap * ph, y, kStackScale);
      } else {  // centred one over the other, a line between for '/'
        const double above = Advance(p.text, p.style, kStackScale);
        const double below = Advance(p.below, p.style, kStackScale);
        put(p.text, p.style, x + (advance - above) / 2, y - 0.6 * ph, kStackScale);
        put(p.below, p.style, x + (advance - below) / 2, y + 0.3 * ph, kStackScale);
        if (p.stack == '/') rule(x, y - 0.5 * ph, x + advance, y - 0.5 * ph, p.style);
      }
      x += advance;
    }
  }
  return out;
}

void DrawStyled(const StyledMText& m, Backend& out,
                const std::function<Paint(const MTextStyle&)>& paint) {
  for (const MTextRun& r : m.runs) {
    const std::vector<std::string> one{r.text};
    TextRun t = r.run;
    t.lines = &one;
    out.Text(t, paint(r.style));
  }
  for (const MTextRule& r : m.rules) out.Line(r.x0, r.y0, r.x1, r.y1, paint(r.style));
}

std::string RgbColour(long rgb) {
  char s[8];
  std::snprintf(s, sizeof s, "#%06lx", rgb & 0xffffff);
  return s;
}

}  // namespace dxfview
