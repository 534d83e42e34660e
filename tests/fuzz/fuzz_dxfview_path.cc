// libFuzzer target: the whole path a user runs, as a hostile sender of drawings reaches it.
// The bytes are a drawing, read from memory into a list; the list is walked for its extent,
// a part of it selected and copied, and the result drawn to SVG and to a 64 x 64 PNG, each
// of all of it and of a window. The window, the selection and the move are taken from the
// drawing's extent and a hash of its bytes, so that one input always runs the same way and
// the corpus reaches small windows and large moves as well as ordinary ones.
//
// Besides the sanitizers' findings, these are failures: a non-finite number in an SVG tag, and
// a PNG refused where the SVG of the same view was written (what cannot be drawn is left out,
// not the picture; DXFVIEW_FUZZ_ALLOW_PNG_ERRORS set in the environment lets a run look past
// it for other findings). The pictures go to sinks that keep nothing, so that the memory a run
// takes is dxfview's own, not that of its outputs.
#include <cairo.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "frontend/walks.h"
#include "output/png_picture.h"
#include "output/svg.h"
#include "reading/dxf/tokenizer.h"
#include "reading/reader.h"

namespace {

// Looks for "nan" or "inf" as a word inside a tag as the bytes go by (texts may hold the
// letters; they are outside tags): c holds the last five bytes, the one before a word, the word
// and the one after it, and tag whether each was inside a tag.
struct Sink {
  bool svg = false;
  bool in_tag = false;
  char c[5] = {0, 0, 0, 0, 0};
  bool tag[5] = {false, false, false, false, false};
  const char* found = nullptr;

