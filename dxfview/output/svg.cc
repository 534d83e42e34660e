#include "output/svg.h"

#include <charconv>
#include <cmath>
#include <string>

#include "frontend/draw.h"
#include "frontend/font.h"
#include "frontend/viewports.h"
#include "frontend/walks.h"
#include "output/backend.h"
#include "output/number.h"

namespace dxfview {
namespace {

void Num(std::string& s, double v) {
  char buf[kG9Size];
  s.append(buf, G9(buf, v));
}
void Int(std::string& s, long v) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  s.append(buf, r.ptr);
}
// Numbers separated by a space, the first by the prefix.
void Nums(std::string& s, const char* prefix, std::initializer_list<double> v) {
  s += prefix;
  bool first = true;
  for (double x : v) {
    if (!first) s += ' ';
    Num(s, x);
    first = false;
  }
}

// An element's colour: "currentColor" for BYBLOCK, the colour the <use> sets; empty for
// inherited, the stroke and fill the <use> sets for the block's elements to inherit.
std::string Css(const Paint& p) {
  if (p.selected) return "#e0115f";
  return p.kind == Paint::kRgb ? p.rgb : p.kind == Paint::kByBlock ? "currentColor" : "";
}

class SvgBackend : public Backend {
 public:
  SvgBackend(FILE* out, const View& v, const Box& extent) : out_(out) {
    const double w = v.w, h = v.h, m = v.margin;
    const double scale = 1600 / std::fmax(w, h);  // pixels per drawing unit; lines 1.2 px
    scale_ = scale;
    std::fprintf(out_,
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                 "<svg xmlns=\"http://www.w3.org/2000/svg\" "
                 "xmlns:xlink=\"http://www.w3.org/1999/xlink\" version=\"1.1\"\n"
                 "  viewBox=\"%.9g %.9g %.9g %.9g\" width=\"%.0f\" height=\"%.0f\"\n"
                 "  data-extent=\"%s\">\n"
                 "<style>.d * { stroke-width: %.9g; stroke-linecap: round }"
                 " .d :not(g):not(use):not(text):not(tspan) { fill: none }"
                 " .d text, .d tspan { stroke: none } .d tspan { fill: inherit }"
                 " .d text { font-family: %s } .d .sel { stroke-width: %.9g }</style>\n"
                 "<rect x=\"%.9g\" y=\"%.9g\" width=\"%.9g\" height=\"%.9g\" fill=\"white\"/>\n"
                 "<g class=\"d\" transform=\"scale(1,-1)\">\n",
                 v.box.x0 - m, -v.box.y1 - m, w + 2 * m, h + 2 * m, (w + 2 * m) * scale,
                 (h + 2 * m) * scale, ExtentText(extent).c_str(), 1.2 / scale, kFontFamily,
                 3 / scale, v.box.x0 - m, -v.box.y1 - m, w + 2 * m, h + 2 * m);
  }
  void Finish() { std::fprintf(out_, "</g>\n</svg>\n"); }

