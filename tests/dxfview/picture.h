// A drawing's PNG of 200 x 200 pixels read back, for the tests of what the PNG shows: its ink
// and how dark each pixel is.
#ifndef DXFVIEW_TESTS_PICTURE_H_
#define DXFVIEW_TESTS_PICTURE_H_

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "drawing.h"
#include "output/png_picture.h"

namespace dxfview {

inline cairo_status_t ReadPngFrom(void* closure, unsigned char* data, unsigned int length) {
  return std::fread(data, 1, length, static_cast<FILE*>(closure)) == length
             ? CAIRO_STATUS_SUCCESS
             : CAIRO_STATUS_READ_ERROR;
}

// The drawing's PNG (of the window, when given): where it is not white (its lines are a fifth
// of a pixel wide), and how far from white each pixel is (0 to 255, its darkest channel).
struct Picture {
  explicit Picture(Read& d, const Box* window = nullptr) {
    FILE* f = std::tmpfile();
    result = RenderPng(d.list, d.result.layers, d.bounds, window, 200, 200, f, nullptr);
    std::rewind(f);
    cairo_surface_t* s = cairo_image_surface_create_from_png_stream(ReadPngFrom, f);
    std::fclose(f);
    EXPECT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
    const unsigned char* p = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    ink.assign(200 * 200, false);
    dark.assign(200 * 200, 0);
    for (int y = 0; p && y < 200; ++y)
      for (int x = 0; x < 200; ++x) {
        const auto* px = p + y * stride + 4 * x;
        const std::size_t i = std::size_t(y * 200 + x);
        ink[i] = px[0] < 255 || px[1] < 255 || px[2] < 255;
        dark[i] = 255 - std::min({px[0], px[1], px[2]});
      }
    cairo_surface_destroy(s);
  }
  // Ink in the box of pixels x0..x1, y0..y1 (y down).
  long In(int x0, int y0, int x1, int y1) const {
    long n = 0;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) n += ink[std::size_t(y * 200 + x)];
    return n;
  }
  PngResult result;
  std::vector<bool> ink;
  std::vector<int> dark;
};

}  // namespace dxfview

#endif  // DXFVIEW_TESTS_PICTURE_H_
