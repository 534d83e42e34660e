// The PNG's own painting: thin strokes laid into the pixels (png_lines.h) and glyphs blended
// from masks made once (png_glyphs.h), against what they stand for: a stroke's area, a band's
// rows painted apart, hostile coordinates, and cairo's own glyphs; and the bands' threads,
// which paint them a few rows at a time, against the walking thread.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "output/png_bands.h"
#include "output/png_glyphs.h"
#include "output/png_lines.h"

using namespace dxfview;

namespace {

constexpr std::uint32_t kWhite = 0xffffff;

struct Picture {
  int w, h;
  std::vector<std::uint32_t> px;
  Picture(int w_, int h_) : w(w_), h(h_), px(std::size_t(w_) * std::size_t(h_), kWhite) {}
  Rows All() { return {px.data(), std::size_t(w), w, h, 0, h}; }
  Rows Band(int y0, int y1) { return {px.data(), std::size_t(w), w, h, y0, y1}; }
  // The ink of black on white, in pixels' worth.
  double Ink() const {
    double sum = 0;
    for (std::uint32_t p : px) sum += (255 - double(p & 255)) / 255;
    return sum;
  }
  // Pixels inked inside the box x0, y0 to x1, y1 (exclusive), and outside it.
  int InkedIn(int x0, int y0, int x1, int y1, bool in = true) const {
    int n = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (px[std::size_t(y) * std::size_t(w) + std::size_t(x)] != kWhite &&
            (x >= x0 && x < x1 && y >= y0 && y < y1) == in)
          ++n;
    return n;
  }
  int InkedOutside(int x0, int y0, int x1, int y1) const { return InkedIn(x0, y0, x1, y1, false); }
};

void Stroke(const Rows& rows, std::vector<double> xy, double width, std::uint32_t rgb = 0) {
  StrokeThin(rows, xy.data(), xy.size() / 2, width, rgb);
}

}  // namespace

// A stroke leaves the ink of its area (length x width) and none a pixel past its box: lines
// of every slope, ends anywhere in a pixel, widths from a fifth of a pixel to nearly two.
TEST(PngLines, InkIsTheStrokesArea) {
  struct Case {
    double x0, y0, x1, y1, width;
  } cases[] = {
      {10.5, 20.5, 90.5, 20.5, 1.5},  // along a row's middle
      {10.25, 20, 90.75, 20, 1},      // on a row's edge, ends mid-pixel
      {30.5, 5.2, 30.5, 95.7, 1.5},   // down a column
      {10, 10, 90, 90, 1.2},          // diagonal
      {12.3, 80.1, 88.8, 61.4, 1.9},  // shallow
      {47.7, 3.3, 52.1, 96.6, 0.2},   // steep and faint
      {90, 12, 10, 33, 0.75},         // given right to left
  };
  for (const Case& c : cases) {
    Picture p(100, 100);
    Stroke(p.All(), {c.x0, c.y0, c.x1, c.y1}, c.width);
    const double area = std::hypot(c.x1 - c.x0, c.y1 - c.y0) * c.width;
    // Rounded to 256 levels at each pixel, and cut square across the longer axis at its ends.
    EXPECT_NEAR(p.Ink(), area, 0.02 * area + c.width * 1.5) << c.x0 << "," << c.y0;
    const int x0 = int(std::floor(std::fmin(c.x0, c.x1) - c.width)) - 1;
    const int x1 = int(std::ceil(std::fmax(c.x0, c.x1) + c.width)) + 1;
    const int y0 = int(std::floor(std::fmin(c.y0, c.y1) - c.width)) - 1;
    const int y1 = int(std::ceil(std::fmax(c.y0, c.y1) + c.width)) + 1;
    EXPECT_EQ(p.InkedOutside(x0, y0, x1, y1), 0) << c.x0 << "," << c.y0;
  }
}

