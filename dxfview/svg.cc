/*
 * Turns a display list into one SVG document in a single pass. Render hands each record from Walk
 * to SvgWriter::Record, which writes simple shapes at once and holds the head of a shape spread
 * over two records until its continuation arrives. Polylines and hatches gather a path that is
 * flushed when a record of another kind comes; blocks become groups in defs, which inserts refer
 * to with use elements. The constructor opens the document and Finish must close it. Coordinates
 * stay in drawing units, y upwards, under one group that flips the page.
 */
#include "svg.h"

#include <cmath>
#include <map>
#include <string>

#include "colours.h"
#include "font.h"
#include "text.h"
#include "walks.h"

namespace dxfview {
namespace {

constexpr double kPi = 3.14159265358979323846;

class SvgWriter {
 public:
  SvgWriter(FILE* out, const std::vector<Layer>& layers, const Box& extent)
      : out_(out), layers_(layers) {
    const double w = extent.empty() ? 1 : std::fmax(extent.x1 - extent.x0, 1e-9);
    const double h = extent.empty() ? 1 : std::fmax(extent.y1 - extent.y0, 1e-9);
    const double m = 0.02 * std::fmax(w, h);
    const double x0 = extent.empty() ? 0 : extent.x0, y1 = extent.empty() ? 1 : extent.y1;
    const double scale = 1600 / std::fmax(w, h);  // pixels per drawing unit; lines 1.2 px
    point_r_ = 0.002 * std::fmax(w, h);
    std::fprintf(out_,
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                 "<svg xmlns=\"http://www.w3.org/2000/svg\" "
                 "xmlns:xlink=\"http://www.w3.org/1999/xlink\" version=\"1.1\"\n"
                 "  viewBox=\"%.9g %.9g %.9g %.9g\" width=\"%.0f\" height=\"%.0f\"\n"
                 "  data-extent=\"%s\">\n"
                 "<style>.d * { stroke-width: %.9g; stroke-linecap: round }"
                 " .d :not(g):not(use):not(text):not(tspan) { fill: none }"
                 " .d text, .d tspan { stroke: none } .d tspan { fill: inherit }"
                 " .d .sel { stroke-width: %.9g }</style>\n"
                 "<rect x=\"%.9g\" y=\"%.9g\" width=\"%.9g\" height=\"%.9g\" fill=\"white\"/>\n"
                 "<g class=\"d\" transform=\"scale(1,-1)\">\n",
                 x0 - m, -y1 - m, w + 2 * m, h + 2 * m, (w + 2 * m) * scale, (h + 2 * m) * scale,
                 ExtentText(extent).c_str(), 1.2 / scale, 3 / scale, x0 - m, -y1 - m, w + 2 * m,
                 h + 2 * m);
  }
  void Finish() {
    FlushPoly();
    FlushHatch();
    CloseBlock();
    std::fprintf(out_, "</g>\n</svg>\n");
  }

