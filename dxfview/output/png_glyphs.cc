/*
 * Turns lines of text into glyph coverage and blends it into pixel rows. Find looks a line up by
 * its text and scale; after a miss, Lay has cairo shape it, takes each glyph's coverage from Mask
 * (which calls Make once for a new key) and stores key, text, layout and glyphs as one piece in
 * the block memory. Place turns a layout into pixel positions, and BlendGlyph paints one of them
 * using only the mask and the rows. The lookup state has no lock, so one thread at a time may use
 * a GlyphMasks. Layouts point at masks, so letting masks go must drop the layouts too.
 */
#include "output/png_glyphs.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <new>

#include "output/png_lines.h"

namespace dxfview {
namespace {

// What the masks and the layouts kept take at most; past it they are all let go (a chunk that
// holds a mask keeps it until it is painted) and made again as they are needed. Layouts hold
// masks: they go with them.
constexpr std::size_t kMostBytes = std::size_t(4) << 20;
constexpr std::size_t kMostLayoutBytes = std::size_t(8) << 20;
constexpr int kMostSide = 1024;  // pixels of a mask's side
// The lines' memory: blocks of kLineUnits units (a cache line each), or one a line longer.
constexpr std::size_t kLineUnit = 64;
// A line's place is its block's number times this plus its unit in the block.
constexpr std::uint32_t kLineUnits = 4096;
constexpr std::size_t kLineBlock = kLineUnit * kLineUnits;

// As cairo rounds a glyph's position to a pixel.
int Round(double v) {
  // Halves go up, for negative values too: 2.5 gives 3 and -2.5 gives -2.
  return int(std::floor(v + 0.5));
}

}  // namespace

std::size_t GlyphMasks::Hash::operator()(const Key& k) const {
  std::size_t h = std::hash<unsigned long>()(k.index);
  for (double v : {k.xx, k.yx, k.xy, k.yy}) h = h * 1000003u ^ std::hash<double>()(v);
  return h;
}

// Draws the glyph alone into an alpha surface and trims the result. A glyph with no ink, too large
// a box or a cairo error gives a mask whose cover is empty, which Lay tests for.
std::unique_ptr<GlyphMask> GlyphMasks::Make(cairo_scaled_font_t* font, unsigned long index) {
  cairo_glyph_t glyph = {index, 0, 0};
  cairo_text_extents_t e;
  cairo_scaled_font_glyph_extents(font, &glyph, 1, &e);
  cairo_matrix_t ctm;
  cairo_scaled_font_get_ctm(font, &ctm);
  ctm.x0 = ctm.y0 = 0;
  double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  // The matrix may turn or flip the box, so all four corners are taken to pixels: bit 0 of i picks
  // the side, bit 1 the top or bottom.
  for (int i = 0; i < 4; ++i) {
    double x = e.x_bearing + (i & 1 ? e.width : 0), y = e.y_bearing + (i & 2 ? e.height : 0);
    cairo_matrix_transform_point(&ctm, &x, &y);
    x0 = std::fmin(x0, x), x1 = std::fmax(x1, x), y0 = std::fmin(y0, y), y1 = std::fmax(y1, y);
  }
  auto mask = std::make_unique<GlyphMask>();
  if (!(x1 - x0 < kMostSide) || !(y1 - y0 < kMostSide)) return mask;  // not finite, or huge
  if (!(x1 > x0) || !(y1 > y0)) return mask;                          // no ink: a space
  // Two pixels to spare each way: cairo's glyph image is its ink box rounded out.
  const int left = int(std::floor(x0)) - 2, top = int(std::floor(y0)) - 2;
  // Ink from -0.3 to 7.2 gives left -3 and w 8 + 2 + 3 = 13.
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
      // Packed without the surface's row padding: row r starts at r * w, as BlendGlyph reads it.
      mask->cover.resize(std::size_t(w) * std::size_t(h));
      for (int r = 0; r < h; ++r)
        std::memcpy(&mask->cover[std::size_t(r) * std::size_t(w)],
                    data + std::size_t(r + r0) * std::size_t(stride) + std::size_t(c0),
                    std::size_t(w));
      // The offset moves by what was trimmed, so the ink stays put: dx -3 with two blank columns
      // on the left becomes -1.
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

// The low bits choose the first slot and the top half is kept in the slot, so looking up, adding
// and growing must all hash alike.
std::uint64_t GlyphMasks::HashOf(std::string_view text, const double* scale) {
  std::uint64_t h = std::hash<std::string_view>()(text);
  for (int i = 0; i < 4; ++i) {
    std::uint64_t bits;
    std::memcpy(&bits, &scale[i], sizeof bits);
    h = (h ^ bits) * 0x9e3779b97f4a7c15u;
    h ^= h >> 29;
  }
  return h;
}

// Frees the lines, so every Layout pointer handed out before is dead. The slots must be zeroed
// with them, as they hold places in the freed blocks; the table keeps its size. Masks are left to
// the caller.
void GlyphMasks::Forget() {
  blocks_.clear();
  block_size_ = block_used_ = 0;
  lines_ = 0;
  std::fill(slots_.begin(), slots_.end(), 0);
  layout_bytes_ = 0;
}

unsigned char* GlyphMasks::Room(std::size_t bytes, std::uint32_t* place) {
  if (bytes > block_size_ - block_used_) {
    // 2^19 blocks of 2^12 units make 2^31 places, so a place plus 1 fits the low half of a slot.
    if (blocks_.size() >= (std::size_t(1) << 19)) throw std::bad_alloc();  // places run out
    // A line longer than a block fills one of its own exactly, so the next line starts another
    // block and no place needs a unit past 4095.
    const std::size_t size = std::max(kLineBlock, bytes);
    auto* block = static_cast<unsigned char*>(std::aligned_alloc(kLineUnit, size));
    if (block == nullptr) throw std::bad_alloc();
    blocks_.emplace_back(block);
    block_size_ = size, block_used_ = 0;
  }
  unsigned char* at = blocks_.back().get() + block_used_;
  *place = std::uint32_t(blocks_.size() - 1) * kLineUnits + std::uint32_t(block_used_ / kLineUnit);
  block_used_ += bytes;
  return at;
}

const GlyphMasks::Line* GlyphMasks::LineAt(std::uint32_t place) const {
  // Place 8197 is 2 * 4096 + 5: block 2, byte 320.
  return reinterpret_cast<const Line*>(blocks_[place / kLineUnits].get() +
                                       std::size_t(place % kLineUnits) * kLineUnit);
}

// The key has no font face: a glyph of another face with the same index and scale would get the
// mask already kept. Empty masks are kept as well, so a space is not made again.
const GlyphMask* GlyphMasks::Mask(cairo_scaled_font_t* font, const double* scale,
                                  unsigned long index) {
  const Key key{scale[0], scale[1], scale[2], scale[3], index};
  auto found = masks_.find(key);
  if (found != masks_.end()) return found->second;
  std::unique_ptr<GlyphMask> mask = Make(font, index);
  const std::size_t bytes = mask->cover.size() + sizeof(GlyphMask) + 64;
  bytes_ += bytes, made_ += bytes;
  const GlyphMask* kept = mask.get();
  pool_->push_back(std::move(mask));  // a painting holds the pool, never reads it
  masks_.emplace(key, kept);
  return kept;
}

const Layout* GlyphMasks::Find(const std::string& text, const double* scale) {
  if (slots_.empty()) return nullptr;
  const std::uint64_t h = HashOf(text, scale);
  // The table's size is a power of two, so the mask wraps the index; the search ends because empty
  // slots always remain.
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = std::size_t(h) & mask;; i = (i + 1) & mask) {
    const std::uint64_t slot = slots_[i];
    if (slot == 0) return nullptr;
    // Differing top halves rule a line out without reading its memory.
    if ((slot >> 32) != (h >> 32)) continue;
    const Line& k = *LineAt(std::uint32_t(slot) - 1);
    if (k.xx == scale[0] && k.yx == scale[1] && k.xy == scale[2] && k.yy == scale[3] &&
        k.bytes == text.size() && std::memcmp(k.text(), text.data(), text.size()) == 0)
      return k.layout();
  }
}

// Adds a line without looking for an equal one, so Find comes first. The result lasts until a
// later call lets the lines go. That call may also replace the pool, so pool() is to be read after
// Lay.
const Layout* GlyphMasks::Lay(cairo_t* cr, const std::string& text, const double* scale,
                              const char* utf8) {
  // The masks are let go before a line is laid, not while: its layout holds those it has.
  if (bytes_ > kMostBytes) {
    masks_.clear(), Forget();
    pool_ = std::make_shared<GlyphPool>();
    bytes_ = 0;
  }
  bool shown = false;
  double advance = 0;
  std::vector<LaidGlyph>& laid = laid_;
  laid.clear();
  cairo_scaled_font_t* font = cairo_get_scaled_font(cr);
  cairo_glyph_t* glyphs = nullptr;
  int n = 0;
  if (utf8 != nullptr && cairo_scaled_font_status(font) == CAIRO_STATUS_SUCCESS &&
      cairo_scaled_font_text_to_glyphs(font, 0, 0, utf8, -1, &glyphs, &n, nullptr, nullptr,
                                       nullptr) == CAIRO_STATUS_SUCCESS) {
    cairo_text_extents_t e;
    cairo_scaled_font_glyph_extents(font, glyphs, n, &e);
    shown = true;
    advance = e.x_advance;
    for (int i = 0; i < n; ++i) {
      cairo_text_extents_t one;  // the glyph's own advance, which cairo adds to its position
      cairo_glyph_t alone = {glyphs[i].index, 0, 0};
      cairo_scaled_font_glyph_extents(font, &alone, 1, &one);
      const GlyphMask* mask = Mask(font, scale, glyphs[i].index);
      // A glyph without ink keeps its advance, so that Place still moves past it.
      laid.push_back({mask->cover.empty() ? nullptr : mask, one.x_advance, one.y_advance});
    }
    cairo_glyph_free(glyphs);
  }
  // The text is padded to 8 bytes to align the Layout after it, and the whole to full units, which
  // Room needs.
  const std::size_t bytes = (sizeof(Line) + (text.size() + 7) / 8 * 8 + sizeof(Layout) +
                             laid.size() * sizeof(LaidGlyph) + kLineUnit - 1) /
                            kLineUnit * kLineUnit;
  // Only the lines go here; the masks stay and serve the lines laid next.
  if (layout_bytes_ > kMostLayoutBytes) Forget();
  layout_bytes_ += bytes + 2 * sizeof(std::uint64_t);
  // Half the slots empty at most: a table twice the size, the lines placed again.
  if (2 * (lines_ + 1) > slots_.size()) {
    // After the swap old holds the former slots. Lines do not move, so slot values are copied as
    // they are, but the hash is worked out again for its low bits. The 513th line takes 1024 slots
    // to 2048.
    std::vector<std::uint64_t> old(std::max<std::size_t>(1024, 2 * slots_.size()), 0);
    old.swap(slots_);
    for (std::uint64_t slot : old)
      if (slot != 0) {
        const Line& line = *LineAt(std::uint32_t(slot) - 1);
        const double scale_of[4] = {line.xx, line.yx, line.xy, line.yy};
        std::size_t at =
            std::size_t(HashOf({line.text(), line.bytes}, scale_of)) & (slots_.size() - 1);
        while (slots_[at] != 0) at = (at + 1) & (slots_.size() - 1);
        slots_[at] = slot;
      }
  }
  std::uint32_t place = 0;
  auto* line = new (Room(bytes, &place)) Line{scale[0], scale[1], scale[2], scale[3], text.size()};
  std::memcpy(const_cast<char*>(line->text()), text.data(), text.size());
  auto* layout = const_cast<Layout*>(line->layout());
  auto* kept = reinterpret_cast<LaidGlyph*>(layout + 1);
  std::copy(laid.begin(), laid.end(), kept);
  new (layout) Layout{shown, advance, kept, laid.size()};
  const std::uint64_t h = HashOf(text, scale);
  std::size_t at = std::size_t(h) & (slots_.size() - 1);
  while (slots_[at] != 0) at = (at + 1) & (slots_.size() - 1);
  // Written once the line is complete. The 1 added keeps the slot of place 0 from looking empty.
  slots_[at] = (h >> 32 << 32) | (std::uint64_t(place) + 1);
  ++lines_;
  return layout;
}

void Place(const Layout& layout, const cairo_matrix_t& m, double x, double y,
           std::vector<PlacedGlyph>* out) {
  // The current point as cairo holds it, in pixels to a 256th of one, and gives it back.
  cairo_matrix_transform_point(&m, &x, &y);
  // 10.3 becomes 2637 / 256 = 10.30078125.
  x = std::nearbyint(x * 256) / 256, y = std::nearbyint(y * 256) / 256;
  cairo_matrix_t inverse = m;
  if (cairo_matrix_invert(&inverse) != CAIRO_STATUS_SUCCESS) return;
  cairo_matrix_transform_point(&inverse, &x, &y);
  for (std::size_t i = 0; i < layout.count; ++i) {
    const LaidGlyph& g = layout.glyphs[i];
    if (g.mask != nullptr) {
      double gx = x, gy = y;
      cairo_matrix_transform_point(&m, &gx, &gy);
      // Keeps the conversion to int in range; a position that is not a number fails the test too.
      if (std::fabs(gx) < 1e9 && std::fabs(gy) < 1e9)
        out->push_back({g.mask, Round(gx) + g.mask->dx, Round(gy) + g.mask->dy});
    }
    // The pen moves in the text's units and each glyph is rounded from it separately, so rounding
    // does not add up along the line.
    x += g.ax, y += g.ay;
  }
}

// Starts the count again, so each mask's bytes are reported once.
std::size_t GlyphMasks::TakeMade() {
  const std::size_t made = made_;
  made_ = 0;
  return made;
}

void BlendGlyph(std::uint32_t* data, std::size_t stride, int w, int y0, int y1,
                const PlacedGlyph& glyph, std::uint32_t rgb) {
  const GlyphMask& m = *glyph.mask;
  const int r0 = std::max(glyph.y, y0), r1 = std::min(glyph.y + m.h, y1);
  // A glyph at x -3 starts at picture column 0 with its mask's column 3.
  const int c0 = std::max(glyph.x, 0), c1 = std::min(glyph.x + m.w, w);
  for (int r = r0; r < r1; ++r) {
    const std::uint8_t* cover =
        &m.cover[std::size_t(r - glyph.y) * std::size_t(m.w) + std::size_t(c0 - glyph.x)];
    std::uint32_t* p = data + std::size_t(r) * stride + std::size_t(c0);
    for (int c = c0; c < c1; ++c, ++p, ++cover) {
      // Coverage 0 to 255 becomes a weight of 0 to 256: 127 stays, 128 gives 129 and 255 gives
      // 256.
      if (*cover != 0) Blend(p, *cover + (*cover >> 7u), rgb);
    }
  }
}

}  // namespace dxfview
