// The PNG's glyphs made once and placed by the painting threads. cairo's fonts are not safe to
// use from several threads at once (a scaled font shared between them can be destroyed while
// one of them shows its glyphs), and cairo shows glyphs under one lock for the whole process:
// so the walking thread lays each text out and makes each glyph's coverage with cairo, once
// per glyph and size, and the bands blend the coverage into their rows with their own code.
#ifndef DXFVIEW_PNG_GLYPHS_H_
#define DXFVIEW_PNG_GLYPHS_H_

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace dxfview {

// A glyph's coverage as cairo paints it (0 to 255), w x h; its pixel (0, 0) is at (dx, dy)
// from the glyph's origin rounded to a whole pixel, as cairo rounds it.
struct GlyphMask {
  int w = 0, h = 0, dx = 0, dy = 0;
  std::vector<std::uint8_t> cover;
};

// The masks made since the last were let go. A glyph placed holds its mask by address: what
// paints it holds the pool until it has (a count kept a glyph, each raised by one thread and
// lowered by another, cost more than the glyph's blend).
using GlyphPool = std::vector<std::unique_ptr<const GlyphMask>>;

// A glyph placed in the picture: its mask's pixel (0, 0) at (x, y).
struct PlacedGlyph {
  const GlyphMask* mask;
  int x, y;
};

// Glyphs whose em is larger than this many pixels are filled as outlines, not kept as masks.
constexpr double kMaskEmPixels = 160;

// A line of text laid out as cairo_show_text lays it: its glyphs, each with its advance to
// the next (in the text's own units), and its whole advance. A line that shows nothing (empty,
// not UTF-8, or one cairo cannot lay out) has shown false.
struct LaidGlyph {
  const GlyphMask* mask;  // null: the glyph has no ink
  double ax, ay;
};
struct Layout {
  bool shown = false;
  double advance = 0;
  const LaidGlyph* glyphs = nullptr;  // count of them, kept with the layout
  std::size_t count = 0;
};

// The glyphs of layout placed with its start at (x, y) in the units that m takes to pixels,
// where cairo_show_text would place them after cairo_move_to(x, y), appended to out: by the
// same arithmetic, since a glyph's position is rounded to a pixel and halves are common.
void Place(const Layout& layout, const cairo_matrix_t& m, double x, double y,
           std::vector<PlacedGlyph>* out);

// Lines laid out once for each size and turn, and their glyphs' masks made once, both within
// a few MB: past that they are let go and made again as they are needed.
class GlyphMasks {
 public:
  // The layout of text (a key: the line as its record has it) under scale (the text's font
  // matrix times its matrix to pixels: xx, yx, xy, yy), if it is kept.
  const Layout* Find(const std::string& text, const double* scale);
  // Lays out utf8 (text's characters) with cr, whose matrix and font size are the text's, and
  // keeps it under text and scale; utf8 null: text shows nothing.
  const Layout* Lay(cairo_t* cr, const std::string& text, const double* scale, const char* utf8);
  // The bytes of the masks made since last asked: those no chunk of the bands may share yet.
  std::size_t TakeMade();
  // The pool of the masks kept, which the layouts found and laid since it was made place.
  const std::shared_ptr<GlyphPool>& pool() const { return pool_; }

 private:
  struct Key {
    double xx, yx, xy, yy;
    unsigned long index;
    bool operator==(const Key& o) const {
      return xx == o.xx && yx == o.yx && xy == o.xy && yy == o.yy && index == o.index;
    }
  };
  struct Hash {
    std::size_t operator()(const Key& k) const;
  };
  // A line kept: its key, its text's bytes, its layout and its glyphs, in one piece of memory
  // that starts a cache line. Every text is looked for, on the walking thread, among lines far
  // more than a cache holds, so a look costs what it reads: its slot, and the piece's first
  // line, which holds the key of a text of up to 24 bytes.
  struct Line {
    double xx, yx, xy, yy;
    std::size_t bytes;
    const char* text() const { return reinterpret_cast<const char*>(this + 1); }
    const Layout* layout() const {
      return reinterpret_cast<const Layout*>(text() + (bytes + 7) / 8 * 8);
    }
  };
  struct FreeBlock {
    void operator()(unsigned char* p) const { std::free(p); }
  };
  static std::uint64_t HashOf(std::string_view text, const double* scale);
  void Forget();
  // Room for a line of bytes (a multiple of kLineUnit): where it is, and its place (the block
  // and its unit within it) for a slot.
  unsigned char* Room(std::size_t bytes, std::uint32_t* place);
  const Line* LineAt(std::uint32_t place) const;
  static std::unique_ptr<GlyphMask> Make(cairo_scaled_font_t* font, unsigned long index);
  const GlyphMask* Mask(cairo_scaled_font_t* font, const double* scale, unsigned long index);

  std::unordered_map<Key, const GlyphMask*, Hash> masks_;
  std::shared_ptr<GlyphPool> pool_ = std::make_shared<GlyphPool>();
  // The lines, kept in blocks of memory of their own and found by open addressing: a slot is
  // empty (0) or holds the top half of a line's hash and 1 + its place.
  std::vector<std::unique_ptr<unsigned char, FreeBlock>> blocks_;
  std::size_t block_size_ = 0, block_used_ = 0;  // of blocks_.back()
  std::size_t lines_ = 0;
  std::vector<std::uint64_t> slots_;
  std::vector<LaidGlyph> laid_;  // a line's, as it is laid
  std::size_t bytes_ = 0, made_ = 0, layout_bytes_ = 0;
};

// Blends mask (at x, y) in colour rgb into rows y0 to y1 of a picture w pixels wide whose row 0
// starts at data (cairo's RGB24, stride in pixels).
void BlendGlyph(std::uint32_t* data, std::size_t stride, int w, int y0, int y1,
                const PlacedGlyph& glyph, std::uint32_t rgb);

}  // namespace dxfview

#endif  // DXFVIEW_PNG_GLYPHS_H_
