#include "walks.h"

#include <cmath>
#include <cstring>
#include <map>

namespace dxfview {
namespace {

constexpr double kPi = 3.14159265358979323846;

bool Inside(const Box& w, double x, double y) {
  return x >= w.x0 && x <= w.x1 && y >= w.y0 && y <= w.y1;
}
bool IsEntity(char k) {
  return !Continues(k) && k != kBlock;
}
bool HasText(char k) {
  return k == kText || k == kMText || k == kInsert || k == kBlock;
}

// Walks every record (up to limit), handing each out with its number.
template <class F>
long Walk(DISPLIST& list, const Progress& progress, F f, long limit = -1) {
  long n = 0;
  for (ENTITA* r = list.First(); r != nullptr && n != limit; r = list.Next(), ++n) {
    if (progress && (n & 0x3fff) == 0) progress(n);
    f(r, n);
  }
  return n;
}

}  // namespace

Box Extent(DISPLIST& list, Counts* counts, const Progress& progress) {
  Box model;
  std::map<std::int32_t, Box> blocks;
  std::map<std::int32_t, std::pair<double, double>> base;
  std::int32_t block = 0;
  ENTITA head{};
  bool have_last = false, closed = false, hidden = false;
  double lx = 0, ly = 0, lb = 0, fx = 0, fy = 0;
  Box* poly_box = nullptr;
  // A closed polyline's last segment, back to its first vertex, once something else follows.
  auto close_poly = [&] {
    if (closed && have_last) poly_box->AddBulge(lx, ly, fx, fy, lb);
    closed = have_last = false;
  };
  counts->records = Walk(list, progress, [&](ENTITA* r, long) {
    const ENTITA e = *r;
    if (e.Ch1 != kVertex) close_poly();
    if (IsEntity(e.Ch1)) ++counts->entities;
    if (e.Ch1 == kBlock) {
      block = e.IVal;
      blocks[block] = Box();
      base[block] = {double(e.Val1), double(e.Val2)};  // packed: by value
      return;
    }
    if (!Continues(e.Ch1)) hidden = (Flags(e) & kHidden) != 0;  // its continuations follow it
    if (hidden) return;
    Box& box = (Flags(e) & kInBlock) ? blocks[block] : model;
    switch (e.Ch1) {
      case kLine:
        box.Add(e.Val1, e.Val2);
        box.Add(e.Val3, e.Val4);
        break;
      case kArc:
        box.AddArc(e.Val1, e.Val2, e.Val3, e.Val4, e.Val5);
        break;
      case kCircle:
        box.AddCircle(e.Val1, e.Val2, e.Val3);
        break;
      case kEllipse:
      case kSolid:
      case kFace:
      case kInsert:
        head = e;
        break;
      case kEllipseEnd:
        box.AddEllipse(head.Val1, head.Val2, head.Val3, head.Val4, head.Val5, e.Val1, e.Val2);
        break;
      case kSolidEnd:
        box.Add(head.Val1, head.Val2), box.Add(head.Val3, head.Val4);
        box.Add(e.Val1, e.Val2), box.Add(e.Val3, e.Val4);
        break;
      case kPoly:
        have_last = false;
        closed = (Flags(e) & kClosed) != 0;
        poly_box = &box;
        break;
      case kVertex:
        if (have_last)
          box.AddBulge(lx, ly, e.Val1, e.Val2, lb);
        else
          fx = e.Val1, fy = e.Val2;
        box.Add(e.Val1, e.Val2);
        lx = e.Val1, ly = e.Val2, lb = e.Val3, have_last = true;
        break;
      case kInsertEnd: {
        auto it = blocks.find(head.IVal);
        if (it != blocks.end())
          box.Add(it->second.InsertedGrid(base[head.IVal].first, base[head.IVal].second, head.Val1,
                                          head.Val2, head.Val3, head.Val4, head.Val5, e.Val1,
                                          e.Val2, e.Val3, e.Val4));
        break;
      }
      default:
        box.Add(e.Val1, e.Val2);  // texts and points: their anchor
    }
  });
  close_poly();
  return model;
}

Counts Select(DISPLIST& list, const Box& window, const Progress& progress) {
  Counts c;
  bool head_selected = false, any_vertex = false;
  c.records = Walk(list, progress, [&](ENTITA* r, long) {
    const char k = r->Ch1;
    if (k != kVertex && any_vertex) ++c.selected, any_vertex = false;
    if ((Flags(*r) & kInBlock) || k == kBlock) return;
    if (Continues(k) && k != kVertex) {
      if (head_selected) r->Ch4 = char(Flags(*r) | kSelected);
      return;
    }
    head_selected = false;
    if (k == kPoly) return;
    if (Inside(window, r->Val1, r->Val2)) {
      r->Ch4 = char(Flags(*r) | kSelected);  // through the address the walk handed out
      if (k == kVertex)
        any_vertex = true;
      else
        head_selected = true, ++c.selected;
    }
  });
  if (any_vertex) ++c.selected;
  return c;
}

namespace {

void Move(ENTITA& e, double dx, double dy) {
  switch (e.Ch1) {
    case kLine:
    case kSolid:
    case kFace:
    case kSolidEnd:
      e.Val3 += dx, e.Val4 += dy;
      [[fallthrough]];
    case kArc:
    case kCircle:
    case kEllipse:
    case kPoint:
    case kText:
    case kMText:
    case kInsert:
    case kVertex:
      e.Val1 += dx, e.Val2 += dy;
      break;
    default:
      break;
  }
}

}  // namespace

Counts CopySelected(DISPLIST& list, double dx, double dy, const Progress& progress) {
  Counts c;
  long total = 0;
  Walk(list, progress, [&](ENTITA*, long) { ++total; });  // the records before any copy
  long next = total;                                      // the number the next copy gets
  std::int32_t owner = 0;
  bool copying = false;
  std::vector<ENTITA> poly;  // a polyline's head and vertices, copied if any vertex is selected
  bool poly_selected = false;
  auto append = [&](ENTITA e, char* text) {
    Move(e, dx, dy);
    e.Ch4 = char((Flags(e) & ~kSelected) | kCopy);
    list.ClearErr();
    list.Add(e.Ch1, e.Ch2, e.Ch3, e.Ch4, e.Val1, e.Val2, e.Val3, e.Val4, e.Val5, e.IVal,
             HasText(e.Ch1) ? text : nullptr);
    if (list.GetErr() == DL_OK || list.GetErr() == DL_ERR_TEXTCUT) ++next;
    return std::int32_t(next - 1);
  };
  auto flush = [&] {
    if (poly_selected) {
      ++c.selected, ++c.copies;
      owner = append(poly[0], nullptr);
      for (std::size_t i = 1; i < poly.size(); ++i) {
        poly[i].IVal = owner;
        append(poly[i], nullptr);
      }
    }
    poly.clear();
    poly_selected = false;
  };
  c.records = Walk(
      list, progress,
      [&](ENTITA* r, long) {
        ENTITA e = *r;  // the address is good only until the next Add switches groups
        if (e.Ch1 == kVertex && !poly.empty()) {
          poly.push_back(e);
          poly_selected = poly_selected || (Flags(e) & kSelected);
          return;
        }
        flush();
        if (e.Ch1 == kPoly && !(Flags(e) & (kInBlock | kCopy))) {
          poly.push_back(e);
          return;
        }
        if (Continues(e.Ch1)) {
          if (copying) {
            e.IVal = owner;
            append(e, nullptr);
          }
          return;
        }
        copying = (Flags(e) & kSelected) && !(Flags(e) & (kInBlock | kCopy));
        if (!copying) return;
        ++c.selected, ++c.copies;
        // The text goes in straight from the list's text buffer.
        owner = append(e, HasText(e.Ch1) ? list.GetEntText(r) : nullptr);
      },
      total);
  flush();
  return c;
}

std::string AciColour(int aci) {
  static const unsigned char kBase[10][3] = {
      {0, 0, 0},   {255, 0, 0},   {255, 255, 0}, {0, 255, 0},     {0, 255, 255},
      {0, 0, 255}, {255, 0, 255}, {0, 0, 0},     {128, 128, 128}, {192, 192, 192}};
  double r, g, b;
  if (aci < 0 || aci > 255) aci = 7;
  if (aci < 10) {
    r = kBase[aci < 0 ? 7 : aci][0], g = kBase[aci < 0 ? 7 : aci][1],
    b = kBase[aci < 0 ? 7 : aci][2];
  } else if (aci >= 250) {
    r = g = b = 51 + (aci - 250) * 40.8;
  } else {
    // Hue in steps of 15 degrees; within each ten, five shades, each full and half saturated.
    static const double kValue[5] = {1.0, 0.8, 0.6, 0.5, 0.3};
    const double h = (aci / 10 - 1) * 15.0, v = kValue[(aci % 10) / 2] * 255;
    const double s = (aci % 2) ? 0.5 : 1.0;
    const double hh = std::fmod(h / 60.0, 6.0), x = 1 - std::fabs(std::fmod(hh, 2.0) - 1);
    double rgb[3] = {0, 0, 0};
    const int sector = int(hh);
    const int big[6] = {0, 1, 1, 2, 2, 0}, small[6] = {1, 0, 2, 1, 0, 2};
    rgb[big[sector]] = 1;
    rgb[small[sector]] = x;
    r = v * (1 - s + s * rgb[0]), g = v * (1 - s + s * rgb[1]), b = v * (1 - s + s * rgb[2]);
  }
  char out[8];
  std::snprintf(out, sizeof out, "#%02x%02x%02x", int(r) & 255, int(g) & 255, int(b) & 255);
  return out;
}

namespace {

void PutUtf8(std::string& out, unsigned cp) {
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xc0 | cp >> 6), out += char(0x80 | (cp & 0x3f));
  } else if (cp < 0x10000) {
    out += char(0xe0 | cp >> 12), out += char(0x80 | (cp >> 6 & 0x3f)),
        out += char(0x80 | (cp & 0x3f));
  } else {
    out += char(0xf0 | cp >> 18), out += char(0x80 | (cp >> 12 & 0x3f)),
        out += char(0x80 | (cp >> 6 & 0x3f)), out += char(0x80 | (cp & 0x3f));
  }
}

