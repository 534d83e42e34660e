#include "output/png_picture.h"
#include "output/png_file.h"

#include <cairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "frontend/draw.h"
#include "frontend/font.h"
#include "frontend/viewports.h"
#include "output/backend.h"
#include "output/cairo_matrix.h"
#include "output/png_bands.h"
#include "output/png_batches.h"
#include "output/png_glyphs.h"
#include "output/png_lines.h"
#include "output/png_pixels.h"
#include "output/png_thin_path.h"

namespace dxfview {
namespace {

constexpr double kPi = 3.14159265358979323846;

struct Rgb {
  double r = 0, g = 0, b = 0;
  bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

int Hex(char c) {
  return c >= '0' && c <= '9'   ? c - '0'
         : c >= 'a' && c <= 'f' ? c - 'a' + 10
         : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                : -1;
}

// Every stroke's colour is looked up: six digits are read without sscanf.
Rgb Parse(const std::string& hex) {
  Rgb c;
  unsigned v = 0;
  bool digits = hex.size() == 7;
  for (std::size_t i = 1; i < 7 && digits; ++i) {
    const int d = Hex(hex[i]);
    digits = d >= 0, v = v << 4 | unsigned(d);
  }
  if (digits)
    c = {double(v >> 16) / 255, double((v >> 8) & 255) / 255, double(v & 255) / 255};
  else if (hex.size() == 7 && std::sscanf(hex.c_str() + 1, "%6x", &v) == 1)
    c = {double(v >> 16) / 255, double((v >> 8) & 255) / 255, double(v & 255) / 255};
  return c;
}

// The text of a line as TextLines writes it for XML, back to plain UTF-8.
std::string Unescape(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '&') {
      static const char* const names[][2] = {
          {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}};
      bool done = false;
      for (const auto& n : names)
        if (s.compare(i, std::strlen(n[0]), n[0]) == 0) {
          out += n[1], i += std::strlen(n[0]) - 1, done = true;
          break;
        }
      if (done) continue;
    }
    out += s[i] == '\t' ? ' ' : s[i];  // a tab shows as the SVG's white space does
  }
  return out;
}

// cairo refuses a string that is not UTF-8 by failing the whole context.
bool Utf8(const std::string& s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const auto* end = p + s.size();
  while (p < end) {
    const int n = *p < 0x80         ? 1
                  : (*p >> 5) == 6  ? 2
                  : (*p >> 4) == 14 ? 3
                  : (*p >> 3) == 30 ? 4
                                    : 0;
    if (n == 0 || p + n > end) return false;
    for (int i = 1; i < n; ++i)
      if ((p[i] & 0xc0) != 0x80) return false;
    p += n;
  }
  return true;
}

// m, set when cairo can use it: cairo fails the whole picture on a transformation it cannot
// invert, and a crafted drawing has any numbers.
// A text whose em is smaller than this many pixels is greeked, its bars this opaque (about
// the ink of a line of glyphs over the box of its capitals).
constexpr double kGreekPixels = 2;
constexpr double kGreekInk = 0.4;

// The largest em FreeType renders is 65535 pixels; past it, it fails, and cairo with it the whole
// picture (and every later text of the face). A text that large is left out, with half that to
// spare.
constexpr double kMaxEmPixels = 32768;
// The most a text's glyphs may be squashed, the longer side of a glyph's box to the shorter,
// before it is drawn greeked.
constexpr double kMaxSquash = 64;

// The segments a path to be stroked holds at most: cairo's stroker takes time that grows faster
// than a path's length where it crosses itself, and the memory of all of it at once.
constexpr std::size_t kPathSegments = 1024;
constexpr std::size_t kRoom = std::size_t(4) << 20;  // bytes, more than such a stroke takes
constexpr unsigned kRoomEvery = 16;

// A colour as a pixel of the picture holds it: 0x00rrggbb.
std::uint32_t Packed(double r, double g, double b) {
  const auto byte = [](double v) { return std::uint32_t(std::lround(v * 255)) & 255; };
  return byte(r) << 16 | byte(g) << 8 | byte(b);
}

bool SetMatrix(cairo_t* cr, const cairo_matrix_t& m) {
  if (!Usable(m)) return false;
  cairo_set_matrix(cr, &m);
  return true;
}

// Strokes of one colour and width go into one path, stroked once (png_batches.h): a drawing of
// millions of small entities costs cairo a path per so many entities of a pen, not per entity.
class CairoBackend : public Backend {
 public:
  CairoBackend(cairo_t* cr, const View& v, int w, int h)
      : cr_(cr), batches_(cr, w, h, kPathSegments, [this](const Pen& pen) { StrokeWith(pen); }) {
    const double span = std::fmax(v.box.x1 - v.box.x0, v.box.y1 - v.box.y0);
    px_ = span / 1600;  // a pixel of the SVG's
    width_ = 1.2 * px_, selected_width_ = 3 * px_;
    cairo_set_line_cap(cr_, CAIRO_LINE_CAP_ROUND);
    cairo_set_miter_limit(cr_, 4);  // SVG's: a join as the SVG and the extent have it
    cairo_select_font_face(cr_, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    // Outlines and advances as the face has them, as rsvg-convert draws the SVG's: hinting
    // would fit them to a pixel grid that a drawing unit has nothing to do with.
    cairo_font_options_t* font = cairo_font_options_create();
    cairo_font_options_set_hint_style(font, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(font, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr_, font);
    cairo_font_options_destroy(font);
    stack_.push_back({});  // outside any insert: black, and nothing to inherit
    cairo_get_matrix(cr_, &base_);
    base_stretch_ = Stretch(base_);
    stack_.back().m = base_;
    // A pen is round in pixels only where the picture is not stretched: elsewhere cairo
    // strokes it.
    const double det = std::fabs(base_.xx * base_.yy - base_.yx * base_.xy);
    base_scale_ = std::sqrt(det);
    round_pen_ = det > 0 && base_stretch_ <= base_scale_ * 1.01;
    w_ = w, h_ = h;
  }
  // Made once the backend has set up cr's font: before anything is drawn.
  void SetPainter(Painter* painter) { painter_ = painter; }
  void Finish() { batches_.Finish(); }
  long texts_left_out() const { return texts_left_out_; }
  bool out_of_memory() const { return out_of_memory_; }

  std::size_t PathPiece() const override { return kPathSegments; }
  void Line(double x0, double y0, double x1, double y1, const Paint& p) override {
    if (!Stroke(p, 1)) return;
    if (Thin()) {
      thin_.Clear();
      thin_.Line(stack_.back().m, x0, y0, x1, y1);
      PaintThin();
      return;
    }
    cairo_move_to(cr_, x0, y0);
    cairo_line_to(cr_, x1, y1);
    Hold(false);
  }
  void Circle(double cx, double cy, double r, const Paint& p, bool filled) override {
    if (!std::isfinite(r)) return;
    if (filled) {
      if (!Begin()) return;
      EllipseArc(cx, cy, std::fabs(r), std::fabs(r), 0, 0, 2 * kPi, true);
      FillAndStroke(p);
      return;
    }
    if (!Stroke(p, 4)) return;
    if (Thin()) {
      thin_.Clear();
      thin_.Arc(stack_.back().m, cx, cy, std::fabs(r), std::fabs(r), 0, 0, 2 * kPi);
      PaintThin();
      return;
    }
    EllipseArc(cx, cy, std::fabs(r), std::fabs(r), 0, 0, 2 * kPi, true);
    Hold(false);
  }
  void Ellipse(double cx, double cy, double rx, double ry, double deg, const Paint& p) override {
    if (!Stroke(p, 4)) return;
    if (Thin()) {
      thin_.Clear();
      thin_.Arc(stack_.back().m, cx, cy, rx, ry, deg, 0, 2 * kPi);
      PaintThin();
      return;
    }
    EllipseArc(cx, cy, rx, ry, deg, 0, 2 * kPi, true);
    Hold(false);
  }
  void Path(const std::vector<Segment>& d, const Paint& p, double width) override {
    if (width > 0 && std::isfinite(width)) {  // a band: stroked on its own, square-ended
      if (!Begin()) return;
      Segments(d);
      double wx = width, wy = 0;
      cairo_user_to_device_distance(cr_, &wx, &wy);
      batches_.ClearForPath(5 * std::hypot(wx, wy) + 1);
      const Rgb c = Resolve(p);
      cairo_set_source_rgb(cr_, c.r, c.g, c.b);
      cairo_set_line_width(cr_, width);
      cairo_set_line_cap(cr_, CAIRO_LINE_CAP_BUTT);
      // The band is the block's, scaled with the insert; its dashes are the drawing's.
      StrokeDashed(p.dashes, 1 / stack_.back().scale);
      cairo_set_line_cap(cr_, CAIRO_LINE_CAP_ROUND);
      return;
    }
    if (!Stroke(p, d.size())) return;
    if (Thin()) {
      thin_.Segments(stack_.back().m, d, [this] { PaintThin(); });
      PaintThin();
      return;
    }
    Segments(d);
    Hold(true);
  }
  void Fill(const std::vector<Segment>& d, const Paint& p) override {
    if (!Begin()) return;
    Segments(d);
    batches_.ClearForPath(1);
    const Rgb c = Resolve(p);
    cairo_set_source_rgb(cr_, c.r, c.g, c.b);
    cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_EVEN_ODD);
    painter_->Fill();
    cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
  }
  void Segments(const std::vector<Segment>& d) {
    for (const Segment& g : d) {
      switch (g.kind) {
        case Segment::kMove:
          cairo_move_to(cr_, g.x, g.y);
          break;
        case Segment::kLine:
          cairo_line_to(cr_, g.x, g.y);
          break;
        case Segment::kArc:
          EllipseArc(g.cx, g.cy, g.rx, g.ry, g.deg, g.t0, g.t1, false);
          cairo_line_to(cr_, g.x, g.y);  // the exact end, as the SVG has it
          break;
        case Segment::kCubic:
          cairo_curve_to(cr_, g.x1, g.y1, g.x2, g.y2, g.x, g.y);
          break;
        case Segment::kClose:
          cairo_close_path(cr_);
          break;
      }
    }
  }
  void Polygon(const double* xy, int n, const Paint& p) override {
    if (!Begin()) return;
    for (int i = 0; i < n; ++i) cairo_line_to(cr_, xy[2 * i], xy[2 * i + 1]);
    cairo_close_path(cr_);
    FillAndStroke(p);
  }
  void Band(const double* xy, const Paint& p) override {
    if (!Begin()) return;
    for (int i = 0; i < 4; ++i) cairo_line_to(cr_, xy[2 * i], xy[2 * i + 1]);
    cairo_close_path(cr_);
    batches_.ClearForPath(1);
    const Rgb c = Resolve(p);
    cairo_set_source_rgb(cr_, c.r, c.g, c.b);
    painter_->Fill();
  }
  void Text(const TextRun& t, const Paint& p) override {
    if (!Begin() || !(t.size > 0) || !std::isfinite(t.size)) return;
    cairo_matrix_t m = stack_.back().m;  // as cairo has it
    cairo_matrix_translate(&m, t.x, t.y);
    cairo_matrix_rotate(&m, t.deg * kPi / 180);
    cairo_matrix_scale(&m, t.sx, -t.sy);
    double x0 = t.x0, first = t.first;
    if (t.oblique != 0 && t.lines->size() == 1) {  // a leaning run leans about its own start
      cairo_matrix_translate(&m, x0, first);
      cairo_matrix_t lean;
      cairo_matrix_init(&lean, 1, 0, -std::tan(t.oblique * kPi / 180), 1, 0, 0);
      cairo_matrix_multiply(&m, &lean, &m);
      x0 = first = 0;
    }
    cairo_matrix_t font;  // the face's size in pixels, which cairo inverts too
    cairo_matrix_init_scale(&font, t.size, t.size);
    cairo_matrix_multiply(&font, &font, &m);
    if (Stretch(font) > kMaxEmPixels) {
      ++texts_left_out_;
      return;
    }
    if (!Usable(font) || !Usable(m)) return;
    double box[4];
    TextPixels(t, m, box);
    batches_.Clear(box[0], box[1], box[2], box[3]);
    const Rgb c = Resolve(p);
    // A text a pixel or two high is a smudge however its glyphs are drawn: it is drawn as a
    // faint bar where its capitals would be (greeked, as CAD viewers do), which costs none
    // of the font machinery a size and a slant of their own would (a scaled font each).
    // So is a text squashed more than kMaxSquash to one, which a picture stretched to a
    // window of another shape makes: FreeType fails on such a glyph turned at a large size.
    const double det = std::fabs(font.xx * font.yy - font.yx * font.xy);
    const bool greeked =
        std::sqrt(det) < kGreekPixels || Stretch(font) * Stretch(font) > kMaxSquash * det;
    if (!greeked && painter_->bands() && Stretch(font) <= kMaskEmPixels) {
      Masked(t, m, x0, first, c, box);
      return;
    }
    cairo_save(cr_);
    cairo_set_matrix(cr_, &m);
    if (greeked) {
      cairo_set_source_rgba(cr_, c.r, c.g, c.b, kGreekInk);
      for (std::size_t i = 0; i < t.lines->size(); ++i) {
        const double w = LineWidth((*t.lines)[i]) * t.size;
        const double x = x0 - (t.anchor == 1 ? w / 2 : t.anchor == 2 ? w : 0);
        const double base = first + t.step * double(i), cap = kCapHeight * t.size;
        cairo_rectangle(cr_, x, base - cap, w, cap);
      }
      painter_->Fill();
      cairo_restore(cr_);
      return;
    }
    cairo_set_font_size(cr_, t.size);
    cairo_set_source_rgb(cr_, c.r, c.g, c.b);
    for (std::size_t i = 0; i < t.lines->size(); ++i) {
      const std::string line = Unescape((*t.lines)[i]);
      if (line.empty() || !Utf8(line)) continue;
      double x = x0;
      if (t.anchor != 0) {
        cairo_text_extents_t ext;
        cairo_text_extents(cr_, line.c_str(), &ext);
        x -= t.anchor == 1 ? ext.x_advance / 2 : ext.x_advance;
      }
      cairo_move_to(cr_, x, first + t.step * double(i));
      if (!painter_->bands()) {
        painter_->ShowText(line.c_str(), box[1], box[3]);
      } else {
        // A glyph this large is an outline filled, as cairo would fill it: a band shows no
        // glyphs itself (png_glyphs.h).
        cairo_text_path(cr_, line.c_str());
        painter_->Fill();
      }
    }
    cairo_new_path(cr_);
    cairo_restore(cr_);
  }
  // The lines of t shown by the bands from glyphs laid out once (png_glyphs.h); m takes the
  // text's units to pixels.
  void Masked(const TextRun& t, const cairo_matrix_t& m, double x0, double first, const Rgb& c,
              const double* box) {
    const double scale[4] = {t.size * m.xx, t.size * m.yx, t.size * m.xy, t.size * m.yy};
    const std::uint32_t rgb = Packed(c.r, c.g, c.b);
    for (std::size_t i = 0; i < t.lines->size(); ++i) {
      const std::string& raw = (*t.lines)[i];
      const Layout* laid = masks_.Find(raw, scale);
      if (laid == nullptr) {
        const std::string line = Unescape(raw);
        const bool shown = !line.empty() && Utf8(line);
        cairo_save(cr_);
        cairo_set_matrix(cr_, &m);
        cairo_set_font_size(cr_, t.size);
        laid = masks_.Lay(cr_, raw, scale, shown ? line.c_str() : nullptr);
        cairo_restore(cr_);
      }
      if (!laid->shown) continue;
      const double x = x0 - (t.anchor == 1 ? laid->advance / 2 : t.anchor == 2 ? laid->advance : 0);
      placed_.clear();
      Place(*laid, m, x, first + t.step * double(i), &placed_);
      painter_->Glyphs(placed_, masks_.pool(), rgb, box[1], box[3], masks_.TakeMade());
    }
  }

  bool KeepsBlocks() const override { return false; }
  // The path cairo builds is in pixels whatever the transformation it was built under: an
  // insert's strokes join the path of those before it.
  void Push(const Placement& a, const Paint& colour, const Paint* inherited) override {
    Context next = stack_.back();
    next.colour =
        colour.selected || colour.kind == Paint::kRgb ? Resolve(colour) : stack_.back().colour;
    if (inherited) next.inherited = Resolve(*inherited);
    cairo_save(cr_);
    cairo_matrix_t m;
    cairo_get_matrix(cr_, &m);
    cairo_matrix_translate(&m, a.x, a.y);
    cairo_matrix_rotate(&m, a.deg * kPi / 180);
    cairo_matrix_translate(&m, a.ox, a.oy);
    cairo_matrix_scale(&m, a.sx, a.sy);
    cairo_matrix_translate(&m, -a.bx, -a.by);
    next.degenerate = stack_.back().degenerate || !SetMatrix(cr_, m);
    next.m = m;
    next.scale = stack_.back().scale * std::sqrt(std::fabs(a.sx * a.sy));
    stack_.push_back(next);
  }
  void Pop() override {
    if (stack_.size() > 1) stack_.pop_back();
    cairo_restore(cr_);
  }
  // The strokes held are painted before the clip changes under them.
  void BeginClip(const std::vector<Segment>& d) override {
    batches_.Finish();
    ++clips_;
    cairo_save(cr_);
    cairo_new_path(cr_);
    Segments(d);
    cairo_clip(cr_);
  }
  void EndClip() override {
    batches_.Finish();
    if (clips_ > 0) --clips_;
    cairo_restore(cr_);
  }

 private:
  struct Context {
    Rgb colour;               // what BYBLOCK takes
    Rgb inherited;            // what layer 0 in a block takes
    bool degenerate = false;  // an insert scaled to nothing: its block draws nothing
    double scale = 1;         // of the inserts it is in: a band's dashes undo it
    cairo_matrix_t m;         // drawing units to pixels, as cairo has it
  };
  Rgb Resolve(const Paint& p) {
    if (p.selected) return Parse("#e0115f");
    if (p.kind == Paint::kRgb) {
      // A drawing has few colours, most entities taking their layer's: those read last are
      // kept, the oldest giving way.
      for (const ReadColour& c : read_)
        if (c.hex == p.rgb) return c.rgb;
      ReadColour& c = read_[next_read_++ % read_.size()];
      c.hex = p.rgb, c.rgb = Parse(p.rgb);
      return c.rgb;
    }
    return p.kind == Paint::kByBlock ? stack_.back().colour : stack_.back().inherited;
  }
  // False once cairo has failed (out of memory): it draws nothing more, and the picture says so.
  bool Begin() {
    return !stack_.back().degenerate && cairo_status(cr_) == CAIRO_STATUS_SUCCESS && Room();
  }
  // cairo's scan converter ends the process where memory runs out under it (a longjmp to a
  // frame gone): the memory its largest work takes, a bounded path or a text, is made sure of
  // before it. What cairo takes for one is given back after it, and little else grows while
  // the picture is drawn, so the room found holds for the next few: it is looked for again
  // every kRoomEvery calls, since an allocation of 4 MB is a system call or two each time.
  bool Room() {
    if (out_of_memory_) return false;
    if (room_calls_++ % kRoomEvery != 0) return true;
    auto* p = static_cast<volatile char*>(std::malloc(kRoom));
    if (p == nullptr) return !(out_of_memory_ = true);
    p[0] = 0;
    std::free(const_cast<char*>(p));
    return true;
  }
  // The pen of the stroke whose path follows, for Hold.
  bool Stroke(const Paint& p, std::size_t) {
    if (stack_.back().degenerate || cairo_status(cr_) != CAIRO_STATUS_SUCCESS) return false;
    const Rgb c = Resolve(p);
    // A pen's width and its dashes are the drawing's, whatever the insert's scale.
    const double weight = p.selected ? 0 : WeightPixels(p.weight) * px_;
    const double w = p.selected ? selected_width_ : weight > 0 ? weight : width_;
    pen_.r = c.r, pen_.g = c.g, pen_.b = c.b;
    pen_.width = w, pen_.dashes = p.dashes;
    cairo_new_path(cr_);
    return true;
  }
  // Whether the stroke whose pen Stroke has just set is painted by StrokeThin: a solid one
  // under kThinPixels wide, outside any clip (StrokeThin knows none). Its dashes are as
  // StrokeDashed would draw them: solid where their pattern is under two pixels.
  bool Thin() {
    if (clips_ > 0 || !round_pen_ || !(pen_.width * base_scale_ < kThinPixels)) return false;
    if (pen_.dashes != nullptr && !pen_.dashes->empty()) {
      double period = 0;
      bool finite = true;
      for (double v : *pen_.dashes) finite = finite && std::isfinite(v) && v >= 0, period += v;
      if (finite && std::isfinite(period) && period > 0 && period * base_scale_ >= 2) return false;
    }
    return true;
  }
  // The points built painted by StrokeThin with the pen, after the held strokes they reach.
  void PaintThin() {
    const double half = pen_.width * base_scale_ / 2 + 1;
    double b[4];
    if (!thin_.Bounds(b) || b[2] + half < 0 || b[3] + half < 0 || b[0] - half > w_ ||
        b[1] - half > h_)
      return;
    batches_.Clear(b[0] - half, b[1] - half, b[2] + half, b[3] + half);
    const std::vector<double>& xy = thin_.points();
    painter_->Lines(xy.data(), xy.size() / 2, pen_.width * base_scale_,
                    Packed(pen_.r, pen_.g, pen_.b), b[0] - half, b[1] - half, b[2] + half,
                    b[3] + half);
  }
  // The path just built, held with the others of its pen. Its ink reaches half the width past
  // its points, and up to five widths at a corner (cairo's miter limit is 10).
  void Hold(bool corners) {
    const double device = pen_.width * base_stretch_;
    batches_.Add(pen_, (corners ? 5 * device : device / 2) + 1);
  }
  // A box around a text's lines, generous (a line's estimated width a quarter wider and an em
  // around), in pixels: the held strokes under it are painted before it.
  void TextPixels(const TextRun& t, const cairo_matrix_t& m, double* box) {
    double w = 0;
    for (const std::string& line : *t.lines) w = std::fmax(w, LineWidth(line) * t.size * 1.25);
    const double n = double(t.lines->size() > 0 ? t.lines->size() - 1 : 0);
    const double ya = std::fmin(t.first, t.first + t.step * n) - 1.5 * t.size;
    const double yb = std::fmax(t.first, t.first + t.step * n) + 1.5 * t.size;
    double xs[4] = {t.x0 - w - t.size, t.x0 + w + t.size, t.x0 - w - t.size, t.x0 + w + t.size};
    double ys[4] = {ya, ya, yb, yb};
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (int i = 0; i < 4; ++i) {
      cairo_matrix_transform_point(&m, &xs[i], &ys[i]);
      x0 = std::fmin(x0, xs[i]), x1 = std::fmax(x1, xs[i]);
      y0 = std::fmin(y0, ys[i]), y1 = std::fmax(y1, ys[i]);
    }
    box[0] = x0 - 2, box[1] = y0 - 2, box[2] = x1 + 2, box[3] = y1 + 2;
  }
  void FillAndStroke(const Paint& p) {
    batches_.ClearForPath(5 * (p.selected ? selected_width_ : width_) * base_stretch_ + 1);
    const Rgb c = Resolve(p);
    cairo_set_source_rgb(cr_, c.r, c.g, c.b);
    painter_->FillPreserve();
    cairo_save(cr_);
    cairo_set_matrix(cr_, &base_);  // the pen's width, not scaled by an insert
    cairo_set_line_width(cr_, p.selected ? selected_width_ : width_);
    StrokeDashed(p.dashes);
    cairo_restore(cr_);
  }
  // Strokes cairo's path, in pixels, with pen: the batches' painter.
  void StrokeWith(const Pen& pen) {
    if (!Room()) {
      cairo_new_path(cr_);
      return;
    }
    cairo_save(cr_);
    cairo_set_matrix(cr_, &base_);  // the width is in drawing units of the picture
    cairo_set_source_rgb(cr_, pen.r, pen.g, pen.b);
    cairo_set_line_width(cr_, pen.width);
    // The round end of a line under two pixels wide reaches less than a pixel past it, which
    // anti-aliasing all but hides, and costs cairo a third of its stroking.
    double wx = pen.width, wy = 0;
    cairo_user_to_device_distance(cr_, &wx, &wy);
    if (std::hypot(wx, wy) < 2) cairo_set_line_cap(cr_, CAIRO_LINE_CAP_BUTT);
    StrokeDashed(pen.dashes);
    cairo_restore(cr_);
  }
  // Strokes the path with a linetype's dashes. A pattern of less than two pixels, or one that
  // would take cairo more than a million turns over the path's extent (a crafted linetype, a
  // line of absurd length), is drawn solid: it looks the same, or could not be drawn in time.
  // The dashes are scaled by scale where the stroke is not in the picture's units.
  void StrokeDashed(const std::vector<double>* d, double scale = 1) {
    if (d != nullptr && !d->empty()) {
      std::vector<double> dash(d->begin(), d->end());
      for (double& v : dash) v *= scale;
      if (dash.size() % 2 == 1) dash.push_back(0);  // no gap before the next turn
      double period = 0;
      bool finite = true;
      for (double v : dash) finite = finite && std::isfinite(v) && v >= 0, period += v;
      double ux = period, uy = 0, vx = 0, vy = period, x0, y0, x1, y1;
      cairo_user_to_device_distance(cr_, &ux, &uy);
      cairo_user_to_device_distance(cr_, &vx, &vy);
      const double device = std::fmin(std::hypot(ux, uy), std::hypot(vx, vy));
      cairo_path_extents(cr_, &x0, &y0, &x1, &y1);
      const double span = std::hypot(x1 - x0, y1 - y0);
      if (finite && std::isfinite(period) && period > 0 && device >= 2 && std::isfinite(span) &&
          span / period < 1e6) {
        cairo_set_dash(cr_, dash.data(), int(dash.size()), 0);
        painter_->Stroke();
        cairo_set_dash(cr_, nullptr, 0, 0);
        return;
      }
    }
    painter_->Stroke();
  }
  // An elliptic arc from parameter t0 to t1 (counter-clockwise when t1 > t0).
  void EllipseArc(double cx, double cy, double rx, double ry, double deg, double t0, double t1,
                  bool whole) {
    if (!(rx > 0) || !(ry > 0) || !std::isfinite(rx) || !std::isfinite(ry)) return;
    cairo_matrix_t saved, m;
    cairo_get_matrix(cr_, &saved);
    m = saved;
    cairo_matrix_translate(&m, cx, cy);
    cairo_matrix_rotate(&m, deg * kPi / 180);
    cairo_matrix_scale(&m, rx, ry);
    // cairo makes a curve of an arc per so many pixels of its radius: one of millions of
    // pixels, which is a straight line across the picture, takes it minutes.
    if (std::fmax(std::fmax(std::fabs(m.xx), std::fabs(m.xy)),
                  std::fmax(std::fabs(m.yx), std::fabs(m.yy))) > 1e6 ||
        !SetMatrix(cr_, m))
      return;
    if (whole) cairo_new_sub_path(cr_);
    if (t1 >= t0)
      cairo_arc(cr_, 0, 0, 1, t0, t1);
    else
      cairo_arc_negative(cr_, 0, 0, 1, t0, t1);
    cairo_set_matrix(cr_, &saved);
  }

  cairo_t* cr_;
  Painter* painter_ = nullptr;
  struct ReadColour {
    std::string hex;
    Rgb rgb;
  };
  std::array<ReadColour, 8> read_;  // the colours Resolve read last, and what it read
  unsigned next_read_ = 0;
  cairo_matrix_t base_;  // drawing units to pixels
  double base_stretch_ = 1;
  double base_scale_ = 1;   // of a distance, where the picture is not stretched
  bool round_pen_ = false;  // the picture is not stretched: a pen is as wide every way
  int w_ = 0, h_ = 0;
  int clips_ = 0;
  ThinPath thin_;  // the thin stroke being built
  GlyphMasks masks_;
  std::vector<PlacedGlyph> placed_;  // of a text's line
  std::vector<Context> stack_;
  double px_ = 1, width_ = 1, selected_width_ = 1;
  StrokeBatches batches_;
  Pen pen_;  // of the stroke being built
  long texts_left_out_ = 0;
  unsigned room_calls_ = 0;
  bool out_of_memory_ = false;
};

// The threads that compress a picture h rows high: a tile of the viewer, or any picture of a few
// pieces, is compressed by the walking thread, which saves starting threads for little.
int Compressors(int h) {
  return h >= 1024 ? std::max(PaintingThreads(h), 1) : 1;
}

// What the picture leaves out, in words; empty when nothing.
std::string LeftOut(const Drawer::LeftOut& blocks, long texts) {
  std::string out;
  auto say = [&](long long n, const char* what) {
    if (n > 0) out += (out.empty() ? "" : ", ") + std::to_string(n) + what;
  };
  say(blocks.deep, " copies of blocks nested deeper than 16");
  say(blocks.budget, " copies of blocks past the records a picture draws again");
  say(blocks.unkept, " copies of blocks past 64 MB of block records");
  say(texts, " texts too large to draw (an em over 32768 pixels)");
  return out;
}

}  // namespace

void PictureSize(const Box& extent, const Box* window, int want_w, int want_h, int* w, int* h) {
  const View v = ViewOf(extent, window);
  const double tw = v.box.x1 - v.box.x0 + 2 * v.margin, th = v.box.y1 - v.box.y0 + 2 * v.margin;
  auto px = [](double x) { return int(std::fmin(std::fmax(std::lround(x), 1), kMaxPixels)); };
  if (want_w > 0 && want_h > 0) {
    *w = want_w, *h = want_h;
  } else if (want_w > 0) {
    *w = want_w, *h = px(want_w * th / tw);
  } else if (want_h > 0) {
    *h = want_h, *w = px(want_h * tw / th);
  } else if (tw >= th) {
    *w = 2000, *h = px(2000 * th / tw);
  } else {
    *h = 2000, *w = px(2000 * tw / th);
  }
}

PngResult RenderPng(DISPLIST& list, const std::vector<Layer>& layers, const Box& extent,
                    const Box* window, int w, int h, FILE* out, const Progress& progress,
                    const LayoutPlan* layout, const RecordWalk* walk) {
  PngResult result;
  View view = ViewOf(extent, window);
  PictureMemory pixels(w, h);
  cairo_surface_t* surface = pixels.surface();
  cairo_t* cr = cairo_create(surface);
  if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
    result.error =
        "cannot make a picture of " + std::to_string(w) + " x " + std::to_string(h) + " pixels";
  } else {
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    // Drawing units to pixels, y up.
    const double tw = view.box.x1 - view.box.x0 + 2 * view.margin;
    const double th = view.box.y1 - view.box.y0 + 2 * view.margin;
    // As rsvg-convert places the SVG in a picture of this size: the viewBox centred in the
    // SVG's own width and height (whole pixels), that stretched to the picture.
    const double nominal = 1600 / std::fmax(view.box.x1 - view.box.x0, view.box.y1 - view.box.y0);
    const double iw = std::fmax(std::nearbyint(tw * nominal), 1);
    const double ih = std::fmax(std::nearbyint(th * nominal), 1);
    const double k0 = std::fmin(iw / tw, ih / th);
    cairo_matrix_t m;
    cairo_matrix_init_scale(&m, w / iw, h / ih);
    cairo_matrix_translate(&m, (iw - tw * k0) / 2, (ih - th * k0) / 2);
    cairo_matrix_scale(&m, k0, -k0);
    cairo_matrix_translate(&m, -(view.box.x0 - view.margin), -(view.box.y1 + view.margin));
    if (!SetMatrix(cr, m)) {
      result.error = "the part shown is too large or too small for a picture; try --window";
      cairo_destroy(cr);
      return result;
    }
    view.pixel = std::fmax(tw / w, th / h);
    cairo_set_tolerance(cr, 0.25);  // of curves, in pixels: finer than anti-aliasing shows
    CairoBackend png(cr, view, w, h);
    // A layout's viewports clip what they draw, which the bands' paintings do not carry: its
    // picture is painted by the walking thread.
    Painter painter(cr, surface, w, h, layout != nullptr ? 0 : PaintingThreads(h));
    png.SetPainter(&painter);
    Drawer draw(png, layers, view);
    Counts& c = result.counts;
    // Memory that runs out ends the drawing, not the walk of the list.
    bool memory = true;
    // A layout's picture walks the list in passes of its own.
    Drawer::LeftOut layout_left_out;
    auto each = [&](ENTITA* r) {
      if (IsEntity(r->Ch1)) ++c.entities;
      if (memory) try {
          draw.Record(*r, r->Ch1 == kText || r->Ch1 == kMText ? list.GetEntText(r) : nullptr);
        } catch (const std::bad_alloc&) {
          memory = false;
        }
    };
    if (layout != nullptr) {
      try {
        c = DrawLayout(list, png, layers, view, *layout, progress, &layout_left_out);
      } catch (const std::bad_alloc&) {
        memory = false;
      }
    } else {
      c.records =
          walk != nullptr ? (*walk)(each) : Walk(list, progress, [&](ENTITA* r, long) { each(r); });
    }
    if (memory) try {
        draw.Finish();
        png.Finish();
      } catch (const std::bad_alloc&) {
        memory = false;
      }
    c.entities -= draw.skipped();
    const Drawer::LeftOut& left = layout ? layout_left_out : draw.left_out();
    result.left_out = LeftOut(left, png.texts_left_out());
    c.patterns = left.patterns;
    const cairo_status_t painted = painter.Finish();
    cairo_surface_flush(surface);
    if (!memory || png.out_of_memory() || painted == CAIRO_STATUS_NO_MEMORY)
      result.error = "drawing failed: out of memory";
    else if (painted != CAIRO_STATUS_SUCCESS)
      result.error = std::string("drawing failed: ") + cairo_status_to_string(painted);
    else if (std::string why;
             !WritePng(out, cairo_image_surface_get_data(surface), w, h,
                       cairo_image_surface_get_stride(surface), &why, Compressors(h)))
      result.error = "cannot write the picture (" + why + ")";
  }
  cairo_destroy(cr);
  return result;
}

}  // namespace dxfview
