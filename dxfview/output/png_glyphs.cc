#include "output/png_glyphs.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

namespace dxfview {
namespace {

// What the masks kept take at most; past it they are all let go (a chunk that holds one keeps
// it until it is painted) and made again as they are needed.
constexpr std::size_t kMostBytes = std::size_t(8) << 20;
constexpr int kMostSide = 1024;  // pixels of a mask's side

// As cairo rounds a glyph's position to a pixel.
int Round(double v) { return int(std::floor(v + 0.5)); }

}  // namespace

std::size_t GlyphMasks::Hash::operator()(const Key& k) const {
  std::size_t h = std::hash<unsigned long>()(k.index);
  for (double v : {k.xx, k.yx, k.xy, k.yy}) h = h * 1000003u ^ std::hash<double>()(v);
  return h;
}

std::shared_ptr<const GlyphMask> GlyphMasks::Make(cairo_scaled_font_t* font, unsigned long index) {
  cairo_glyph_t glyph = {index, 0, 0};
  cairo_text_extents_t e;
  cairo_scaled_font_glyph_extents(font, &glyph, 1, &e);
  cairo_matrix_t ctm;
  cairo_scaled_font_get_ctm(font, &ctm);
  ctm.x0 = ctm.y0 = 0;
  double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  for (int i = 0; i < 4; ++i) {
    double x = e.x_bearing + (i & 1 ? e.width : 0), y = e.y_bearing + (i & 2 ? e.height : 0);
    cairo_matrix_transform_point(&ctm, &x, &y);
    x0 = std::fmin(x0, x), x1 = std::fmax(x1, x), y0 = std::fmin(y0, y), y1 = std::fmax(y1, y);
  }
  auto mask = std::make_shared<GlyphMask>();
  if (!(x1 - x0 < kMostSide) || !(y1 - y0 < kMostSide)) return mask;  // not finite, or huge
  if (!(x1 > x0) || !(y1 > y0)) return mask;                           // no ink: a space
  // Two pixels to spare each way: cairo's glyph image is its ink box rounded out.
  const int left = int(std::floor(x0)) - 2, top = int(std::floor(y0)) - 2;
  mask->w = int(std::ceil(x1)) + 2 - left, mask->h = int(std::ceil(y1)) + 2 - top;
  mask->dx = left, mask->dy = top;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, mask->w, mask->h);
  cairo_t* cr = cairo_create(s);
  cairo_matrix_t at = ctm;
  at.x0 = -left, at.y0 = -top;  // the glyph's origin on a whole pixel of the mask
  cairo_set_matrix(cr, &at);
  cairo_set_scaled_font(cr, font);
  cairo_show_glyphs(cr, &glyph, 1);
  cairo_surface_flush(s);
  if (cairo_status(cr) == CAIRO_STATUS_SUCCESS) {
    // Kept to the pixels cairo covered: those around them would be visited for nothing.
    const unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    int c0 = mask->w, c1 = -1, r0 = mask->h, r1 = -1;
    for (int r = 0; r < mask->h; ++r)
      for (int c = 0; c < mask->w; ++c)
        if (data[std::size_t(r) * std::size_t(stride) + std::size_t(c)] != 0)
          c0 = std::min(c0, c), c1 = std::max(c1, c), r0 = std::min(r0, r), r1 = std::max(r1, r);
    if (c1 >= 0) {
      const int w = c1 - c0 + 1, h = r1 - r0 + 1;
      mask->cover.resize(std::size_t(w) * std::size_t(h));
      for (int r = 0; r < h; ++r)
        std::memcpy(&mask->cover[std::size_t(r) * std::size_t(w)],
                    data + std::size_t(r + r0) * std::size_t(stride) + std::size_t(c0),
                    std::size_t(w));
      mask->dx += c0, mask->dy += r0, mask->w = w, mask->h = h;
    } else {
      mask->w = mask->h = 0;
    }
  } else {
    mask->w = mask->h = 0;
  }
  cairo_destroy(cr);
  cairo_surface_destroy(s);
  return mask;
}

bool GlyphMasks::Place(cairo_t* cr, const char* utf8, std::vector<PlacedGlyph>* out) {
  cairo_scaled_font_t* font = cairo_get_scaled_font(cr);
  if (cairo_scaled_font_status(font) != CAIRO_STATUS_SUCCESS) return false;
  double x, y;
  cairo_get_current_point(cr, &x, &y);
  cairo_glyph_t* glyphs = nullptr;
  int n = 0;
  if (cairo_scaled_font_text_to_glyphs(font, x, y, utf8, -1, &glyphs, &n, nullptr, nullptr,
                                       nullptr) != CAIRO_STATUS_SUCCESS)
    return false;
  cairo_matrix_t scale;
  cairo_scaled_font_get_scale_matrix(font, &scale);
  for (int i = 0; i < n; ++i) {
    const Key key{scale.xx, scale.yx, scale.xy, scale.yy, glyphs[i].index};
    auto found = masks_.find(key);
    if (found == masks_.end()) {
      if (bytes_ > kMostBytes) masks_.clear(), bytes_ = 0;
      auto mask = Make(font, glyphs[i].index);
      const std::size_t bytes = mask->cover.size() + sizeof(GlyphMask) + 64;
      bytes_ += bytes, made_ += bytes;
      found = masks_.emplace(key, std::move(mask)).first;
    }
    if (found->second->cover.empty()) continue;
    double gx = glyphs[i].x, gy = glyphs[i].y;
    cairo_user_to_device(cr, &gx, &gy);
    if (!(std::fabs(gx) < 1e9) || !(std::fabs(gy) < 1e9)) continue;
    out->push_back({found->second, Round(gx) + found->second->dx, Round(gy) + found->second->dy});
  }
  cairo_glyph_free(glyphs);
  return true;
}

std::size_t GlyphMasks::TakeMade() {
  const std::size_t made = made_;
  made_ = 0;
  return made;
}

void BlendGlyph(std::uint32_t* data, std::size_t stride, int w, int y0, int y1,
                const PlacedGlyph& glyph, std::uint32_t rgb) {
  const GlyphMask& m = *glyph.mask;
  const int r0 = std::max(glyph.y, y0), r1 = std::min(glyph.y + m.h, y1);
  const int c0 = std::max(glyph.x, 0), c1 = std::min(glyph.x + m.w, w);
  const std::uint32_t ink_rb = rgb & 0xff00ffu, ink_g = rgb & 0xff00u;
  for (int r = r0; r < r1; ++r) {
    const std::uint8_t* cover =
        &m.cover[std::size_t(r - glyph.y) * std::size_t(m.w) + std::size_t(c0 - glyph.x)];
    std::uint32_t* p = data + std::size_t(r) * stride + std::size_t(c0);
    for (int c = c0; c < c1; ++c, ++p, ++cover) {
      if (*cover == 0) continue;
      const std::uint32_t a = *cover + (*cover >> 7), keep = 256 - a, d = *p;
      const std::uint32_t rb = ((ink_rb * a + (d & 0xff00ffu) * keep) >> 8) & 0xff00ffu;
      const std::uint32_t g = ((ink_g * a + (d & 0xff00u) * keep) >> 8) & 0xff00u;
      *p = (d & 0xff000000u) | rb | g;
    }
  }
}

}  // namespace dxfview