// The length of a valid UTF-8 sequence at p, or 0 (also for overlong forms, surrogates and
// code points beyond U+10FFFF, which XML refuses).
int Utf8Len(const unsigned char* p, const unsigned char* end) {
  int n = *p < 0x80 ? 1 : (*p >> 5) == 6 ? 2 : (*p >> 4) == 14 ? 3 : (*p >> 3) == 30 ? 4 : 0;
  if (n == 0 || p + n > end) return 0;
  unsigned cp = n == 1 ? *p : unsigned(*p) & (0x7fu >> n);
  for (int i = 1; i < n; ++i) {
    if ((p[i] & 0xc0) != 0x80) return 0;
    cp = cp << 6 | (p[i] & 0x3fu);
  }
  static const unsigned kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kLeast[n] || (cp >= 0xd800 && cp <= 0xdfff) || cp > 0x10ffff) return 0;
  return n;
}

void PutXml(std::string& out, unsigned cp) {
  if (cp == '&')
    out += "&amp;";
  else if (cp == '<')
    out += "&lt;";
  else if (cp == '>')
    out += "&gt;";
  else if (cp == '"')
    out += "&quot;";
  else if ((cp >= 0x20 || cp == '\t') && !(cp >= 0xd800 && cp <= 0xdfff) && cp != 0xfffe &&
           cp != 0xffff)
    PutUtf8(out, cp);  // other control codes, surrogates and non-characters are not XML
}

}  // namespace

