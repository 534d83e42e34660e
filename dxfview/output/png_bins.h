// A band's run of thin strokes and glyphs (those between two of cairo's paintings) painted
// where it is dense a few rows at a time, within a core's cache; the picture is the one the
// run painted in its order makes.
#ifndef DXFVIEW_PNG_BINS_H_
#define DXFVIEW_PNG_BINS_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "output/png_chunk.h"
#include "output/png_lines.h"

namespace dxfview {

// A band's memory for its runs, kept from one to the next: its copy of a run's paintings, by
// the rows they reach.
struct Bins {
  std::vector<std::uint32_t> start, fill;
  std::vector<Painting> ops;
};

// Paints chunk's paintings k0 to k1 (thin lines and glyphs only) into band's rows.
void PaintRun(const PaintChunk& chunk, std::size_t k0, std::size_t k1, const Rows& band,
              Bins* bins);

}  // namespace dxfview

#endif  // DXFVIEW_PNG_BINS_H_
