// The few group codes of each entity that dxfview takes from the file itself, where what dxflib
// hands over loses them (MTEXT's direction, 3DFACE's invisible edges, a mesh's faces, a
// polyline's width).
#ifndef DXFVIEW_GROUPS_H_
#define DXFVIEW_GROUPS_H_

#include <charconv>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace dxfview {

// A number as strtod reads it, through std::from_chars where that gives the same (a decimal
// number after blanks and a sign): strtod's locale and arbitrary precision cost as much as the
// rest of taking a group.
inline double ToDouble(const std::string& text) {
  const char* p = text.c_str();
  const char* end = p + text.size();
  while (p < end && (*p == ' ' || (*p >= '\t' && *p <= '\r'))) ++p;
  if (p + 1 < end && *p == '+' && *(p + 1) != '-') ++p;
  double v;
  const auto r = std::from_chars(p, end, v);
  if (r.ec == std::errc() && (r.ptr == end || (*r.ptr != 'x' && *r.ptr != 'X'))) return v;
  return std::strtod(text.c_str(), nullptr);  // hexadecimal, out of range, or nothing
}

// The groups of one entity, by code, for the codes kept.
class Groups {
 public:
  static constexpr unsigned kKept[] = {11, 21, 40, 41, 43, 50, 67, 70, 71, 72, 73, 74};
  static bool Kept(unsigned code) { return Index(code) >= 0; }
  bool has(unsigned code) const { return (present_ & Bit(code)) != 0; }
  // The code came again with another value (an LWPOLYLINE's widths, vertex by vertex).
  bool varies(unsigned code) const { return (varied_ & Bit(code)) != 0; }
  double value(unsigned code, double otherwise = 0) const {
    const int i = Index(code);
    return i >= 0 && has(code) ? values_[i] : otherwise;
  }
  // An integer group (flags, indices): 0 unless a 16-bit integer, as DXF writes them, so that a
  // crafted value converts without overflow.
  int integer(unsigned code) const {
    const double v = value(code);
    return v >= -32768 && v <= 65535 ? int(v) : 0;
  }
  void Set(unsigned code, const std::string& text) {
    const int i = Index(code);
    if (i < 0) return;
    const double v = ToDouble(text);
    if (has(code)) {  // the first of a code is the entity's own
      if (v != values_[i]) varied_ |= Bit(code);
      return;
    }
    values_[i] = v;
    present_ |= Bit(code);
  }

 private:
  static int Index(unsigned code) {
    for (int i = 0; i < int(sizeof kKept / sizeof kKept[0]); ++i)
      if (kKept[i] == code) return i;
    return -1;
  }
  static unsigned Bit(unsigned code) {
    const int i = Index(code);
    return i < 0 ? 0 : 1u << i;
  }
  double values_[sizeof kKept / sizeof kKept[0]] = {};
  unsigned present_ = 0, varied_ = 0;
};

// dxflib shows each group before it acts on it, and acts on an entity when the group 0 of the
// next one arrives: by then the entity's groups are the last ones, and the next one's are
// being gathered.
struct EntityGroups {
  static constexpr std::size_t kMaxWidths = 1 << 20;  // vertices whose widths are kept
  // The codes Take looks at: the others need not be shown to it.
  static bool Wants(unsigned code) {
    return code == 0 || code == 2 || code == 10 || code == 1040 || code == 1070 ||
           Groups::Kept(code);
  }
  Groups last, current;
  bool last_vertex = false, current_vertex = false;  // a VERTEX
  // An LWPOLYLINE's widths, start and end, vertex by vertex (group 10 starts a vertex).
  bool last_lw = false, current_lw = false;
  std::vector<std::pair<double, double>> last_widths, current_widths;
  std::string last_name, current_name;  // group 2: the block a DIMENSION draws
  // A dimension style's arrow size (DIMASZ) overridden in the entity's extended data (the pair
  // 1070 41, then 1040 and the size); 0: not.
  double last_arrow = 0, current_arrow = 0;
  bool arrow_next = false;
  void Take(unsigned code, const std::string& value) {
    if (code == 2 && current_name.empty()) current_name = value;
    if (code == 1040 && arrow_next) current_arrow = ToDouble(value);
    arrow_next = code == 1070 && std::atoi(value.c_str()) == 41;
    if (current_lw && code == 10 && current_widths.size() < kMaxWidths)
      current_widths.emplace_back(0, 0);
    if (current_lw && (code == 40 || code == 41) && !current_widths.empty())
      (code == 40 ? current_widths.back().first : current_widths.back().second) = ToDouble(value);
    if (code == 0) {
      last = current, last_vertex = current_vertex;
      last_name.swap(current_name);
      current_name.clear();
      current = Groups(), current_vertex = value == "VERTEX";
      last_widths.swap(current_widths);
      current_widths.clear();
      last_lw = current_lw, current_lw = value == "LWPOLYLINE";
      last_arrow = current_arrow, current_arrow = 0;
    } else {
      current.Set(code, value);
    }
  }
};

}  // namespace dxfview

#endif  // DXFVIEW_GROUPS_H_