  void Record(ENTITA* r, DISPLIST& list) {
    const ENTITA e = *r;
    // What this record ends goes out before anything new is written: pending paths first, then the
    // block, so that a path begun in a block lands inside its group.
    if (e.Ch1 != kVertex && e.Ch1 != kEdge) FlushPoly();
    if (e.Ch1 != kHatchPath) FlushHatch();
    if (!(Flags(e) & kInBlock)) CloseBlock();
    // A continuation keeps its head's visibility, so hidden_ changes at other records alone. A
    // block's start passes even while hidden_ is set, since the inserts need its id and base
    // point.
    if (e.Ch1 != kBlock && !Continues(e.Ch1)) hidden_ = (Flags(e) & kHidden) != 0;
    if (hidden_ && e.Ch1 != kBlock) return;  // with its continuations
    switch (e.Ch1) {
      case kBlock:
        CloseBlock();
        // Insert shifts the block by this base point, so a block must come before its inserts.
        base_[e.IVal] = {double(e.Val1), double(e.Val2)};
        std::fprintf(out_, "<defs><g id=\"b%d\">\n", e.IVal);
        in_block_ = true;
        break;
      case kLine:
        std::fprintf(out_, "<line x1=\"%.9g\" y1=\"%.9g\" x2=\"%.9g\" y2=\"%.9g\" %s/>\n", e.Val1,
                     e.Val2, e.Val3, e.Val4, Style(e).c_str());
        break;
      case kCircle:
        std::fprintf(out_, "<circle cx=\"%.9g\" cy=\"%.9g\" r=\"%.9g\" %s/>\n", e.Val1, e.Val2,
                     e.Val3, Style(e).c_str());
        break;
      case kArc:
        Arc(e);
        break;
      case kEllipse:
      case kSolid:
      case kFace:
      case kInsert:
      case kDimension:
        // Half of the shape is here; the continuation's case draws it from head_, so no other head
        // may come between the two.
        head_ = e;
        break;
      case kEllipseEnd:
        Ellipse(head_, e.Val1, e.Val2);
        break;
      case kSolidEnd:
        if (head_.Ch1 == kFace) {
          Face(head_, e);
          break;
        }
        // The corners go out as 1, 2, 4, 3: a SOLID stores them in zigzag order, and joining them
        // as stored would cross the outline.
        std::fprintf(out_,
                     "<polygon points=\"%.9g,%.9g %.9g,%.9g %.9g,%.9g %.9g,%.9g\" %s "
                     "style=\"fill:%s\"/>\n",
                     head_.Val1, head_.Val2, head_.Val3, head_.Val4, e.Val3, e.Val4, e.Val1, e.Val2,
                     Style(head_).c_str(), Fill(head_).c_str());
        break;
      case kPoly:
        poly_ = e;
        path_.clear();
        in_poly_ = true;
        poly_selected_ = false;
        break;
      case kVertex:
        Vertex(e);
        break;
      case kEdge:
        Edge(e);
        break;
      case kHatch:
        FlushHatch();
        hatch_ = e;
        in_hatch_ = true;
        break;
      case kHatchPath:
        HatchPath(e);
        break;
      case kLinetype:
        linetype_ = int(e.Val1);
        dashes_[linetype_].clear();
        break;
      case kLinetypeDash:
        Dash(e.Val1);
        break;
      case kPoint:
        std::fprintf(out_, "<circle cx=\"%.9g\" cy=\"%.9g\" r=\"%.9g\" %s style=\"fill:%s\"/>\n",
                     e.Val1, e.Val2, point_r_, Style(e).c_str(), Fill(e).c_str());
        break;
      case kText:  // drawn with its continuation
        head_ = e;
        // Kept in text_ because the text is drawn at the next record, when r is another one.
        text_ = list.GetEntText(r);
        break;
      case kTextEnd:
        Text(head_, text_.c_str(), &e);
        break;
      case kMText:  // drawn with its continuation
        head_ = e;
        text_ = list.GetEntText(r);
        break;
      case kMTextEnd:
        Text(head_, text_.c_str(), &e);
        break;
      case kInsertEnd:
        Insert(head_, e);
        break;
      default:
        break;
    }
  }