// A polyline's joins are not inked twice where its pieces go the same way, and a break starts
// a new one.
TEST(PngLines, PolylinesAndBreaks) {
  Picture whole(100, 40), pieces(100, 40);
  Stroke(whole.All(), {5, 20.5, 95, 20.5}, 1.5);
  Stroke(pieces.All(), {5, 20.5, 33.3, 20.5, 61.7, 20.5, 95, 20.5}, 1.5);
  EXPECT_EQ(whole.px, pieces.px);
  Picture broken(100, 40);
  const double gap = PolylineBreak();
  Stroke(broken.All(), {5, 10.5, 40, 10.5, gap, gap, 60, 30.5, 95, 30.5}, 1);
  EXPECT_NEAR(broken.Ink(), 70, 2);  // two lines of 35, nothing between them
  EXPECT_EQ(broken.InkedIn(41, 0, 59, 40), 0);
}

// Bands of rows painted apart, in any cut, make the picture painted whole, pixel for pixel.
TEST(PngLines, BandsPaintTheWhole) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> at(-20, 220), width(0.1, 1.99);
  Picture whole(200, 150);
  std::vector<std::vector<double>> lines;
  std::vector<double> widths;
  for (int i = 0; i < 300; ++i) {
    lines.push_back({at(random), at(random), at(random), at(random), at(random), at(random)});
    widths.push_back(width(random));
  }
  for (std::size_t i = 0; i < lines.size(); ++i)
    Stroke(whole.All(), lines[i], widths[i], std::uint32_t(i * 0x10305) & 0xffffff);
  for (const std::vector<int>& cuts :
       {std::vector<int>{0, 75, 150}, {0, 1, 2, 37, 38, 149, 150}, {0, 50, 100, 150}}) {
    Picture bands(200, 150);
    for (std::size_t b = 0; b + 1 < cuts.size(); ++b)
      for (std::size_t i = 0; i < lines.size(); ++i)
        Stroke(bands.Band(cuts[b], cuts[b + 1]), lines[i], widths[i],
               std::uint32_t(i * 0x10305) & 0xffffff);
    EXPECT_EQ(bands.px, whole.px) << cuts.size() << " cuts";
  }
}

// Points a crafted drawing can give: not numbers, infinite, huge, far outside, of no length.
// Nothing is written outside the rows given (a picture of rows guarded either side), and a
// line across the whole picture from far outside it is drawn across it.
TEST(PngLines, HostilePoints) {
  const double inf = INFINITY, nan = NAN, huge = 1e300;
  const std::vector<std::vector<double>> lines = {{nan, 5, 50, 5},
                                                  {inf, 5, 50, 5},
                                                  {-inf, -inf, inf, inf},
                                                  {5, nan, 5, 30},
                                                  {huge, 5, -huge, 6},
                                                  {1e15, 1e15, 1e15, 2},
                                                  {7, 7, 7, 7},
                                                  {-1e9, 3, -1e9 + 1, 4},
                                                  {5, -1e12, 6, 1e12},
                                                  {-huge, -huge, huge, huge},
                                                  {1.7e308, 0, -1.7e308, 0}};
  Picture p(60, 40);
  for (const auto& l : lines) Stroke(p.Band(10, 30), l, 1.5);
  EXPECT_EQ(p.InkedOutside(0, 10, 60, 30), 0);
  Picture across(60, 40);
  Stroke(across.All(), {-1e200, 20.5, 1e200, 20.5}, 1);
  EXPECT_NEAR(across.Ink(), 60, 1);
  Picture none(60, 40);
  for (double w : {0.0, -1.0, 2.0, 50.0, nan, inf}) Stroke(none.All(), {5, 5, 50, 30}, w);
  EXPECT_EQ(none.Ink(), 0);  // a stroke of two pixels or more is cairo's
}