  void Line(double x0, double y0, double x1, double y1, const Paint& p) override {
    s_ = "<line x1=\"";
    Num(s_, x0), s_ += "\" y1=\"", Num(s_, y0), s_ += "\" x2=\"", Num(s_, x1);
    s_ += "\" y2=\"", Num(s_, y1), s_ += "\" ";
    End(p);
  }
  void Circle(double cx, double cy, double r, const Paint& p, bool filled) override {
    s_ = "<circle cx=\"";
    Num(s_, cx), s_ += "\" cy=\"", Num(s_, cy), s_ += "\" r=\"", Num(s_, r), s_ += "\" ";
    if (filled) {
      Style(p);
      s_ += " style=\"fill:" + Fill(p) + "\"/>\n";
      Put();
    } else {
      End(p);
    }
  }
  void Ellipse(double cx, double cy, double rx, double ry, double deg, const Paint& p) override {
    s_ = "<ellipse cx=\"";
    Num(s_, cx), s_ += "\" cy=\"", Num(s_, cy), s_ += "\" rx=\"", Num(s_, rx);
    s_ += "\" ry=\"", Num(s_, ry), s_ += "\" transform=\"rotate(";
    Nums(s_, "", {deg, cx, cy});
    s_ += ")\" ";
    End(p);
  }
  void Path(const std::vector<Segment>& d, const Paint& p, double width) override {
    D(d);
    Style(p, width > 0);
    if (width > 0) Nums(s_, " style=\"stroke-width:", {width}), s_ += "; stroke-linecap:butt\"";
    s_ += "/>\n";
    Put();
  }
  void Fill(const std::vector<Segment>& d, const Paint& p) override {
    D(d);
    s_.pop_back();
    s_ += " style=\"fill:" + Fill(p) + "; fill-rule:evenodd; stroke:none\"/>\n";
    Put();
  }
  // <path d="..." and a space. A subpath's first point is absolute and the others relative to
  // the point before: survey coordinates of seven integer digits are written once per subpath,
  // not at every vertex, which makes a city plan's SVG an eighth smaller, and nine significant
  // digits of a step keep more of a small window's detail than nine of its end. Each step is
  // rounded by under 5e-9 of its length, so a path drifts by at most that part of its length.
  void D(const std::vector<Segment>& d) {
    s_ = "<path d=\"";
    double x = 0, y = 0, x0 = 0, y0 = 0;  // the current point, and the subpath's first
    bool first = true;
    for (const Segment& g : d) {
      if (!first) s_ += ' ';
      first = false;
      switch (g.kind) {
        case Segment::kMove:
          Nums(s_, "M ", {g.x, g.y});
          x0 = g.x, y0 = g.y;
          break;
        case Segment::kLine:
          Nums(s_, "l ", {g.x - x, g.y - y});
          break;
        case Segment::kArc:
          Nums(s_, "a ", {g.rx, g.ry, g.deg});
          s_ += g.large ? " 1" : " 0";
          s_ += g.sweep ? " 1" : " 0";
          Nums(s_, " ", {g.x - x, g.y - y});
          break;
        case Segment::kCubic:
          Nums(s_, "c ", {g.x1 - x, g.y1 - y, g.x2 - x, g.y2 - y, g.x - x, g.y - y});
          break;
        case Segment::kClose:
          s_ += 'Z';
          x = x0, y = y0;
          continue;
      }
      x = g.x, y = g.y;
    }
    s_ += "\" ";
  }
  void Polygon(const double* xy, int n, const Paint& p) override {
    s_ = "<polygon points=\"";
    for (int i = 0; i < n; ++i) {
      if (i) s_ += ' ';
      Num(s_, xy[2 * i]), s_ += ',', Num(s_, xy[2 * i + 1]);
    }
    s_ += "\" ";
    Style(p);
    s_ += " style=\"fill:" + Fill(p) + "\"/>\n";
    Put();
  }
  void Band(const double* xy, const Paint& p) override {
    s_ = "<polygon points=\"";
    for (int i = 0; i < 4; ++i) {
      if (i) s_ += ' ';
      Num(s_, xy[2 * i]), s_ += ',', Num(s_, xy[2 * i + 1]);
    }
    s_ += "\" style=\"fill:" + Fill(p) + "; stroke:none\"/>\n";
    Put();
  }
  void Text(const TextRun& t, const Paint& p) override {
    s_ = "<text transform=\"translate(";
    Nums(s_, "", {t.x, t.y});
    if (t.deg != 0) Nums(s_, ") rotate(", {t.deg});
    Nums(s_, ") scale(", {t.sx, -t.sy});
    // A leaning run leans about its own start: that is where it is put.
    const bool leans = t.oblique != 0 && t.lines->size() == 1;
    if (leans) Nums(s_, ") translate(", {t.x0, t.first}), Nums(s_, ") skewX(", {-t.oblique});
    Nums(s_, ")\" font-size=\"", {t.size});
    if (t.anchor != 0) s_ += t.anchor == 1 ? "\" text-anchor=\"middle" : "\" text-anchor=\"end";
    // Most texts are one line, placed by the text element itself; more take a tspan each.
    const bool one = t.lines->size() == 1;
    if (one && !leans && t.x0 != 0) Nums(s_, "\" x=\"", {t.x0});
    if (one && !leans && t.first != 0) Nums(s_, "\" y=\"", {t.first});
    s_ += "\" style=\"fill:" + Fill(p) + "\">";
    if (one) s_ += t.lines->front();
    for (std::size_t i = 0; !one && i < t.lines->size(); ++i) {
      Nums(s_, "<tspan x=\"", {t.x0});
      Nums(s_, "\" y=\"", {t.first + t.step * double(i)});
      s_ += "\">" + (*t.lines)[i] + "</tspan>";
    }
    s_ += "</text>\n";
    Put();
  }

