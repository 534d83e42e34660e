// The PNG's painting spread over the machine's cores: the list is walked by one thread, which
// turns the records into cairo's paths as before but, instead of painting them, hands them
// (in pixels, with what they are painted with) to threads that each paint one band of the
// picture's rows, in the order given. A band paints only what reaches its rows; what is
// handed over waits in a few bounded chunks, so memory does not grow with the drawing.
#ifndef DXFVIEW_PNG_BANDS_H_
#define DXFVIEW_PNG_BANDS_H_

#include <cairo.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "output/png_glyphs.h"

namespace dxfview {

struct PaintChunk;

// The threads that paint, for a picture h rows high: one a core this process may use, up to
// eight, and none (the walking thread paints) on one core, for a picture under 512 rows (a
// --serve tile), or under a limit of the process's address space.
int PaintingThreads(int h);

// What the backend's cairo context would paint, painted on surface (w x h) by threads bands,
// or at once on cr where threads is 0 or none can be started. cr holds the path and
// everything it is painted with (matrix, source colour, width, cap, dashes, fill rule, font)
// when a call is made, and its font face and options, and tolerance, when the Painter is made.
class Painter {
 public:
  Painter(cairo_t* cr, cairo_surface_t* surface, int w, int h, int threads);
  ~Painter();
  Painter(const Painter&) = delete;
  Painter& operator=(const Painter&) = delete;
  void Stroke();        // strokes cr's path and clears it
  void Fill();          // fills cr's path and clears it
  void FillPreserve();  // fills cr's path and keeps it
  // Shows utf8 at cr's current point; rows y0 to y1 (pixels) hold all of its ink.
  void ShowText(const char* utf8, double y0, double y1);
  // Strokes the polylines of xy (n points in pixels, png_lines.h's StrokeThin), which reach
  // no further than the box x0, y0 to x1, y1.
  void Lines(const double* xy, std::size_t n, double width, std::uint32_t rgb, double x0, double y0,
             double x1, double y1);
  // Blends the glyphs (png_glyphs.h), whose masks pool holds, in colour rgb; rows y0 to y1
  // hold all of their ink. made is the bytes of masks among them that no earlier painting has.
  void Glyphs(const std::vector<PlacedGlyph>& glyphs, const std::shared_ptr<GlyphPool>& pool,
              std::uint32_t rgb, double y0, double y1, std::size_t made);
  // Whether the bands paint: whether Glyphs may be called.
  bool bands() const { return bands_; }
  // Waits for every band; an error of a band's painting, or success.
  cairo_status_t Finish();

 private:
  void Record(int kind, double y0, double y1, const char* utf8);
  void Submit();
  std::unique_ptr<PaintChunk> NewChunk();
  void Recycle(const PaintChunk* done);
  void Band(int index, int y0, int y1);

  cairo_t* cr_;
  cairo_surface_t* surface_;
  int w_, h_;
  // What the bands paint with besides each painting's own, as cr has it (read before the
  // threads start, since cr changes as the list is walked).
  double tolerance_ = 0.1;
  cairo_font_face_t* face_ = nullptr;
  cairo_font_options_t* font_ = nullptr;
  std::unique_ptr<PaintChunk> open_;  // being filled
  std::mutex mutex_;
  std::condition_variable ready_, taken_;
  std::deque<std::shared_ptr<const PaintChunk>> queue_;  // submitted, not yet painted by every band
  long first_ = 0;                                       // the number of queue_.front()
  long submitted_ = 0;
  std::vector<long> done_;  // chunks each band has painted
  std::vector<cairo_status_t> status_;
  bool finished_ = false;
  bool bands_ = false;  // the threads paint (until Finish)
  std::vector<std::thread> threads_;
  std::mutex spare_mutex_;
  std::vector<std::unique_ptr<PaintChunk>> spare_;  // painted, to be filled again
};

}  // namespace dxfview

#endif  // DXFVIEW_PNG_BANDS_H_
