#include "output/png_bins.h"

#include <algorithm>
#include <cmath>

#include "output/png_glyphs.h"

namespace dxfview {
namespace {

// The rows painted at once from a dense run of thin paintings: within a core's cache.
constexpr std::size_t kBinBytes = std::size_t(512) << 10;
constexpr int kLeastBinRows = 8;
// The paintings of a run reaching a bin for it to be painted apart: each of them would miss
// the cache a dozen times or so, and reading the bin in order costs some hundreds of those.
constexpr std::uint32_t kSweptPaintings = 32;
constexpr std::size_t kAhead = 4;               // paintings fetched ahead of the one painted
constexpr std::size_t kMostFetchedBytes = 512;  // of a painting's points or glyphs
constexpr double kMostFetched = 4096;           // pixels of a stroke's box

void Fetch(std::uint32_t* data, std::size_t stride, int w, int y0, int y1, double ax0, double ay0,
           double ax1, double ay1) {
  const double rows = std::fmin(ay1, y1) - std::fmax(ay0, y0);
  const double columns = std::fmin(ax1, w) - std::fmax(ax0, 0);
  if (!(rows > 0) || !(columns > 0) || rows * columns > kMostFetched) return;
  const int r0 = int(std::fmax(ay0, y0)), r1 = int(std::fmin(ay1, y1 - 1));
  const int c0 = int(std::fmax(ax0, 0)), c1 = int(std::fmin(ax1, w - 1));
  for (int r = r0; r <= r1; ++r)
    for (int c = c0; c <= c1 + 15; c += 16)
      __builtin_prefetch(data + std::size_t(r) * stride + std::size_t(std::min(c, c1)), 1);
}

}  // namespace

// A run of thin strokes and glyphs, painted a few rows at a time where the run is dense: the
// rows a core's cache holds, first read in order (which comes at the memory's pace, where
// painting at random waits for it pixel by pixel), then painted with every painting of the
// run that reaches them, in the run's order. A pixel sees the same paintings in the same
// order either way. A sparse run is painted in order, each painting's pixels fetched a few
// paintings ahead.
void PaintRun(const PaintChunk& chunk, std::size_t k0, std::size_t k1, const Rows& band,
              Bins* bins) {
  std::uint32_t* pixels = band.data;
  const std::size_t step = band.stride;
  const int y0 = band.y0, y1 = band.y1, w = band.w, h = band.h;
  const int rows = std::max(kLeastBinRows, int(kBinBytes / (step * 4)));
  const int n = (y1 - y0 + rows - 1) / rows;
  auto bin = [&](double y) {  // of a row, within the band
    const double b = std::floor((y - y0) / rows);
    return b < 0 ? 0 : b >= n ? n - 1 : int(b);
  };
  auto reaches = [&](const Painting& op) { return op.y1 >= y0 && op.y0 < y1; };
  auto paint = [&](const Painting& op, int r0, int r1) {
    if (op.kind == Painting::kLines) {
      StrokeThin({pixels, step, w, h, r0, r1}, chunk.points.data() + op.first, op.count, op.width,
                 op.rgb);
    } else {
      for (std::size_t g = op.first; g < op.first + op.count; ++g)
        BlendGlyph(pixels, step, w, r0, r1, chunk.glyphs[g], op.rgb);
    }
  };
  std::vector<std::uint32_t>& start = bins->start;
  start.assign(std::size_t(n) + 1, 0);
  for (std::size_t k = k0; k < k1; ++k) {
    const Painting& op = chunk.ops[k];
    if (reaches(op))
      for (int b = bin(op.y0), e = bin(op.y1); b <= e; ++b) ++start[std::size_t(b) + 1];
  }
  if (*std::max_element(start.begin(), start.end()) < kSweptPaintings) {
    for (std::size_t k = k0; k < k1; ++k) {
      if (k + kAhead < k1) {
        const Painting& next = chunk.ops[k + kAhead];
        if (next.kind == Painting::kLines)
          Fetch(pixels, step, w, y0, y1, next.x0, next.y0, next.x1, next.y1);
      }
      if (reaches(chunk.ops[k])) paint(chunk.ops[k], y0, y1);
    }
    return;
  }
  for (int b = 0; b < n; ++b) start[std::size_t(b) + 1] += start[std::size_t(b)];
  // Each bin's paintings copied out in order, read in order as the bin is painted.
  std::vector<Painting>& ops = bins->ops;
  std::vector<std::uint32_t>& fill = bins->fill;
  ops.resize(start[std::size_t(n)]);
  fill.assign(start.begin(), start.end() - 1);
  for (std::size_t k = k0; k < k1; ++k) {
    const Painting& op = chunk.ops[k];
    if (reaches(op))
      for (int b = bin(op.y0), e = bin(op.y1); b <= e; ++b) ops[fill[std::size_t(b)]++] = op;
  }
  for (int b = 0; b < n; ++b) {
    const int r0 = y0 + b * rows, r1 = std::min(y1, r0 + rows);
    const std::uint32_t first = start[std::size_t(b)], end = start[std::size_t(b) + 1];
    if (end - first >= kSweptPaintings) {
      std::uint32_t sum = 0;
      for (const std::uint32_t *q = pixels + std::size_t(r0) * step,
                               *qe = pixels + std::size_t(r1) * step;
           q < qe; q += 16)
        sum += *q;
      const volatile std::uint32_t read = sum;  // that the reads are made
      (void)read;
    }
    for (std::uint32_t i = first; i < end; ++i) {
      // A bin's paintings' points and glyphs are far apart in the chunk: they are fetched a
      // few paintings ahead.
      if (i + kAhead < end) {
        const Painting& next = ops[i + kAhead];
        const char* from = next.kind == Painting::kLines
                               ? reinterpret_cast<const char*>(&chunk.points[next.first])
                               : reinterpret_cast<const char*>(&chunk.glyphs[next.first]);
        const std::size_t bytes =
            next.count * (next.kind == Painting::kLines ? 2 * sizeof(double) : sizeof(PlacedGlyph));
        for (std::size_t at = 0; at < std::min(bytes, kMostFetchedBytes); at += 64)
          __builtin_prefetch(from + at);
      }
      paint(ops[i], r0, r1);
    }
  }
}

}  // namespace dxfview