std::vector<std::string> TextLines(const std::string& raw, bool mtext) {
  std::vector<std::string> lines(1);
  const auto* p = reinterpret_cast<const unsigned char*>(raw.data());
  const auto* end = p + raw.size();
  while (p < end) {
    std::string& out = lines.back();
    if (p[0] == '%' && p + 2 < end && p[1] == '%') {  // %%d degree, %%p plus-minus, %%c diameter
      const char c = char(p[2] | 0x20);
      if (c == 'd')
        PutUtf8(out, 0xb0);
      else if (c == 'p')
        PutUtf8(out, 0xb1);
      else if (c == 'c')
        PutUtf8(out, 0x2300);
      else if (p[2] == '%')
        out += '%';
      p += 3;  // %%u, %%o: underline and overline toggles, not drawn
      continue;
    }
    if (p[0] == '\\' && p + 1 < end) {
      const char c = char(p[1]);
      if ((c == 'U' || c == 'u') && p + 6 < end && p[2] == '+') {  // \U+XXXX
        PutXml(out, unsigned(std::strtoul(std::string(p + 3, p + 7).c_str(), nullptr, 16)));
        p += 7;
        continue;
      }
      if (mtext) {
        if (c == 'P') {
          lines.emplace_back();
          p += 2;
          continue;
        }
        if (c == '\\' || c == '{' || c == '}') {
          PutXml(out, unsigned(c));
          p += 2;
          continue;
        }
        if (c == '~') {
          PutUtf8(out, 0xa0);
          p += 2;
          continue;
        }
        if (c == 'S') {  // stacked a^b or a/b: drawn as a/b
          p += 2;
          while (p < end && *p != ';') PutXml(out, *p == '^' || *p == '#' ? '/' : *p), ++p;
          if (p < end) ++p;
          continue;
        }
        if (std::strchr("LlOoKk", c) != nullptr) {  // toggles
          p += 2;
          continue;
        }
        // Codes with an argument up to ';': font, height, colour, width, tracking, alignment.
        p += 2;
        while (p < end && *p != ';') ++p;
        if (p < end) ++p;
        continue;
      }
    }
    if (mtext && (*p == '{' || *p == '}')) {
      ++p;
      continue;
    }
    int n = Utf8Len(p, end);
    if (n == 1) {
      PutXml(out, *p);
    } else if (n > 1) {
      out.append(reinterpret_cast<const char*>(p), std::size_t(n));
    } else {
      PutUtf8(out, *p);  // not UTF-8: the drawing's code page, taken as Latin-1
      n = 1;
    }
    p += n;
  }
  return lines;
}

