#include "output/png_pixels.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

namespace dxfview {
namespace {

constexpr std::size_t kHuge = std::size_t(2) << 20;  // a huge page of x86 and arm64

}  // namespace

PictureMemory::PictureMemory(int w, int h) {
  const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, w);
  // A small picture (a tile of the viewer) is in a few pages anyway, and would take a whole
  // huge page.
  if (w > 0 && h > 0 && stride > 0 && double(stride) * h >= 4.0 * kHuge) {
    const std::size_t bytes = std::size_t(stride) * std::size_t(h);
    const std::size_t rounded = (bytes + kHuge - 1) / kHuge * kHuge;
    // Aligned to a huge page, and a whole number of them, so that the system can map it so;
    // where it cannot (or will not), the pages are the usual ones.
    if (posix_memalign(&data_, kHuge, rounded) == 0) {
#ifdef MADV_HUGEPAGE
      madvise(data_, rounded, MADV_HUGEPAGE);
#endif
      surface_ = cairo_image_surface_create_for_data(static_cast<unsigned char*>(data_),
                                                     CAIRO_FORMAT_RGB24, w, h, stride);
    } else {
      data_ = nullptr;
    }
  }
  // cairo's own surface, which is one in error for a size it does not take or no memory.
  if (surface_ == nullptr) surface_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
}

PictureMemory::~PictureMemory() {
  cairo_surface_destroy(surface_);
  std::free(data_);
}

}  // namespace dxfview
