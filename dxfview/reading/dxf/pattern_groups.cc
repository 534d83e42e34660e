#include "reading/dxf/pattern_groups.h"

#include <utility>

namespace dxfview {
namespace dxf {

bool PatternGroups::Take(const Pair& p) {
  if (!on_) return false;
  const int c = p.code;
  if (c == 53) {
    if (lines_.size() >= kMaxPatternLines) full_ = true;
    if (!full_) lines_.emplace_back(), lines_.back().angle = p.real;
    return true;
  }
  if (c != 43 && c != 44 && c != 45 && c != 46 && c != 49 && c != 79) return false;
  if (full_ || lines_.empty()) return true;  // a group before any line's angle: none's
  PatternLineData& l = lines_.back();
  if (c == 43) l.x = p.real;
  if (c == 44) l.y = p.real;
  if (c == 45) l.dx = p.real;
  if (c == 46) l.dy = p.real;
  if (c == 49) {
    l.dashes.push_back(p.real);
    full_ = l.dashes.size() >= kMaxPatternDashes;
  }
  return true;  // 79, the number of dashes: they are counted as they come
}

void PatternGroups::Finish(HatchData* d) {
  d->lines = std::move(lines_);
  Clear();
}

void PatternGroups::Clear() {
  lines_.clear();
  on_ = full_ = false;
}

}  // namespace dxf
}  // namespace dxfview
