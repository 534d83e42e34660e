// The groups of one object (an entity, a table entry, a header setting) as they came, by code:
// whether a code came, its first value and its last (DXF writes each once; where a file repeats
// one, the entity's defaults take the last, as dxflib did, and some callers want the first),
// and whether it changed. Reset in the time of the codes it saw, not of all codes.
#ifndef DXFVIEW_READING_DXF_GROUPS_H_
#define DXFVIEW_READING_DXF_GROUPS_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "reading/dxf/tokenizer.h"

namespace dxfview {
namespace dxf {

class Groups {
 public:
  Groups() { slot_.assign(Tokenizer::kMaxCode + 1, kNone); }

  bool track_least = false;  // for a header setting

  void Clear() {
    for (const Entry& e : entries_) slot_[std::size_t(e.code)] = kNone;
    entries_.clear();
    for (std::string& s : text_) s.clear();
    least_ = -1;
    least_text_.clear();
  }
  void Take(const Pair& p) {
    const std::size_t c = std::size_t(p.code);
    if ((c < 10 && c != 5) || track_least) TakeText(p);  // a handle's text: read by no one
    std::uint16_t& s = slot_[c];
    if (s == kNone) {
      s = std::uint16_t(entries_.size());
      entries_.push_back(Entry{p.code, p.real, p.real, p.integer, false});
      return;
    }
    Entry& e = entries_[s];
    if (p.real != e.first) e.varied = true;
    e.last = p.real, e.last_int = p.integer;
  }

  bool has(int code) const { return Slot(code) != kNone; }
  // The first value of a code, or otherwise.
  double value(int code, double otherwise = 0) const {
    const std::uint16_t s = Slot(code);
    return s != kNone ? entries_[s].first : otherwise;
  }
  // The first value of a 16-bit integer group: 0 unless in range, so that a crafted value
  // converts without overflow.
  int integer(int code) const {
    const double v = value(code);
    return v >= -32768 && v <= 65535 ? int(v) : 0;
  }
  // The code came again with another value (an LWPOLYLINE's widths, vertex by vertex).
  bool varies(int code) const {
    const std::uint16_t s = Slot(code);
    return s != kNone && entries_[s].varied;
  }
  // The last value of a code, or def.
  double Real(int code, double def) const {
    const std::uint16_t s = Slot(code);
    return s != kNone ? entries_[s].last : def;
  }
  // The last value of an integer group as an int (wrapping as C's conversions do), or def.
  int Int(int code, int def) const {
    const std::uint16_t s = Slot(code);
    return s != kNone ? int(std::uint32_t(std::uint64_t(entries_[s].last_int))) : def;
  }
  // The last string of codes 0 to 9, or def.
  std::string String(int code, const char* def) const {
    return has(code) ? text_[std::size_t(code)] : std::string(def);
  }
  const std::string& StringRef(int code) const { return text_[std::size_t(code)]; }
  // The least code that came, and its (last) value as text: what types a header setting.
  int least() const { return least_; }
  const std::string& least_text() const { return least_text_; }

 private:
  static constexpr std::uint16_t kNone = 0xffff;
  struct Entry {
    int code;
    double first, last;
    std::int64_t last_int;
    bool varied;
  };
  std::uint16_t Slot(int code) const {
    return code >= 0 && code <= Tokenizer::kMaxCode ? slot_[std::size_t(code)] : kNone;
  }
  // Out of line: Take, which every pair goes through, stays small enough to be inlined.
  [[gnu::noinline]] void TakeText(const Pair& p) {
    const std::size_t c = std::size_t(p.code);
    if (c < 10 && c != 5) text_[c].assign(p.text.data(), p.text.size());
    if (track_least && (least_ < 0 || p.code <= least_)) {  // a setting is typed by it
      least_ = p.code;
      least_text_ = Text(p);
    }
  }
  static std::string Text(const Pair& p) {
    if (!p.text.empty() || p.type == Type::kString || p.type == Type::kBinary)
      return std::string(p.text);
    return p.type == Type::kInt ? std::to_string(p.integer) : std::to_string(p.real);
  }
  std::vector<std::uint16_t> slot_;
  std::vector<Entry> entries_;
  std::string text_[10];
  int least_ = -1;
  std::string least_text_;
};

}  // namespace dxf
}  // namespace dxfview

#endif  // DXFVIEW_READING_DXF_GROUPS_H_