  bool KeepsBlocks() const override { return true; }
  // A polyline of millions of vertices is written as paths of this many segments, so that what
  // is held of it stays small; real drawings' polylines fit in one path, whose bytes do not
  // change.
  std::size_t PathPiece() const override { return 16384; }
  void BeginBlock(int id) override {
    BlockStyle();
    in_block_ = true;
    s_ = "<defs><g id=\"b";
    Int(s_, id);
    s_ += "\">\n";
    Put();
  }
  void EndBlock() override {
    in_block_ = false;
    std::fputs("</g></defs>\n", out_);
  }
  void BeginClip(const std::vector<Segment>& d) override {
    D(d);
    const std::string outline = s_;
    s_ = "<clipPath id=\"v";
    Int(s_, ++clips_);
    s_ += "\">" + outline + "/></clipPath>\n<g clip-path=\"url(#v";
    Int(s_, clips_);
    s_ += ")\">\n";
    Put();
  }
  void EndClip() override { std::fputs("</g>\n", out_); }
  void Use(int id, const Placement& a, const Paint& colour, const Paint* inherited) override {
    UseOf('b', id, a);
    Colours(colour, inherited);
  }
  // A grid as rows of one row: the row's uses (the columns) in a group of its own, then a use
  // of the row for each row, about columns + rows elements where a use per copy took their
  // product.
  void UseGrid(int id, const Placement& a, long columns, long rows, double dx, double dy,
               const Paint& colour, const Paint* inherited) override {
    BlockStyle();
    const long row = ++rows_;
    s_ = "<defs><g id=\"r";
    Int(s_, row);
    s_ += "\">\n";
    Put();
    for (long c = 0; c < columns; ++c) {
      UseOf('b', id, Placement{0, 0, 0, double(c) * dx, 0, a.sx, a.sy, a.bx, a.by});
      s_ += "/>\n";
      Put();
    }
    std::fputs("</g></defs>\n", out_);
    for (long r = 0; r < rows; ++r) {
      UseOf('r', row, Placement{a.x, a.y, a.deg, 0, double(r) * dy, 1, 1, 0, 0});
      Colours(colour, inherited);
    }
  }

