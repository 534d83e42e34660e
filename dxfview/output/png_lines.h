// The PNG's thin solid strokes painted straight into the picture's pixels. Nearly every stroke
// of a drawing is a line of a pixel or two, which cairo strokes as a polygon of its own (offset,
// scan-converted, composited): here each segment is laid down a column (or a row) at a time
// with the area it covers in each pixel, which takes a few pixels' work per pixel of length.
#ifndef DXFVIEW_PNG_LINES_H_
#define DXFVIEW_PNG_LINES_H_

#include <cstddef>
#include <cstdint>

namespace dxfview {

// Strokes drawn this way are under this many pixels wide: wider ones show their joins.
constexpr double kThinPixels = 2;

// Rows y0 to y1 of a picture w x h of cairo's RGB24 pixels (0x00rrggbb), whose row 0 starts at
// data; only those rows are painted.
struct Rows {
  std::uint32_t* data;
  std::size_t stride;  // in pixels
  int w, h;
  int y0, y1;
};

// The pixel p covered a (of 256) by colour rgb, as cairo's OVER blends a solid colour: red and
// blue blended at once, green apart.
inline void Blend(std::uint32_t* p, std::uint32_t a, std::uint32_t rgb) {
  const std::uint32_t d = *p, keep = 256 - a;
  const std::uint32_t rb =
      (((rgb & 0xff00ffu) * a + (d & 0xff00ffu) * keep + 0x800080u) >> 8) & 0xff00ffu;
  const std::uint32_t g = (((rgb & 0xff00u) * a + (d & 0xff00u) * keep + 0x8000u) >> 8) & 0xff00u;
  *p = (d & 0xff000000u) | rb | g;
}

// Strokes the polylines of xy (n points, in pixels; a point whose x is not a number starts the
// next polyline) width pixels wide (under kThinPixels) with flat ends, in colour rgb. A pixel's
// value depends on the strokes alone, not on the rows painted: bands of a picture painted apart
// make the picture painted whole. Points that are not finite draw nothing.
void StrokeThin(const Rows& rows, const double* xy, std::size_t n, double width, std::uint32_t rgb);

// The mark that starts the next polyline in StrokeThin's points.
double PolylineBreak();

}  // namespace dxfview

#endif  // DXFVIEW_PNG_LINES_H_