  static bool Alpha(char ch) { return std::isalpha(static_cast<unsigned char>(ch)) != 0; }
  // The word at c[at], after c[at - 1], before c[at + 3] unless it ends the picture.
  bool Word(int at, bool end) const {
    return tag[at] && !Alpha(c[at - 1]) && (end || !Alpha(c[at + 3])) &&
           (strncasecmp(c + at, "nan", 3) == 0 || strncasecmp(c + at, "inf", 3) == 0);
  }
  void Put(char ch) {
    std::memmove(c, c + 1, 4), std::memmove(tag, tag + 1, 4);
    if (ch == '<') in_tag = true;
    if (ch == '>') in_tag = false;
    c[4] = ch, tag[4] = in_tag;
    if (found == nullptr && Word(1, false)) found = "in a tag";
  }
  void End() {
    if (found == nullptr && Word(2, true)) found = "at the end";
  }
};

ssize_t SinkWrite(void* cookie, const char* p, std::size_t n) {
  auto* s = static_cast<Sink*>(cookie);
  if (s->svg)
    for (std::size_t i = 0; i < n; ++i) s->Put(p[i]);
  return ssize_t(n);
}

FILE* OpenSink(Sink* s) {
  cookie_io_functions_t io = {nullptr, SinkWrite, nullptr, nullptr};
  return fopencookie(s, "w", io);
}

std::uint64_t Hash(const std::uint8_t* p, std::size_t n) {
  std::uint64_t h = 1469598103934665603ull;
  for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

// A part of b: a fraction of its size (a whole, a sixteenth, a millionth) around a point in it.
dxfview::Box Part(const dxfview::Box& b, std::uint64_t h) {
  dxfview::Box part;
  double x0 = 0, y0 = 0, w = 1, h1 = 1;
  if (!b.empty()) {
    x0 = b.x0, y0 = b.y0;
    w = b.x1 - b.x0, h1 = b.y1 - b.y0;
    if (!(w > 0) || !std::isfinite(w)) w = 1;
    if (!(h1 > 0) || !std::isfinite(h1)) h1 = 1;
  }
  static const double kFraction[] = {1.0, 0.5, 1.0 / 16, 1e-6};
  const double f = kFraction[h % 4];
  const double cx = x0 + w * double((h >> 2) % 8) / 7, cy = y0 + h1 * double((h >> 5) % 8) / 7;
  double px0 = cx - w * f / 2, py0 = cy - h1 * f / 2, px1 = cx + w * f / 2, py1 = cy + h1 * f / 2;
  if (!(px1 > px0)) px0 = cx - 1, px1 = cx + 1;
  if (!(py1 > py0)) py0 = cy - 1, py1 = cy + 1;
  part.Add(px0, py0), part.Add(px1, py1);
  return part;
}

void Fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
  std::abort();
}

// The SVG of the view: written, and with finite numbers in its tags.
bool Svg(DISPLIST& list, const dxfview::ReadResult& read, const dxfview::Box& extent,
         const dxfview::Box& bounds, const dxfview::Box* window) {
  Sink sink;
  sink.svg = true;
  FILE* out = OpenSink(&sink);
  if (out == nullptr) return false;
  dxfview::Render(list, read.layers, extent, out, dxfview::Progress(), window, &bounds);
  const bool ok = !std::ferror(out);
  std::fclose(out);
  sink.End();
  if (sink.found != nullptr) Fail("non-finite number in the SVG", sink.found);
  return ok;
}

void Png(DISPLIST& list, const dxfview::ReadResult& read, const dxfview::Box& bounds,
         const dxfview::Box* window, bool svg_written) {
  Sink sink;
  FILE* out = OpenSink(&sink);
  if (out == nullptr) return;
  int w = 0, h = 0;
  dxfview::PictureSize(bounds, window, 64, 64, &w, &h);
  const dxfview::PngResult png =
      dxfview::RenderPng(list, read.layers, bounds, window, w, h, out, dxfview::Progress());
  std::fclose(out);
  static const bool allowed = std::getenv("DXFVIEW_FUZZ_ALLOW_PNG_ERRORS") != nullptr;
  if (svg_written && !png.error.empty() && !allowed)
    Fail("the PNG was refused where the SVG was written", png.error);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A smaller bound on the entity held than dxfview's, so that the fuzzer's inputs stay small.
  dxfview::dxf::Tokenizer tokens(reinterpret_cast<const char*>(data), size);
  DISPLIST list;
  const dxfview::ReadResult read =
      dxfview::ReadDxf(tokens, list, nullptr, true, std::size_t(1) << 20);
  if (!read.ok) return 0;
  const std::uint64_t h = Hash(data, size);
  dxfview::Counts counts;
  dxfview::Box bounds;
  const dxfview::Box extent = dxfview::Extent(list, &counts, dxfview::Progress(), &bounds);

  // Select a part, copy it by a move from none to one far beyond the drawing.
  dxfview::Select(list, Part(extent, h >> 8), dxfview::Progress());
  static const double kMove[] = {0.0, 0.5, 3.0, 1e6};
  const double m = kMove[(h >> 16) % 4];
  const double dx = extent.empty() ? m : (extent.x1 - extent.x0 + 1) * m;
  const double dy = extent.empty() ? -m : -(extent.y1 - extent.y0 + 1) * m / 2;
  if (std::isfinite(dx) && std::isfinite(dy) && std::fabs(dx) <= dxfview::kMaxMagnitude &&
      std::fabs(dy) <= dxfview::kMaxMagnitude)
    dxfview::CopySelected(list, dx, dy, dxfview::Progress());
  dxfview::Counts after;
  dxfview::Box shown_bounds = bounds;
  const dxfview::Box shown = dxfview::Extent(list, &after, dxfview::Progress(), &shown_bounds);

  const dxfview::Box window = Part(shown_bounds, h >> 24);
  Png(list, read, shown_bounds, nullptr, Svg(list, read, shown, shown_bounds, nullptr));
  Png(list, read, shown_bounds, &window, Svg(list, read, shown, shown_bounds, &window));
  // cairo keeps the faces and glyphs it has used for the life of the process: let go of them,
  // so that a leak is what an input left behind (fontconfig's cache: tests/lsan.supp).
  cairo_debug_reset_static_data();
  return 0;
}
