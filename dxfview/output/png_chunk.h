// What the walking thread hands the PNG's bands (png_bands.h): chunks of paintings, each in
// pixels with what it is painted with.
#ifndef DXFVIEW_PNG_CHUNK_H_
#define DXFVIEW_PNG_CHUNK_H_

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "output/png_glyphs.h"

namespace dxfview {

// A painting as the bands find it: small, since a band looks at every one in turn.
struct Painting {
  enum Kind { kStroke, kFill, kText, kLines, kGlyphs };
  double y0, y1;             // the rows it reaches
  std::size_t first, count;  // thin lines' points, or glyphs; a cairo painting's in cairo
  double width;              // of thin lines
  float x0, x1;              // the columns thin lines reach, to fetch their pixels
  std::uint32_t rgb;
  int kind;                                                        // a Kind
  bool thin() const { return kind == kLines || kind == kGlyphs; }  // painted without cairo
};

// What cairo paints a painting with, as cr had it.
struct CairoPainting {
  double reach;      // of a stroke's ink past its points, in pixels
  cairo_matrix_t m;  // user space to pixels, for widths, dashes and glyphs
  double r, g, b, a;
  double width;
  cairo_line_cap_t cap;
  cairo_line_join_t join;
  double miter;
  cairo_fill_rule_t rule;
  std::size_t path, path_size;  // in PaintChunk::path, in pixels
  std::size_t dash, dashes;     // in PaintChunk::dash
  double dash_offset;
  cairo_matrix_t font;
  double x, y;              // a text's start, in user space
  std::size_t text, bytes;  // in PaintChunk::text
};

// What the walking thread hands the bands at once, painted by each in its order.
struct PaintChunk {
  std::vector<Painting> ops;
  std::vector<CairoPainting> cairo;
  std::vector<cairo_path_data_t> path;
  std::vector<double> dash;
  std::string text;
  std::vector<double> points;
  std::vector<PlacedGlyph> glyphs;
  std::vector<std::shared_ptr<const GlyphPool>> pools;  // of the glyphs' masks
  std::size_t made = 0;  // bytes of the masks first placed in this chunk
};

}  // namespace dxfview

#endif  // DXFVIEW_PNG_CHUNK_H_