 private:
  // <use of the element named prefix and id, placed at a, without its end.
  void UseOf(char prefix, long id, const Placement& a) {
    s_ = "<use href=\"#";
    s_ += prefix, Int(s_, id), s_ += "\" xlink:href=\"#", s_ += prefix, Int(s_, id);
    // Most inserts are neither turned, scaled nor based off their block's origin: the steps
    // that would change nothing are left out.
    Nums(s_, "\" transform=\"translate(", {a.x, a.y});
    s_ += ')';
    if (a.deg != 0) Nums(s_, " rotate(", {a.deg}), s_ += ')';
    if (a.ox != 0 || a.oy != 0) Nums(s_, " translate(", {a.ox, a.oy}), s_ += ')';
    if (a.sx != 1 || a.sy != 1) Nums(s_, " scale(", {a.sx, a.sy}), s_ += ')';
    if (a.bx != 0 || a.by != 0) Nums(s_, " translate(", {-a.bx, -a.by}), s_ += ')';
    s_ += '"';
    // A pen's width and a linetype's dashes are the drawing's, not the block's: in a block they
    // are in em, and the font size a scaled use gives its block undoes its scale.
    const double k = std::sqrt(std::fabs(a.sx * a.sy));
    if (k != 1 && k > 0 && std::isfinite(k)) Nums(s_, " font-size=\"", {100 / k}), s_ += "%\"";
  }
  // Before the first block: the em of model space is its unit, and a block's strokes are in em.
  // Texts give their own size.
  void BlockStyle() {
    if (block_style_) return;
    block_style_ = true;
    std::fprintf(out_,
                 "<style>.d { font-size: 1px } .d defs * { stroke-width: %.9gem }"
                 " .d defs .sel { stroke-width: %.9gem }</style>\n",
                 1.2 / scale_, 3 / scale_);
  }
  // The colours a use gives its block, and its end.
  void Colours(const Paint& colour, const Paint* inherited) {
    const std::string c = Css(colour);
    if (!c.empty()) s_ += " color=\"" + c + "\"";
    if (inherited) {
      const std::string i = Css(*inherited);
      s_ += " stroke=\"" + i + "\" fill=\"" + i + "\"";
    }
    s_ += "/>\n";
    Put();
  }

  static std::string Fill(const Paint& p) {
    const std::string c = Css(p);
    return c.empty() ? "inherit" : c;
  }
  // band: the element is a band of its own width, which the lineweight does not change.
  void Style(const Paint& p, bool band = false) {
    const std::string c = Css(p);
    if (!c.empty()) s_ += "stroke=\"" + c + "\"";
    const char* unit = in_block_ ? "em" : "";
    if (const double px = WeightPixels(p.weight); px > 0 && !band && !p.selected)
      Nums(s_, " style=\"stroke-width:", {px / scale_}), s_ += unit, s_ += '"';
    if (p.dashes != nullptr) {
      // SVG's dash array; one that ends with a dash has no gap before the next turn.
      s_ += " stroke-dasharray=\"";
      for (std::size_t i = 0; i < p.dashes->size(); ++i) {
        if (i) s_ += ' ';
        Num(s_, (*p.dashes)[i]), s_ += unit;
      }
      if (p.dashes->size() % 2 == 1) s_ += " 0";
      s_ += '"';
    }
    if (p.selected) s_ += " class=\"sel\"";
  }
  void End(const Paint& p) {
    Style(p);
    s_ += "/>\n";
    Put();
  }
  void Put() { std::fwrite(s_.data(), 1, s_.size(), out_); }

  FILE* out_;
  double scale_ = 1;  // pixels per drawing unit
  long rows_ = 0;     // the grids' rows written
  bool in_block_ = false, block_style_ = false;
  long clips_ = 0;  // the viewports' clips written
  std::string s_;   // the element being written
};

}  // namespace

Counts Render(DISPLIST& list, const std::vector<Layer>& layers, const Box& extent, FILE* out,
              const Progress& progress, const Box* window, const Box* bounds,
              const LayoutPlan* layout, const RecordWalk* walk) {
  Counts c;
  const View view = ViewOf(bounds ? *bounds : extent, window);
  SvgBackend svg(out, view, extent);
  if (layout != nullptr) {
    Drawer::LeftOut left_out;
    c = DrawLayout(list, svg, layers, view, *layout, progress, &left_out);
    svg.Finish();
    c.left_out += left_out.uses;
    c.patterns = left_out.patterns;
    return c;
  }
  Drawer draw(svg, layers, view);
  auto each = [&](ENTITA* r) {
    if (IsEntity(r->Ch1)) ++c.entities;
    draw.Record(*r, r->Ch1 == kText || r->Ch1 == kMText ? list.GetEntText(r) : nullptr);
  };
  c.records =
      walk != nullptr ? (*walk)(each) : Walk(list, progress, [&](ENTITA* r, long) { each(r); });
  draw.Finish();
  svg.Finish();
  c.entities -= draw.skipped();
  c.left_out = draw.left_out().uses;
  c.patterns = draw.left_out().patterns;
  return c;
}

}  // namespace dxfview
