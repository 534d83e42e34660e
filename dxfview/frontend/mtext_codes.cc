#include "frontend/mtext_codes.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "frontend/text.h"

namespace dxfview {
namespace {

// The number that begins s, and whether an x follows it (relative to what is in force).
bool Number(const std::string& s, double* v, bool* relative) {
  const char* from = s.c_str();
  char* to = nullptr;
  *v = std::strtod(from, &to);
  if (to == from || !std::isfinite(*v)) return false;
  *relative = *to == 'x' || *to == 'X';
  return true;
}

double Clamp(double v, double lo, double hi) {
  return v < lo ? lo : v > hi ? hi : v;
}

// A style's argument applied: a crafted one stays within bounds a picture can draw.
void Apply(char code, const std::string& arg, double base, MTextStyle* s) {
  double v;
  bool relative;
  if (code == 'C' || code == 'c') {
    if (arg.empty() || arg[0] < '0' || arg[0] > '9') return;
    const unsigned long n = std::strtoul(arg.c_str(), nullptr, 10);
    if (code == 'C' && n <= 256) s->aci = int(n), s->rgb = -1;
    // The true colour is written blue, green, red from the high byte down.
    if (code == 'c') s->rgb = long((n & 0xff) << 16 | (n & 0xff00) | (n >> 16 & 0xff));
    return;
  }
  if (!Number(arg, &v, &relative)) return;
  if (code == 'Q') {
    s->oblique = Clamp(v, -80, 80);
    return;
  }
  v = std::fabs(v);
  if (v == 0) return;
  if (code == 'H') s->height = Clamp(relative ? s->height * v : v, base * 1e-3, base * 1e3);
  if (code == 'W') s->width = Clamp(relative ? s->width * v : v, 0.01, 100);
}

class Decoder {
 public:
  Decoder(const std::string& raw, double height, std::vector<MTextLine>* out)
      : raw_(raw), base_(height > 0 && std::isfinite(height) ? height : 1), out_(out) {
    style_.height = base_;
    if (out_) out_->push_back(MTextLine{{}, base_});
  }

  // Walks the string as TextLines does, stopping at what changes the style; with no output, at
  // the first such code, returning whether there is one.
  bool Run() {
    const char* const begin = raw_.data();
    const char* const end = begin + raw_.size();
    const char* p = begin;
    const char* seg = p;  // where the letters not yet decoded start
    while (p < end) {
      const char c = p + 1 < end ? p[1] : 0;
      if (p[0] == '%' && p + 2 < end && c == '%') {
        p += 3;
      } else if (p[0] == '\\' && p + 1 < end) {
        if ((c == 'U' || c == 'u') && p + 6 < end && p[2] == '+') {
          p += 7;
        } else if (std::strchr("LlOoKk", c) != nullptr) {
          if (!out_) return true;
          Flush(seg, p);
          const int stroke = c == 'L' || c == 'l'   ? kUnderline
                             : c == 'O' || c == 'o' ? kOverline
                                                    : kStrike;
          style_.strokes = c >= 'a' ? style_.strokes & ~stroke : style_.strokes | stroke;
          seg = p += 2;
        } else if (std::strchr("P\\{}~NX", c) != nullptr) {
          p += 2;
        } else {
          const char* semi = p + 2;
          while (semi < end && *semi != ';') ++semi;
          const bool styles = std::strchr("HCcWQS", c) != nullptr;
          if (styles && !out_) return true;
          if (styles) {
            Flush(seg, p);
            const std::string arg(p + 2, semi);
            if (c == 'S')
              Stack(arg);
            else
              Apply(c, arg, base_, &style_);
          }
          p = semi < end ? semi + 1 : end;
          if (styles) seg = p;
        }
      } else if (p[0] == '{' || p[0] == '}') {
        if (out_) {
          Flush(seg, p);
          if (p[0] == '{') {
            if (kept_.size() < 1000) kept_.push_back(style_);  // deeper: one style to the end
          } else if (!kept_.empty()) {
            style_ = kept_.back(), kept_.pop_back();
          }
        }
        seg = ++p;
      } else if (p[0] == '^' && p + 1 < end && (c == ' ' || (c >= '@' && c <= '_'))) {
        if (c == 'I' && !out_) return true;  // a tab: to a stop, as a run of its own
        p += 2;
      } else {
        ++p;
      }
    }
    if (out_) Flush(seg, end);
    return false;
  }

 private:
  // The letters from a to b, in the style in force.
  void Flush(const char* a, const char* b) {
    if (a >= b) return;
    const std::vector<std::string> lines = TextLines(std::string(a, b), true);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (i > 0) out_->push_back(MTextLine{{}, style_.height});
      if (lines[i].empty()) continue;
      std::vector<MTextPiece>& pieces = out_->back().pieces;
      if (!pieces.empty() && pieces.back().stack == 0 && pieces.back().style == style_)
        pieces.back().text += lines[i];
      else
        pieces.push_back(MTextPiece{style_, lines[i], "", 0});
    }
  }
  // A stack's text: above its kind's character (the first not escaped), below after it.
  void Stack(const std::string& arg) {
    std::size_t at = 0;
    while (at < arg.size() && !std::strchr("^/#", arg[at])) at += arg[at] == '\\' ? 2 : 1;
    MTextPiece piece{style_, "", "", at < arg.size() ? arg[at] : '\0'};
    for (const std::string& l : TextLines(arg.substr(0, at), true)) piece.text += l;
    if (piece.stack != 0)
      for (const std::string& l : TextLines(arg.substr(at + 1), true)) piece.below += l;
    if (piece.stack == 0 && piece.text.empty()) return;
    out_->back().pieces.push_back(piece);
  }

  const std::string& raw_;
  const double base_;
  std::vector<MTextLine>* out_;
  MTextStyle style_;
  std::vector<MTextStyle> kept_;  // the styles that the open groups restore
};

}  // namespace

bool Styled(const std::string& raw) {
  return Decoder(raw, 1, nullptr).Run();
}

std::vector<MTextLine> MTextPieces(const std::string& raw, double height) {
  std::vector<MTextLine> out;
  Decoder(raw, height, &out).Run();
  return out;
}

}  // namespace dxfview
