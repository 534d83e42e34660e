#include "output/png_file.h"

#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <vector>

namespace dxfview {
namespace {

// No row filter and zlib's fastest level: on a city plan of 100,000 entities (2000 x 1434
// pixels) a quarter of the instructions of cairo's writer and a file 4 % smaller than its; every
// filter, and run-length matching, came out slower and larger there.
constexpr int kLevel = 1;

// libpng reports an error by calling this, which must not return: it jumps back to WritePng.
void OnError(png_structp png, png_const_charp message) {
  auto* error = static_cast<std::string*>(png_get_error_ptr(png));
  if (error->empty()) *error = message;
  png_longjmp(png, 1);
}
void OnWarning(png_structp, png_const_charp) {}

}  // namespace

bool WritePng(FILE* out, const unsigned char* rows, int w, int h, int stride, std::string* error) {
  error->clear();
  std::vector<unsigned char> row(std::size_t(w) * 3);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, error, OnError, OnWarning);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    *error = "out of memory";
    return false;
  }
  // Nothing below changes a local that is read after a jump back here.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, out);
  png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png, kLevel);
  png_write_info(png, info);
  for (int y = 0; y < h; ++y) {
    const unsigned char* p = rows + std::size_t(y) * std::size_t(stride);
    unsigned char* o = row.data();
    for (int x = 0; x < w; ++x, p += 4, o += 3) {
      std::uint32_t v;
      std::memcpy(&v, p, 4);
      o[0] = static_cast<unsigned char>(v >> 16);
      o[1] = static_cast<unsigned char>(v >> 8);
      o[2] = static_cast<unsigned char>(v);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace dxfview
