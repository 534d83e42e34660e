// A MULTILEADER (also written MLEADER) as its groups describe it. Its groups come in nested
// sections: the context data (300 CONTEXT_DATA{ to 301 }) holds the content, MTEXT or block,
// and the leaders (302 LEADER{ to 303 }), each with its lines (304 LEADER_LINE{ to 305 }); the
// same codes mean other things in each section and after it, where the entity's own settings
// are. Points are the world's. Bounded: a crafted file gets at most kMaxLines leaders, as many
// lines in all and kMaxPoints vertices, the rest left out.
#ifndef DXFVIEW_READING_DXF_MULTILEADER_H_
#define DXFVIEW_READING_DXF_MULTILEADER_H_

#include <string>
#include <utility>
#include <vector>

#include "reading/dxf/tokenizer.h"

namespace dxfview {
namespace dxf {

struct MultileaderData {
  struct Line {
    std::vector<std::pair<double, double>> points;  // 10, 20: from its arrowhead on
    long colour = 0;                                // 92 (a raw colour); 0: none
  };
  struct Leader {
    bool has_last = false;  // 290 and 10, 20: the last point, where the landing starts
    double last_x = 0, last_y = 0;
    double dogleg_x = 1, dogleg_y = 0, dogleg_length = 0;  // 11, 21; 40
    int direction = 0;                                     // 271: 0 horizontal, 1 vertical
    std::vector<Line> lines;
  };
  double scale = 1;  // 40: the overall scale: the sizes below are scaled, but the width
  double arrow = 0;  // 140: the arrowheads' size
  bool has_text = false;
  std::string text;  // 304 in the context
  // 12, 22; 41; 13, 23; 43 (its wrapping width, unscaled)
  double text_x = 0, text_y = 0, text_height = 0, text_dir_x = 1, text_dir_y = 0, text_width = 0;
  int attachment = 1;    // 171 in the context
  long text_colour = 0;  // 90 in the context (a raw colour)
  bool has_block = false;
  std::string block;  // 341: the handle of its block record
  double block_x = 0, block_y = 0, block_sx = 1, block_sy = 1, block_radians = 0;  // 15 16 46
  long block_colour = 0;                                                           // 93
  std::vector<Leader> leaders;
  // The entity's own settings: 170 leader type (0 none, 1 straight, 2 spline), 291 dogleg,
  // 91 the leaders' raw colour.
  int type = 1;
  bool dogleg = true;
  long line_colour = 0;
  long points = 0;   // vertices read, of all lines
  bool cut = false;  // lines or vertices were left out
};

class MultileaderGroups {
 public:
  static constexpr std::size_t kMaxLines = 4096;
  static constexpr long kMaxPoints = 65536;
  void Take(const Pair& p);
  void Clear();
  const MultileaderData& data() const { return d_; }

 private:
  enum Section { kOwn, kContext, kLeader, kLine };
  void Context(const Pair& p);
  void InLeader(const Pair& p);
  void InLine(const Pair& p);
  MultileaderData d_;
  Section at_ = kOwn;
  bool text_ = false;  // the content's MTEXT groups have begun (304)
  std::size_t lines_ = 0;
};

}  // namespace dxf
}  // namespace dxfview

#endif  // DXFVIEW_READING_DXF_MULTILEADER_H_
