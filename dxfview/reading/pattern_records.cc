/*
 * Flattens hatch pattern lines into records, a head for each accepted line and then its dashes in
 * groups of four.
 */
#include "reading/pattern_records.h"

#include <algorithm>

#include "reading/reader.h"
#include "records.h"

namespace dxfview {

void PatternRecords(const std::vector<dxf::PatternLineData>& lines, const PutPattern& put) {
  for (const dxf::PatternLineData& l : lines) {
    bool in_range =
        InRange(l.angle) && InRange(l.x) && InRange(l.y) && InRange(l.dx) && InRange(l.dy);
    // Checked before the head is put, since put only appends.
    for (double v : l.dashes) in_range = in_range && InRange(v);
    if (!in_range || !put(kHatchLine, l.x, l.y, l.angle, l.dx, l.dy)) continue;
    // Six dashes give two records with counts 4 and 2; the count tells padding from real zeros.
    for (std::size_t i = 0; i < l.dashes.size(); i += 4) {
      const std::size_t n = std::min<std::size_t>(4, l.dashes.size() - i);
      double v[4] = {0, 0, 0, 0};
      for (std::size_t j = 0; j < n; ++j) v[j] = l.dashes[i + j];
      if (!put(kHatchDash, v[0], v[1], v[2], v[3], double(n))) return;
    }
  }
}

}  // namespace dxfview
