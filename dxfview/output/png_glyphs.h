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
#include <memory>
#include <unordered_map>
#include <vector>

namespace dxfview {

// A glyph's coverage as cairo paints it (0 to 255), w x h; its pixel (0, 0) is at (dx, dy)
// from the glyph's origin rounded to a whole pixel, as cairo rounds it.
struct GlyphMask {
  int w = 0, h = 0, dx = 0, dy = 0;
  std::vector<std::uint8_t> cover;
};

// A glyph placed in the picture: its mask's pixel (0, 0) at (x, y).
struct PlacedGlyph {
  std::shared_ptr<const GlyphMask> mask;
  int x, y;
};

// Glyphs whose em is larger than this many pixels are filled as outlines, not kept as masks.
constexpr double kMaskEmPixels = 160;

class GlyphMasks {
 public:
  // The glyphs of utf8 shown by cr at its current point, as cairo_show_text would show them,
  // appended to out; false where cairo cannot lay the text out.
  bool Place(cairo_t* cr, const char* utf8, std::vector<PlacedGlyph>* out);
  // The bytes of the masks made since last asked: those no chunk of the bands may share yet.
  std::size_t TakeMade();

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
  std::shared_ptr<const GlyphMask> Make(cairo_scaled_font_t* font, unsigned long index);

  std::unordered_map<Key, std::shared_ptr<const GlyphMask>, Hash> masks_;
  std::size_t bytes_ = 0, made_ = 0;
};

// Blends mask (at x, y) in colour rgb into rows y0 to y1 of a picture w pixels wide whose row 0
// starts at data (cairo's RGB24, stride in pixels).
void BlendGlyph(std::uint32_t* data, std::size_t stride, int w, int y0, int y1,
                const PlacedGlyph& glyph, std::uint32_t rgb);

}  // namespace dxfview

#endif  // DXFVIEW_PNG_GLYPHS_H_