std::string ExtentText(const Box& b) {
  if (b.empty()) return "none";  // no infinities in the SVG
  char s[120];
  std::snprintf(s, sizeof s, "%.9g %.9g %.9g %.9g", b.x0, b.y0, b.x1, b.y1);
  return s;
}

namespace {

class Svg {
 public:
  Svg(FILE* out, const std::vector<Layer>& layers, const Box& extent) : out_(out), layers_(layers) {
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
    CloseBlock();
    std::fprintf(out_, "</g>\n</svg>\n");
  }

  void Record(ENTITA* r, DISPLIST& list) {
    const ENTITA e = *r;
    if (e.Ch1 != kVertex) FlushPoly();
    if (!(Flags(e) & kInBlock)) CloseBlock();
    if (e.Ch1 != kBlock && !Continues(e.Ch1)) hidden_ = (Flags(e) & kHidden) != 0;
    if (hidden_ && e.Ch1 != kBlock) return;  // with its continuations
    switch (e.Ch1) {
      case kBlock:
        CloseBlock();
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
      case kPoint:
        std::fprintf(out_, "<circle cx=\"%.9g\" cy=\"%.9g\" r=\"%.9g\" %s style=\"fill:%s\"/>\n",
                     e.Val1, e.Val2, point_r_, Style(e).c_str(), Fill(e).c_str());
        break;
      case kText:
      case kMText:
        Text(e, list.GetEntText(r));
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
  std::string Fill(const ENTITA& e) const {
    const std::string c = Colour(e);
    return c.empty() ? "inherit" : c;
  }
  std::string Style(const ENTITA& e) const {
    const std::string c = Colour(e);
    return (c.empty() ? "" : "stroke=\"" + c + "\"") +
           ((Flags(e) & kSelected) ? " class=\"sel\"" : "");
  }
  // A <use> of the block per copy of the grid. The insert's colour is the block's currentColor;
  // its layer's colour the stroke and fill that the block's layer-0 elements inherit.
  void Insert(const ENTITA& h, const ENTITA& grid) {
    const auto b = base_[h.IVal];
    const auto layer = std::int32_t(grid.Val5);
    const std::string colour = Colour(h, layer);
    std::string inherited;
    if (!(layer == 0 && (Flags(h) & kInBlock))) {
      const int aci = std::size_t(layer) < layers_.size() ? layers_[std::size_t(layer)].colour : 7;
      const std::string c = (Flags(h) & kSelected) ? "#e0115f" : AciColour(aci);
      inherited = " stroke=\"" + c + "\" fill=\"" + c + "\"";
    }
    // A crafted grid could ask for billions of copies: a million is drawn at most.
    const long columns = long(std::fmin(std::fmax(grid.Val1, 1), 1e6));
    const long rows = long(std::fmin(std::fmax(grid.Val2, 1), 1e6 / double(columns)));
    for (long r = 0; r < rows; ++r)
      for (long c = 0; c < columns; ++c) {
        char offset[80] = "";
        if (r != 0 || c != 0)
          std::snprintf(offset, sizeof offset, " translate(%.9g %.9g)", double(c) * grid.Val3,
                        double(r) * grid.Val4);
        std::fprintf(out_,
                     "<use href=\"#b%d\" xlink:href=\"#b%d\" transform=\"translate(%.9g %.9g) "
                     "rotate(%.9g)%s scale(%.9g %.9g) translate(%.9g %.9g)\"%s%s/>\n",
                     h.IVal, h.IVal, h.Val1, h.Val2, h.Val5, offset, h.Val3, h.Val4, -b.first,
                     -b.second, colour.empty() ? "" : (" color=\"" + colour + "\"").c_str(),
                     inherited.c_str());
      }
  }
  void Arc(const ENTITA& e) {
    double sweep = std::fmod(e.Val5 - e.Val4, 360.0);
    if (sweep <= 0) sweep += 360.0;
    const double a0 = e.Val4 * kPi / 180, a1 = (e.Val4 + sweep) * kPi / 180, r = e.Val3;
    std::fprintf(out_, "<path d=\"M %.9g %.9g A %.9g %.9g 0 %d 1 %.9g %.9g\" %s/>\n",
                 e.Val1 + r * std::cos(a0), e.Val2 + r * std::sin(a0), r, r, sweep > 180 ? 1 : 0,
                 e.Val1 + r * std::cos(a1), e.Val2 + r * std::sin(a1), Style(e).c_str());
  }
  void Ellipse(const ENTITA& h, double t0, double t1) {
    const double cx = h.Val1, cy = h.Val2, mx = h.Val3, my = h.Val4, ratio = h.Val5;
    const double rx = std::hypot(mx, my), ry = rx * ratio, rot = std::atan2(my, mx) * 180 / kPi;
    double sweep = std::fmod(t1 - t0, 2 * kPi);
    if (sweep <= 1e-9) sweep += 2 * kPi;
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
  void Vertex(const ENTITA& v) {
    if (!in_poly_) return;
    poly_selected_ = poly_selected_ || (Flags(v) & kSelected);
    if (path_.empty()) {
      char buf[64];
      std::snprintf(buf, sizeof buf, "M %.9g %.9g", v.Val1, v.Val2);
      path_ = buf;
      fx_ = v.Val1, fy_ = v.Val2;
    } else {
      Segment(v.Val1, v.Val2, lb_);
    }
    lx_ = v.Val1, ly_ = v.Val2, lb_ = v.Val3;
  }
  void FlushPoly() {
    if (!in_poly_) return;
    in_poly_ = false;
    if (path_.empty()) return;
    if (Flags(poly_) & kClosed) {
      Segment(fx_, fy_, lb_);
      path_ += " Z";
    }
    ENTITA style = poly_;
    if (poly_selected_) style.Ch4 = char(Flags(style) | kSelected);
    std::fprintf(out_, "<path d=\"%s\" %s/>\n", path_.c_str(), Style(style).c_str());
  }
  void Text(const ENTITA& e, const char* raw) {
    const bool mtext = e.Ch1 == kMText;
    const std::vector<std::string> lines = TextLines(raw, mtext);
    const double h = e.Val3 > 0 ? e.Val3 : 1, size = h / 0.7, step = h * 5 / 3;
    int col, row;  // 0 left/top .. 2 right/bottom; row 3: baseline
    if (mtext) {
      const int a = int(e.Val5) >= 1 && int(e.Val5) <= 9 ? int(e.Val5) - 1 : 0;
      col = a % 3, row = a / 3;
    } else {
      const int hj = int(e.Val5) % 8, vj = int(e.Val5) / 8;
      col = hj == 1 || hj == 4 ? 1 : hj == 2 ? 2 : 0;
      row = vj == 3 ? 0 : vj == 2 || hj == 4 ? 1 : vj == 1 ? 2 : 3;
    }
    // The first baseline, below the anchor, in the text's own (downward) direction.
    const double total = step * double(lines.size() - 1);
    const double first = row == 0 ? h : row == 1 ? h / 2 - total / 2 : row == 2 ? -total : 0;
    std::fprintf(out_,
                 "<text transform=\"translate(%.9g %.9g) rotate(%.9g) scale(1 -1)\" "
                 "font-family=\"sans-serif\" font-size=\"%.9g\" text-anchor=\"%s\" "
                 "style=\"fill:%s\">",
                 e.Val1, e.Val2, e.Val4, size,
                 col == 0   ? "start"
                 : col == 1 ? "middle"
                            : "end",
                 Fill(e).c_str());
    for (std::size_t i = 0; i < lines.size(); ++i)
      std::fprintf(out_, "<tspan x=\"0\" y=\"%.9g\">%s</tspan>", first + step * double(i),
                   lines[i].c_str());
    std::fprintf(out_, "</text>\n");
  }
  void CloseBlock() {
    if (!in_block_) return;
    FlushPoly();
    std::fprintf(out_, "</g></defs>\n");
    in_block_ = false;
  }

  FILE* out_;
  const std::vector<Layer>& layers_;
  std::map<std::int32_t, std::pair<double, double>> base_;
  ENTITA head_{}, poly_{};
  std::string path_;
  bool in_block_ = false, in_poly_ = false, poly_selected_ = false, hidden_ = false;
  double lx_ = 0, ly_ = 0, lb_ = 0, fx_ = 0, fy_ = 0, point_r_ = 1;
};

}  // namespace

Counts Render(DISPLIST& list, const std::vector<Layer>& layers, const Box& extent, FILE* out,
              const Progress& progress) {
  Counts c;
  Svg svg(out, layers, extent);
  c.records = Walk(list, progress, [&](ENTITA* r, long) {
    if (IsEntity(r->Ch1)) ++c.entities;
    svg.Record(r, list);
  });
  svg.Finish();
  return c;
}

}  // namespace dxfview
