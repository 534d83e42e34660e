// The PNG's strokes held back in a few paths, one per pen, so that cairo strokes many entities
// at once although the pens of a drawing's entities follow each other in any order.
#ifndef DXFVIEW_PNG_BATCHES_H_
#define DXFVIEW_PNG_BATCHES_H_

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace dxfview {

// What a stroke is drawn with: two strokes of one pen can share a path.
struct Pen {
  double r = 0, g = 0, b = 0;
  double width = 1;                             // in drawing units of the picture
  const std::vector<double>* dashes = nullptr;  // null: continuous
  bool operator==(const Pen& o) const {
    return r == o.r && g == o.g && b == o.b && width == o.width && dashes == o.dashes;
  }
};

// Strokes are painted later than they are given, and in another order: by pen. That changes
// the picture only where a later stroke of another pen covers an earlier one, so the picture
// is cut into tiles of a few pixels and each tile belongs to at most one held path. A stroke
// (or anything painted at once) that reaches a tile of another pen's path has that path
// painted first; held paths share no tile, so the order in which they are painted does not
// matter. Each path is bounded (segments), and so is the number of paths.
class StrokeBatches {
 public:
  // stroke strokes cairo's current path, which is in pixels, with the pen.
  StrokeBatches(cairo_t* cr, int w, int h, std::size_t segments,
                std::function<void(const Pen&)> stroke);
  // Takes cairo's current path (built under any matrix) as a stroke of pen, reaching margin
  // pixels past its points; leaves cairo with no path.
  void Add(const Pen& pen, double margin);
  // Paints the held paths that reach the box (pixels) or, with a box that is not finite,
  // all of them: before something is painted there at once.
  void Clear(double x0, double y0, double x1, double y1);
  // Paints the held paths that reach cairo's current path (with margin pixels), keeping it.
  void ClearForPath(double margin);
  void Finish();

 private:
  struct Held {
    Pen pen;
    std::vector<cairo_path_data_t> data;
    std::vector<std::uint32_t> tiles;  // those it owns
    unsigned long used = 0;            // when last added to
    bool wide = false;                 // reaches too many tiles to own them: conflicts with all
  };
  void Paint(int slot);
  // The tiles of a box of pixels, clipped to the picture; false where it reaches none.
  bool Tiles(double x0, double y0, double x1, double y1, int* t) const;
  void ClearTiles(const int* t, int except);

  cairo_t* cr_;
  int columns_, rows_;
  std::size_t segments_;
  std::function<void(const Pen&)> stroke_;
  std::vector<std::uint8_t> owner_;  // per tile: 0, or 1 + the slot holding a path there
  std::vector<Held> held_;
  std::vector<int> boxes_;  // Add's, kept for its memory
  int wide_ = -1;           // the slot of a path that conflicts with every other, or -1
  unsigned long clock_ = 0;
};

}  // namespace dxfview

#endif  // DXFVIEW_PNG_BATCHES_H_