// A text's glyphs placed from masks and blended are what cairo_show_text paints: sizes and
// turns, a start on no whole pixel, ink to within a step of rounding.
TEST(PngGlyphs, AsCairoShowsThem) {
  struct Case {
    const char* text;
    double size, degrees, x, y;
  } cases[] = {
      {"R12 TP400", 13.7, 0, 20.3, 60.6}, {"Qj,|g", 40, 0, 10.5, 70.25},
      {"SW7", 9, 90, 100.4, 90.8},        {"\xc3\xa9t\xc3\xa9 \xe2\x82\xac", 21, 33, 30.9, 80.1},
      {"R123", 6, 0, 50.37, 50.77},       {"TP45", 10, 90, 60.13, 80.61},
      {"C7", 4, 0, 20.5, 20.5},           {"L99", 6, 90, 111.49, 41.51},
      {"SW12", 10, 0, 3.999, 60.001},
  };
  const int w = 200, h = 120;
  for (const Case& c : cases) {
    auto make = [&](cairo_surface_t** s) {
      *s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
      cairo_t* cr = cairo_create(*s);
      cairo_set_source_rgb(cr, 1, 1, 1);
      cairo_paint(cr);
      cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
      cairo_translate(cr, c.x, c.y);
      cairo_rotate(cr, -c.degrees * M_PI / 180);
      cairo_set_font_size(cr, c.size);
      cairo_set_source_rgb(cr, 0.2, 0.4, 0.6);
      cairo_move_to(cr, 0.37, 0);
      return cr;
    };
    cairo_surface_t *theirs, *mine;
    cairo_t* a = make(&theirs);
    cairo_show_text(a, c.text);
    cairo_surface_flush(theirs);
    cairo_t* b = make(&mine);
    GlyphMasks masks;
    std::vector<PlacedGlyph> placed;
    cairo_matrix_t m;
    cairo_get_matrix(b, &m);
    const double scale[4] = {c.size * m.xx, c.size * m.yx, c.size * m.xy, c.size * m.yy};
    EXPECT_EQ(masks.Find(c.text, scale), nullptr);
    const Layout* laid = masks.Lay(b, c.text, scale, c.text);
    ASSERT_TRUE(laid->shown);
    Place(*laid, m, 0.37, 0, &placed);
    cairo_surface_flush(mine);
    auto* data = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(mine));
    const std::size_t stride = std::size_t(cairo_image_surface_get_stride(mine)) / 4;
    for (const PlacedGlyph& g : placed) BlendGlyph(data, stride, w, 0, h, g, 0x336699);
    const auto* ref = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(theirs));
    int inked = 0, worst = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const std::uint32_t p = data[std::size_t(y) * stride + std::size_t(x)];
        const std::uint32_t q = ref[std::size_t(y) * stride + std::size_t(x)];
        inked += (q & 0xffffff) != kWhite;
        for (int shift : {0, 8, 16})
          worst = std::max(worst, std::abs(int((p >> shift) & 255) - int((q >> shift) & 255)));
      }
    EXPECT_GT(inked, 5) << c.text;
    EXPECT_LE(worst, 8) << c.text;  // blended in 256ths, not 255ths: a few levels apart
    // Laid out once: the same text under the same scale is found, and made nothing more.
    EXPECT_GT(masks.TakeMade(), 0u);
    EXPECT_EQ(masks.Find(c.text, scale), laid) << c.text;
    const double other[4] = {scale[0] * 2, scale[1] * 2, scale[2] * 2, scale[3] * 2};
    EXPECT_EQ(masks.Find(c.text, other), nullptr) << c.text;
    EXPECT_EQ(masks.TakeMade(), 0u) << c.text;
    cairo_destroy(a);
    cairo_destroy(b);
    cairo_surface_destroy(theirs);
    cairo_surface_destroy(mine);
  }
}

