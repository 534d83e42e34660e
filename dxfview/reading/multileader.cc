// A MULTILEADER drawn as CAD programs draw it (and ezdxf's renderer): the content (MTEXT, else
// a block), then per leader line its vertices, then the leader's last point and the landing
// (dogleg) along the leader's direction when its text attaches horizontally, straight or as a
// spline through them, with an arrowhead at its first point. Text frames and underlines are
// not drawn.
#include <cmath>

#include "reading/composite.h"

namespace dxfview {

int RawColour(long raw) {
  const long type = (raw >> 24) & 0xff;
  if (type == 0xc0) return 256;
  if (type == 0xc3 && (raw & 0xff) > 0) return int(raw & 0xff);
  return -1;
}

std::vector<Part> MultileaderParts(const dxf::MultileaderData& d, const std::string& block) {
  constexpr double kDegrees = 180 / 3.14159265358979323846;
  std::vector<Part> parts;
  if (d.has_text) {
    Part t;
    t.kind = Part::kMText;
    t.x = d.text_x, t.y = d.text_y, t.height = d.text_height, t.text = d.text;
    t.degrees = d.text_dir_x != 0 || d.text_dir_y != 0
                    ? std::atan2(d.text_dir_y, d.text_dir_x) * kDegrees
                    : 0;
    t.width = d.text_width > 0 && d.scale > 0 ? d.text_width * d.scale : 0;
    t.justification = d.attachment >= 1 && d.attachment <= 9 ? d.attachment : 1;
    t.colour = RawColour(d.text_colour);
    parts.push_back(std::move(t));
  } else if (d.has_block && !block.empty()) {
    Part b;
    b.kind = Part::kInsert;
    b.x = d.block_x, b.y = d.block_y, b.sx = d.block_sx, b.sy = d.block_sy;
    b.degrees = d.block_radians * kDegrees, b.text = block;
    b.colour = RawColour(d.block_colour);
    parts.push_back(std::move(b));
  }
  if (d.type == 0) return parts;  // its leaders are invisible
  const bool spline = d.type == 2, dogleg = d.dogleg && !spline;
  for (const dxf::MultileaderData::Leader& l : d.leaders) {
    double dx = l.dogleg_x, dy = l.dogleg_y;
    const double n = std::hypot(dx, dy);
    if (n > 0 && std::isfinite(n))
      dx = dx / n * l.dogleg_length, dy = dy / n * l.dogleg_length;
    else
      dx = l.dogleg_length, dy = 0;
    for (const dxf::MultileaderData::Line& line : l.lines) {
      Part p;
      p.kind = spline ? Part::kSpline : Part::kPolyline;
      p.points = line.points;
      if (l.has_last) {
        if (l.direction != 0 || dogleg) p.points.emplace_back(l.last_x, l.last_y);
        if (l.direction == 0) p.points.emplace_back(l.last_x + dx, l.last_y + dy);
      }
      if (p.points.size() < 2) continue;
      p.arrow = d.arrow > 0 ? d.arrow : 0;
      p.colour = RawColour(line.colour);  // a line's own colour, else its leaders'
      if (p.colour < 0) p.colour = RawColour(d.line_colour);
      parts.push_back(std::move(p));
    }
  }
  return parts;
}

}  // namespace dxfview
