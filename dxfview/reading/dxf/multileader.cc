/*
 * Reads the groups of a MULTILEADER, one pair at a time, into a MultileaderData. The same code
 * means different things in different sections, so at_ keeps the section that the markers have
 * opened, and Take hands each pair to the reader of that section. Sections nest as object,
 * context, leader, line, and each closing marker goes back one level. Counters limit what a file
 * can make it store; once one is exceeded, d_.cut is set and the leaders' and lines' groups are
 * passed over, while markers are still followed.
 */
#include "reading/dxf/multileader.h"

namespace dxfview {
namespace dxf {

// Needed before each new object: the section, the limits and the text seen so far would otherwise
// carry over.
void MultileaderGroups::Clear() {
  d_ = MultileaderData();
  at_ = kOwn;
  text_ = false;
  lines_ = 0;
}

// The section markers are known by their codes: 300 opens the context data and 301 closes it,
// 302 and 303 a leader, 304 and 305 a leader's line. Each opens only where it belongs, so a
// crafted file's stray markers change no section but the one they close.
void MultileaderGroups::Take(const Pair& p) {
  switch (at_) {
    case kOwn:
      if (p.code == 300) at_ = kContext;
      if (p.code == 170) d_.type = int(p.integer);
      if (p.code == 291) d_.dogleg = p.integer != 0;
      if (p.code == 91) d_.line_colour = long(p.integer);
      break;
    case kContext:
      Context(p);
      break;
    case kLeader:
      InLeader(p);
      break;
    case kLine:
      InLine(p);
      break;
  }
}

void MultileaderGroups::Context(const Pair& p) {
  const double v = p.real;
  switch (p.code) {
    case 301:
      at_ = kOwn;
      break;
    case 302:
      if (d_.leaders.size() < kMaxLines)
        d_.leaders.emplace_back();
      else
        d_.cut = true;
      // Entered even when no leader was added; otherwise its 40 would be taken for the context's
      // scale.
      at_ = kLeader;
      break;
    case 40:
      d_.scale = v;
      break;
    case 140:
      d_.arrow = v;
      break;
    case 41:
      d_.text_height = v;
      break;
    case 290:
      d_.has_text = p.integer != 0;
      break;
    case 304:
      d_.text.assign(p.text.data(), p.text.size());
      // From here on a 90 is the text's colour; one that came before the text is passed over.
      text_ = true;
      break;
    case 12:
      d_.text_x = v;
      break;
    case 22:
      d_.text_y = v;
      break;
    case 13:
      d_.text_dir_x = v;
      break;
    case 23:
      d_.text_dir_y = v;
      break;
    case 43:
      d_.text_width = v;
      break;
    case 171:
      d_.attachment = int(p.integer);
      break;
    case 90:
      if (text_) d_.text_colour = long(p.integer);
      break;
    case 296:
      d_.has_block = p.integer != 0;
      break;
    case 341:
      d_.block.assign(p.text.data(), p.text.size());
      break;
    case 15:
      d_.block_x = v;
      break;
    case 25:
      d_.block_y = v;
      break;
    case 16:
      d_.block_sx = v;
      break;
    case 26:
      d_.block_sy = v;
      break;
    case 46:
      d_.block_radians = v;
      break;
    case 93:
      d_.block_colour = long(p.integer);
      break;
    default:
      break;
  }
}

// A leader past kMaxLines is read into none: its groups are passed over.
void MultileaderGroups::InLeader(const Pair& p) {
  if (p.code == 303) {
    at_ = kContext;
    return;
  }
  if (p.code == 304) {
    at_ = kLine;
    if (d_.cut || d_.leaders.empty()) return;
    // lines_ is not reset between leaders, so the limit holds for the lines of the whole object.
    if (++lines_ <= kMaxLines)
      d_.leaders.back().lines.emplace_back();
    else
      d_.cut = true;
    return;
  }
  // After a cut, back() may be an earlier leader, whose values these groups would overwrite.
  if (d_.leaders.empty() || d_.cut) return;
  MultileaderData::Leader& l = d_.leaders.back();
  const double v = p.real;
  switch (p.code) {
    case 290:
      l.has_last = p.integer != 0;
      break;
    case 10:
      // A point given counts as a last point, even after a 290 of 0.
      l.last_x = v, l.has_last = true;
      break;
    case 20:
      l.last_y = v;
      break;
    case 11:
      l.dogleg_x = v;
      break;
    case 21:
      l.dogleg_y = v;
      break;
    case 40:
      l.dogleg_length = v;
      break;
    case 271:
      l.direction = int(p.integer);
      break;
    default:
      break;
  }
}

void MultileaderGroups::InLine(const Pair& p) {
  if (p.code == 305) {
    at_ = kLeader;
    return;
  }
  if (d_.leaders.empty() || d_.leaders.back().lines.empty() || d_.cut) return;
  MultileaderData::Line& line = d_.leaders.back().lines.back();
  if (p.code == 10) {
    // The points are counted over all lines of the object together.
    if (d_.points >= kMaxPoints) {
      d_.cut = true;
      return;
    }
    ++d_.points;
    // A 10 starts a point with y 0 and the 20 after it fills in y: 10 with 3, then 20 with 4,
    // gives (3, 4). A 20 before any 10 is ignored.
    line.points.emplace_back(p.real, 0);
  } else if (p.code == 20 && !line.points.empty()) {
    line.points.back().second = p.real;
  } else if (p.code == 92) {
    line.colour = long(p.integer);
  }
}

}  // namespace dxf
}  // namespace dxfview