// Lines are kept within a bound and found again as they were laid, their text and scale
// telling them apart (a long text or one scale apart is another line), also after the bound
// has let the earlier ones go.
TEST(PngGlyphs, LinesFoundAsLaid) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, 8, 8);
  cairo_t* cr = cairo_create(s);
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 6);
  const double scale[4] = {6, 0, 0, 6}, other[4] = {6, 0, 0, 6.000001};
  GlyphMasks masks;
  const std::string long_text(300, 'W');
  const Layout* a = masks.Lay(cr, "R12", scale, "R12");
  const Layout* b = masks.Lay(cr, "R12", other, "R12");
  const Layout* c = masks.Lay(cr, long_text, scale, long_text.c_str());
  const Layout* none = masks.Lay(cr, "\\xff", scale, nullptr);
  EXPECT_EQ(masks.Find("R12", scale), a);
  EXPECT_EQ(masks.Find("R12", other), b);
  EXPECT_EQ(masks.Find(long_text, scale), c);
  EXPECT_EQ(masks.Find(long_text.substr(1), scale), nullptr);
  EXPECT_EQ(masks.Find("\\xff", scale), none);
  EXPECT_EQ(a->count, 3u);
  EXPECT_EQ(c->count, 300u);
  EXPECT_FALSE(none->shown);
  // Far more lines than are kept: each is found right after it is laid, and the first go.
  bool forgotten = false;
  for (int i = 0; i < 200000 && !forgotten; ++i) {
    const std::string text = "TP" + std::to_string(i);
    const Layout* laid = masks.Lay(cr, text, scale, text.c_str());
    ASSERT_EQ(masks.Find(text, scale), laid) << text;
    ASSERT_EQ(laid->count, text.size());
    forgotten = masks.Find("TP0", scale) == nullptr;
  }
  EXPECT_TRUE(forgotten);
  cairo_destroy(cr);
  cairo_surface_destroy(s);
}

// The bands paint a run of thin strokes a few rows at a time (each with all of the run's that
// reach them), and cairo's paintings in between in order: a picture of long and short strokes
// across many such rows, under and over fills, is the picture one thread paints.
TEST(PngBands, PaintTheWalkingThreadsPicture) {
  constexpr int w = 1500, h = 700;
  auto paint = [&](int threads) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    std::mt19937 random(11);
    std::uniform_real_distribution<double> x(-30, w + 30), y(-30, h + 30), step(-120, 120),
        width(0.2, 1.9), unit(0, 1);
    {
      Painter painter(cr, s, w, h, threads);
      for (int i = 0; i < 6000; ++i) {
        const std::uint32_t rgb = std::uint32_t(random()) & 0xffffff;
        if (i % 500 < 20) {  // fills among them, now and then many in a row
          cairo_set_source_rgba(cr, unit(random), unit(random), unit(random), 0.6);
          cairo_rectangle(cr, std::floor(x(random)), std::floor(y(random)), 90, 60);
          painter.Fill();
          continue;
        }
        std::vector<double> xy = {x(random), y(random)};
        const int points = 2 + int(random() % 5);
        for (int k = 1; k < points; ++k)
          xy.push_back(xy[xy.size() - 2] + step(random)),
              xy.push_back(xy[xy.size() - 2] + step(random));
        double y0 = INFINITY, y1 = -INFINITY;
        for (std::size_t k = 1; k < xy.size(); k += 2)
          y0 = std::fmin(y0, xy[k]), y1 = std::fmax(y1, xy[k]);
        painter.Lines(xy.data(), xy.size() / 2, width(random), rgb, 0, y0 - 2, w, y1 + 2);
      }
      EXPECT_EQ(painter.Finish(), CAIRO_STATUS_SUCCESS);
    }
    cairo_surface_flush(s);
    const auto* data = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(s));
    const std::size_t stride = std::size_t(cairo_image_surface_get_stride(s)) / 4;
    std::vector<std::uint32_t> px;
    for (int r = 0; r < h; ++r) px.insert(px.end(), data + r * stride, data + r * stride + w);
    cairo_destroy(cr);
    cairo_surface_destroy(s);
    return px;
  };
  const std::vector<std::uint32_t> one = paint(0);
  for (int threads : {2, 3, 8}) {
    const std::vector<std::uint32_t> bands = paint(threads);
    std::size_t differ = 0;
    for (std::size_t i = 0; i < one.size(); ++i) differ += bands[i] != one[i];
    EXPECT_EQ(differ, 0u) << threads << " threads";
  }
}
