// A pattern hatch's own lines, gathered from the groups that follow its group 78 and precede its
// seed points (98): each line starts at its angle (53).
#ifndef DXFVIEW_READING_DXF_PATTERN_GROUPS_H_
#define DXFVIEW_READING_DXF_PATTERN_GROUPS_H_

#include <cstddef>
#include <vector>

#include "reading/dxf/entities.h"
#include "reading/dxf/tokenizer.h"

namespace dxfview {
namespace dxf {

// A pattern is kept to one line, or one dash of a line, beyond what is drawn
// (hatch_pattern.h): a crafted one holds no more, and is still known as too large.
constexpr std::size_t kMaxPatternLines = 1024 + 1, kMaxPatternDashes = 64 + 1;

class PatternGroups {
 public:
  void Start() { on_ = true; }
  // Whether p is one of a pattern line's groups, taken.
  bool Take(const Pair& p);
  // The lines gathered into d, and the next hatch's made ready.
  void Finish(HatchData* d);
  void Clear();

 private:
  bool on_ = false, full_ = false;
  std::vector<PatternLineData> lines_;
};

}  // namespace dxf
}  // namespace dxfview

#endif  // DXFVIEW_READING_DXF_PATTERN_GROUPS_H_
