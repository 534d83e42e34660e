// The memory of the PNG's picture. Its pixels are painted where a drawing's entities fall,
// which is anywhere: in pages of 4 KB a picture of 16 MB is four thousand pages, more than a
// core's TLB maps, so nearly every pixel painted costs a page walk. A picture of 8 MB or more is
// asked for in huge pages where the system gives them.
#ifndef DXFVIEW_PNG_PIXELS_H_
#define DXFVIEW_PNG_PIXELS_H_

#include <cairo.h>

#include <cstddef>

namespace dxfview {

class PictureMemory {
 public:
  // A cairo RGB24 surface of w x h pixels over memory of its own; one in error (as cairo makes
  // them) where there is no memory for it or the size is not one cairo takes.
  PictureMemory(int w, int h);
  ~PictureMemory();
  PictureMemory(const PictureMemory&) = delete;
  PictureMemory& operator=(const PictureMemory&) = delete;
  cairo_surface_t* surface() const { return surface_; }

 private:
  void* data_ = nullptr;
  cairo_surface_t* surface_ = nullptr;
};

}  // namespace dxfview

#endif  // DXFVIEW_PNG_PIXELS_H_