 private:
  // An entity's colour; "currentColor" for BYBLOCK, the insert's colour, which the <use> sets;
  // empty for BYLAYER on layer 0 in a block: the insert's layer's colour, which the <use> sets
  // as its stroke and fill for the block's elements to inherit. An insert's layer is given.
  std::string Colour(const ENTITA& e, std::int32_t layer = -1) const {
    if (Flags(e) & kSelected) return "#e0115f";
    int aci = static_cast<unsigned char>(e.Ch3);
    if (Flags(e) & kByLayer) {
      if (layer < 0) layer = e.IVal;
      if (layer == 0 && (Flags(e) & kInBlock)) return "";
      aci = layer >= 0 && std::size_t(layer) < layers_.size() ? layers_[std::size_t(layer)].colour
                                                              : 7;
    }
    return aci == 0 ? "currentColor" : AciColour(aci);
  }
  // A style property needs a value, so an empty colour is spelled inherit here, where Style leaves
  // the attribute out.
  std::string Fill(const ENTITA& e) const {
    const std::string c = Colour(e);
    return c.empty() ? "inherit" : c;
  }
  std::string Style(const ENTITA& e) const {
    const std::string c = Colour(e);
    std::string dashes;
    const auto it = dashes_.find(static_cast<unsigned char>(e.Ch2));
    if (e.Ch2 != 0 && it != dashes_.end() && !it->second.empty())
      dashes = " stroke-dasharray=\"" + DashArray(it->second) + "\"";
    return (c.empty() ? "" : "stroke=\"" + c + "\"") + dashes +
           ((Flags(e) & kSelected) ? " class=\"sel\"" : "");
  }
  // A linetype's dashes as SVG's dash array: dashes and gaps in turn, from a dash (a dot is a
  // dash of no length, drawn by the round cap).
  void Dash(double length) {
    if (linetype_ <= 0) return;
    std::vector<double>& d = dashes_[linetype_];
    const bool gap = length < 0;
    if (d.empty() && gap) d.push_back(0);
    // An even count means that the last entry is a gap, an odd one a dash; a length of the same
    // kind is added to it. So 5, -2, -1, 3 becomes 5 3 3.
    if (!d.empty() && (d.size() % 2 == 0) == gap)
      d.back() += std::fabs(length);  // two dashes, or two gaps, in a row
    else
      d.push_back(std::fabs(length));
  }
  static std::string DashArray(const std::vector<double>& d) {
    std::string out;
    char buf[32];
    for (double v : d) {
      std::snprintf(buf, sizeof buf, "%s%.9g", out.empty() ? "" : " ", v);
      out += buf;
    }
    // SVG repeats an odd list to make it even, which would swap dashes and gaps on every second
    // turn: 5 3 3 goes out as 5 3 3 0.
    if (d.size() % 2 == 1) out += " 0";  // ends with a dash: no gap before the next turn
    return out;
  }
  // A <use> of the block per copy of the grid. The insert's colour is the block's currentColor;
  // its layer's colour the stroke and fill that the block's layer-0 elements inherit.
  void Insert(const ENTITA& h, const ENTITA& grid) {
    if (h.Ch1 == kDimension && base_.find(h.IVal) == base_.end()) return;  // no block of its own
    const auto b = base_[h.IVal];
    const auto layer = std::int32_t(grid.Val5);
    const std::string colour = Colour(h, layer);
    std::string inherited;
    // An insert on layer 0 within a block sets no stroke or fill, so that those of the outer
    // insert reach through to the elements.
    if (!(layer == 0 && (Flags(h) & kInBlock))) {
      const int aci = std::size_t(layer) < layers_.size() ? layers_[std::size_t(layer)].colour : 7;
      const std::string c = (Flags(h) & kSelected) ? "#e0115f" : AciColour(aci);
      inherited = " stroke=\"" + c + "\" fill=\"" + c + "\"";
    }
    // A crafted grid could ask for billions of copies: a million is drawn at most.
    const long columns = long(std::fmin(std::fmax(grid.Val1, 1), 1e6));
    // Rows get what the columns leave of the million: 2000 columns and 5000 rows are drawn as 2000
    // by 500.
    const long rows = long(std::fmin(std::fmax(grid.Val2, 1), 1e6 / double(columns)));
    for (long r = 0; r < rows; ++r)
      for (long c = 0; c < columns; ++c) {
        char offset[80] = "";
        if (r != 0 || c != 0)
          std::snprintf(offset, sizeof offset, " translate(%.9g %.9g)", double(c) * grid.Val3,
                        double(r) * grid.Val4);
        // SVG applies the transforms from the right: base point to the origin, scale, grid offset,
        // rotation, insertion point. So the grid's spacing turns with the insert but is not
        // scaled.
        std::fprintf(out_,
                     "<use href=\"#b%d\" xlink:href=\"#b%d\" transform=\"translate(%.9g %.9g) "
                     "rotate(%.9g)%s scale(%.9g %.9g) translate(%.9g %.9g)\"%s%s/>\n",
                     h.IVal, h.IVal, h.Val1, h.Val2, h.Val5, offset, h.Val3, h.Val4, -b.first,
                     -b.second, colour.empty() ? "" : (" color=\"" + colour + "\"").c_str(),
                     inherited.c_str());
      }
  }
  // Angles are in degrees, counterclockwise. The sweep is brought above 0 and up to 360: from 350
  // to 10, fmod gives -340, plus 360 is 20, so the end is taken at 370 and the large-arc flag
  // stays 0.
  void Arc(const ENTITA& e) {
    double sweep = std::fmod(e.Val5 - e.Val4, 360.0);
    if (sweep <= 0) sweep += 360.0;
    const double a0 = e.Val4 * kPi / 180, a1 = (e.Val4 + sweep) * kPi / 180, r = e.Val3;
    std::fprintf(out_, "<path d=\"M %.9g %.9g A %.9g %.9g 0 %d 1 %.9g %.9g\" %s/>\n",
                 e.Val1 + r * std::cos(a0), e.Val2 + r * std::sin(a0), r, r, sweep > 180 ? 1 : 0,
                 e.Val1 + r * std::cos(a1), e.Val2 + r * std::sin(a1), Style(e).c_str());
  }
  // The head gives the centre, the major axis as a vector and the ratio of the axes; t0 and t1 are
  // the ellipse's parameters in radians.
  void Ellipse(const ENTITA& h, double t0, double t1) {
    const double cx = h.Val1, cy = h.Val2, mx = h.Val3, my = h.Val4, ratio = h.Val5;
    const double rx = std::hypot(mx, my), ry = rx * ratio, rot = std::atan2(my, mx) * 180 / kPi;
    double sweep = std::fmod(t1 - t0, 2 * kPi);
    if (sweep <= 1e-9) sweep += 2 * kPi;
    // A whole turn needs its own element, because an SVG arc whose ends coincide draws nothing.
    // For 0 to 2 pi, fmod gives 0 and the line above makes it 2 pi; the tolerance catches
    // rounding.
    if (sweep > 2 * kPi - 1e-9) {
      std::fprintf(out_,
                   "<ellipse cx=\"%.9g\" cy=\"%.9g\" rx=\"%.9g\" ry=\"%.9g\" "
                   "transform=\"rotate(%.9g %.9g %.9g)\" %s/>\n",
                   cx, cy, rx, ry, rot, cx, cy, Style(h).c_str());
      return;
    }
    auto at = [&](double t, double* x, double* y) {
      *x = cx + mx * std::cos(t) - ratio * my * std::sin(t);
      *y = cy + my * std::cos(t) + ratio * mx * std::sin(t);
    };
    double x0, y0, x1, y1;
    at(t0, &x0, &y0);
    at(t0 + sweep, &x1, &y1);
    std::fprintf(out_, "<path d=\"M %.9g %.9g A %.9g %.9g %.9g %d 1 %.9g %.9g\" %s/>\n", x0, y0, rx,
                 ry, rot, sweep > kPi ? 1 : 0, x1, y1, Style(h).c_str());
  }
  // The visible edges of a 3DFACE, 1-2-3-4 and back, as one unfilled path.
  void Face(const ENTITA& h, const ENTITA& end) {
    const double x[4] = {h.Val1, h.Val3, end.Val1, end.Val3};
    const double y[4] = {h.Val2, h.Val4, end.Val2, end.Val4};
    // Bit i hides the edge that starts at corner i + 1. With hidden = 2 the path moves to corner
    // 1, draws to 2, moves to 3, then draws to 4 and back to 1. With all four bits set nothing is
    // written.
    const int hidden = int(h.Val5);
    std::string d;
    char buf[80];
    bool pen = false;  // the path is at the edge's start
    for (int i = 0; i < 4; ++i) {
      if (hidden & (1 << i)) {
        pen = false;
        continue;
      }
      if (!pen) {
        std::snprintf(buf, sizeof buf, "%sM %.9g %.9g", d.empty() ? "" : " ", x[i], y[i]);
        d += buf;
      }
      std::snprintf(buf, sizeof buf, " L %.9g %.9g", x[(i + 1) % 4], y[(i + 1) % 4]);
      d += buf;
      pen = true;
    }
    if (!d.empty()) std::fprintf(out_, "<path d=\"%s\" %s/>\n", d.c_str(), Style(h).c_str());
  }
  // Adds the piece from the last vertex to path_ without moving lx_ and ly_, which Band still
  // needs. A bulge is the tangent of a quarter of the arc's angle: 1 gives 4 * atan(1) = pi, a
  // half circle, while 2 gives about 4.43 and sets the large-arc flag. A positive bulge turns
  // counterclockwise, sweep flag 1 in these coordinates.
  void Segment(double x, double y, double bulge) {
    char buf[160];
    double cx, cy, r, a0, a1;
    if (BulgeArc(lx_, ly_, x, y, bulge, &cx, &cy, &r, &a0, &a1)) {
      const bool large = std::fabs(4 * std::atan(bulge)) > kPi;
      std::snprintf(buf, sizeof buf, " A %.9g %.9g 0 %d %d %.9g %.9g", r, r, large ? 1 : 0,
                    bulge > 0 ? 1 : 0, x, y);
    } else {
      std::snprintf(buf, sizeof buf, " L %.9g %.9g", x, y);
    }
    path_ += buf;
  }
  // Bulge and widths belong to the segment that starts at their vertex, so the segment to v uses
  // those saved from the vertex before, and v's own are saved last.
  void Vertex(const ENTITA& v) {
    if (!in_poly_) return;
    poly_selected_ = poly_selected_ || (Flags(v) & kSelected);
    if (path_.empty()) {
      char buf[64];
      std::snprintf(buf, sizeof buf, "M %.9g %.9g", v.Val1, v.Val2);
      path_ = buf;
      fx_ = v.Val1, fy_ = v.Val2;
      spline_n_ = 0;
    } else if (Flags(poly_) & kSpline) {  // three vertices per cubic Bézier
      char buf[64];
      // The C comes before the first of each three points: vertices 2 to 4 make the first cubic, 5
      // to 7 the second.
      std::snprintf(buf, sizeof buf, "%s %.9g %.9g", spline_n_++ % 3 == 0 ? " C" : "", v.Val1,
                    v.Val2);
      path_ += buf;
    } else {
      Segment(v.Val1, v.Val2, lb_);
      // Goes straight to the output, so the bands come before, and thus under, the polyline's own
      // path.
      Band(v.Val1, v.Val2);
    }
    lx_ = v.Val1, ly_ = v.Val2, lb_ = v.Val3, lw0_ = v.Val4, lw1_ = v.Val5;
  }
  // The segment to (x, y) as a band of the widths its start vertex gives, when it has any and
  // its polyline no constant width: straight, a polygon; bulged, a stroke of their mean.
  void Band(double x, double y) {
    if (poly_.Val2 > 0 || (Flags(poly_) & kSpline) || (lw0_ <= 0 && lw1_ <= 0)) return;
    const double dx = x - lx_, dy = y - ly_, len = std::hypot(dx, dy);
    if (!(len > 0)) return;
    double cx, cy, r, a0, a1;
    if (BulgeArc(lx_, ly_, x, y, lb_, &cx, &cy, &r, &a0, &a1)) {
      std::fprintf(out_,
                   "<path d=\"M %.9g %.9g A %.9g %.9g 0 %d %d %.9g %.9g\" %s "
                   "style=\"stroke-width:%.9g; stroke-linecap:butt\"/>\n",
                   lx_, ly_, r, r, std::fabs(4 * std::atan(lb_)) > kPi ? 1 : 0, lb_ > 0 ? 1 : 0, x,
                   y, Style(poly_).c_str(), (lw0_ + lw1_) / 2);
      return;
    }
    // Half the unit normal, to be multiplied by whole widths: from (0, 0) to (10, 0) with widths 2
    // and 4 it is (0, 0.5), and the corners are (0, 1), (10, 2), (10, -2) and (0, -1).
    const double nx = -dy / len / 2, ny = dx / len / 2;
    std::fprintf(out_,
                 "<polygon points=\"%.9g,%.9g %.9g,%.9g %.9g,%.9g %.9g,%.9g\" "
                 "style=\"fill:%s; stroke:none\"/>\n",
                 lx_ + nx * lw0_, ly_ + ny * lw0_, x + nx * lw1_, y + ny * lw1_, x - nx * lw1_,
                 y - ny * lw1_, lx_ - nx * lw0_, ly_ - ny * lw0_, Fill(poly_).c_str());
  }
  // A mesh's edge: a path of its own within the mesh's. The path goes out every thousand edges,
  // so that a mesh of millions takes no more memory than a thousand.
  void Edge(const ENTITA& g) {
    if (!in_poly_) return;
    char buf[160];
    std::snprintf(buf, sizeof buf, "%sM %.9g %.9g L %.9g %.9g", path_.empty() ? "" : " ", g.Val1,
                  g.Val2, g.Val3, g.Val4);
    path_ += buf;
    // The count runs on from mesh to mesh, so a mesh's first piece may hold fewer than a thousand
    // edges; FlushPoly writes the rest.
    if (++edges_ % 1000 == 0) {
      std::fprintf(out_, "<path d=\"%s\" %s/>\n", path_.c_str(), Style(poly_).c_str());
      path_.clear();
    }
  }
  // A hatch's boundary, loop by loop: filled (even-odd, so that inner loops are holes) when
  // solid, drawn when a pattern.
  void HatchPath(const ENTITA& h) {
    if (!in_hatch_) return;
    char buf[200];
    // Step 0 starts a loop and closes the one before; 1 is a line, or an arc with its bulge in
    // Val3; 2 is the first point of a cubic, and other values are its further points.
    const int step = int(h.Val4);
    if (step == 0) {
      std::snprintf(buf, sizeof buf, "%sM %.9g %.9g", hatch_path_.empty() ? "" : " Z ", h.Val1,
                    h.Val2);
    } else if (step == 1) {
      double cx, cy, r, a0, a1;
      if (BulgeArc(hx_, hy_, h.Val1, h.Val2, h.Val3, &cx, &cy, &r, &a0, &a1))
        std::snprintf(buf, sizeof buf, " A %.9g %.9g 0 %d %d %.9g %.9g", r, r,
                      std::fabs(4 * std::atan(h.Val3)) > kPi ? 1 : 0, h.Val3 > 0 ? 1 : 0, h.Val1,
                      h.Val2);
      else
        std::snprintf(buf, sizeof buf, " L %.9g %.9g", h.Val1, h.Val2);
    } else {
      std::snprintf(buf, sizeof buf, "%s %.9g %.9g", step == 2 ? " C" : "", h.Val1, h.Val2);
    }
    // BulgeArc needs the current point as its start, so a cubic's control points, steps 2 and 3,
    // must not move it.
    if (step != 2 && step != 3) hx_ = h.Val1, hy_ = h.Val2;
    hatch_path_ += buf;
  }
  void FlushHatch() {
    if (!in_hatch_) return;
    in_hatch_ = false;
    if (hatch_path_.empty()) return;
    if (hatch_.Val1 != 0)
      std::fprintf(out_, "<path d=\"%s Z\" style=\"fill:%s; fill-rule:evenodd; stroke:none\"/>\n",
                   hatch_path_.c_str(), Fill(hatch_).c_str());
    else
      std::fprintf(out_, "<path d=\"%s Z\" %s/>\n", hatch_path_.c_str(), Style(hatch_).c_str());
    // HatchPath takes an empty path as the sign of a first loop, so nothing may be left for the
    // next hatch.
    hatch_path_.clear();
  }
  void FlushPoly() {
    if (!in_poly_) return;
    in_poly_ = false;
    if (path_.empty()) return;
    // The closing segment has the last vertex's bulge and widths, and must be added before Z,
    // which alone would draw a straight line.
    if (Flags(poly_) & kClosed) {
      Segment(fx_, fy_, lb_);
      Band(fx_, fy_);
      path_ += " Z";
    }
    // One selected vertex marks the whole polyline; poly_ itself stays as read.
    ENTITA style = poly_;
    if (poly_selected_) style.Ch4 = char(Flags(style) | kSelected);
    char width[64] = "";
    if (poly_.Val2 > 0 && !(Flags(poly_) & kSpline))  // a wide polyline: a band of its width
      std::snprintf(width, sizeof width, " style=\"stroke-width:%.9g; stroke-linecap:butt\"",
                    double(poly_.Val2));
    std::fprintf(out_, "<path d=\"%s\" %s%s/>\n", path_.c_str(), Style(style).c_str(), width);
  }
  // Lines broken between words where they would pass width (in ems of the face).
  static std::vector<std::string> Wrapped(const std::vector<std::string>& lines, double width) {
    std::vector<std::string> out;
    for (const std::string& line : lines) {
      std::string current;
      std::size_t from = 0;
      // from may equal the size, so that an empty line still gives one empty word and is kept as
      // an empty line.
      while (from <= line.size()) {
        std::size_t to = line.find(' ', from);
        if (to == std::string::npos) to = line.size();
        const std::string word = line.substr(from, to - from);
        const std::string longer = current.empty() ? word : current + " " + word;
        // A word wider than width is not split: it gets a line of its own.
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
  // A TEXT or an MTEXT, with its continuation.
  void Text(const ENTITA& e, const char* raw, const ENTITA* end = nullptr) {
    const bool mtext = e.Ch1 == kMText;
    std::vector<std::string> lines = TextLines(raw, mtext);
    if (mtext && end != nullptr && end->Val1 > 0)
      lines = Wrapped(lines, end->Val1 / ((e.Val3 > 0 ? e.Val3 : 1) / kCapHeight));
    // The height is that of a capital, hence the division for the font size; zero or less is taken
    // as 1.
    const double h = e.Val3 > 0 ? e.Val3 : 1, size = h / kCapHeight, step = h * 5 / 3;
    double x = e.Val1, y = e.Val2, deg = e.Val4, sx = 1, sy = 1, x0 = 0;
    int col, row;  // 0 left/top .. 2 right/bottom; row 3: baseline
    if (mtext) {
      // Attachment points 1 to 9 run row by row from the top left: 5 gives a = 4, so col 1 and row
      // 1, the middle. Other values are taken as 1.
      const int a = int(e.Val5) % 16 >= 1 && int(e.Val5) % 16 <= 9 ? int(e.Val5) % 16 - 1 : 0;
      if (int(e.Val5) & 16) sy = -sy;  // upside down
      col = a % 3, row = a / 3;
    } else {
      // Val5 is the horizontal choice plus eight times the vertical one: 17 is hj 1 and vj 2,
      // centred both ways. An hj of 4 centres vertically too, unless vj is 3.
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
    // Three lines of height 3 have step 5 and total 10: in the middle row the first baseline is
    // 1.5 - 5 = -3.5 and the last 6.5, so the text reaches from -6.5 to 6.5 about the anchor.
    const double first = row == 0 ? h : row == 1 ? h / 2 - total / 2 : row == 2 ? -total : 0;
    // The -sy undoes the page's flip, so that letters stand upright at a place given in drawing
    // coordinates.
    std::fprintf(out_,
                 "<text transform=\"translate(%.9g %.9g) rotate(%.9g) scale(%.9g %.9g)\" "
                 "font-family=\"%s\" font-size=\"%.9g\" text-anchor=\"%s\" "
                 "style=\"fill:%s\">",
                 x, y, deg, sx, -sy, kFontFamily, size,
                 col == 0   ? "start"
                 : col == 1 ? "middle"
                            : "end",
                 Fill(e).c_str());
    for (std::size_t i = 0; i < lines.size(); ++i)
      std::fprintf(out_, "<tspan x=\"%.9g\" y=\"%.9g\">%s</tspan>", x0, first + step * double(i),
                   lines[i].c_str());
    std::fprintf(out_, "</text>\n");
  }
  void CloseBlock() {
    if (!in_block_) return;
    FlushPoly();
    FlushHatch();
    std::fprintf(out_, "</g></defs>\n");
    in_block_ = false;
  }

  FILE* out_;
  const std::vector<Layer>& layers_;
  std::map<std::int32_t, std::pair<double, double>> base_;
  // head_ waits for its continuation; poly_ lends its style and flags to the vertices and edges
  // after it.
  ENTITA head_{}, poly_{};
  std::string path_, text_;
  bool in_block_ = false, in_poly_ = false, poly_selected_ = false, hidden_ = false;
  long edges_ = 0, spline_n_ = 0;
  ENTITA hatch_{};
  std::map<int, std::vector<double>> dashes_;  // by linetype index
  int linetype_ = 0;
  std::string hatch_path_;
  bool in_hatch_ = false;
  double hx_ = 0, hy_ = 0;
  double lw0_ = 0, lw1_ = 0;
  // The last vertex and its bulge, the first vertex for closing, and the radius of points.
  double lx_ = 0, ly_ = 0, lb_ = 0, fx_ = 0, fy_ = 0, point_r_ = 1;
};

}  // namespace

Counts Render(DISPLIST& list, const std::vector<Layer>& layers, const Box& extent, FILE* out,
              const Progress& progress) {
  Counts c;
  SvgWriter svg(out, layers, extent);
  // Entities are counted before Record sees them, so hidden ones count too.
  c.records = Walk(list, progress, [&](ENTITA* r, long) {
    if (IsEntity(r->Ch1)) ++c.entities;
    svg.Record(r, list);
  });
  svg.Finish();
  return c;
}

}  // namespace dxfview
