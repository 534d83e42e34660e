// The groups of an object whose meaning lies in their order (an MLINE's vertices and their
// elements' parameters, a MESH's vertices and face list, a WIPEOUT's boundary, a proxy's
// graphics stream), kept as they came, for readers of their own. Bounded: pairs past kMaxPairs
// and binary data past kMaxBinary are dropped and said so (cut).
#ifndef DXFVIEW_READING_DXF_RAW_H_
#define DXFVIEW_READING_DXF_RAW_H_

#include <cstddef>
#include <string>
#include <vector>

#include "reading/dxf/tokenizer.h"

namespace dxfview {
namespace dxf {

class RawGroups {
 public:
  static constexpr std::size_t kMaxPairs = std::size_t(1) << 20;
  static constexpr std::size_t kMaxBinary = std::size_t(16) << 20;

  struct Item {
    int code;
    double real;
  };

  void Clear() {
    items_.clear(), binary_.clear();
    for (std::string& t : texts_) t.clear();
    cut_ = false;
  }
  // binary_file: a binary DXF's 310 groups are their bytes, an ASCII one's their hex digits.
  void Take(const Pair& p, bool binary_file) {
    if (p.code == 310) return Chunk(p.text, binary_file);
    if (p.code >= 1000) return;  // extended data is not the object's own
    const int slot = TextSlot(p.code);
    if (slot >= 0 && texts_[slot].empty()) texts_[slot].assign(p.text.data(), p.text.size());
    if (items_.size() >= kMaxPairs) {
      cut_ = true;
      return;
    }
    items_.push_back(Item{p.code, p.bad ? 0.0 : p.real});
  }

  const std::vector<Item>& items() const { return items_; }
  // The 310 chunks as one string of bytes.
  const std::string& binary() const { return binary_; }
  bool cut() const { return cut_; }
  // The first name (2), handle (5) or reference (340), or empty.
  const std::string& Text(int code) const {
    static const std::string kNone;
    const int slot = TextSlot(code);
    return slot >= 0 ? texts_[slot] : kNone;
  }

 private:
  static int TextSlot(int code) { return code == 2 ? 0 : code == 5 ? 1 : code == 340 ? 2 : -1; }
  void Chunk(std::string_view text, bool binary_file) {
    if (binary_.size() + text.size() > kMaxBinary) {
      cut_ = true;
      return;
    }
    if (binary_file) {
      binary_.append(text.data(), text.size());
      return;
    }
    auto digit = [](char c) {
      return c >= '0' && c <= '9'   ? c - '0'
             : c >= 'a' && c <= 'f' ? c - 'a' + 10
             : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                    : -1;
    };
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
      const int hi = digit(text[i]), lo = digit(text[i + 1]);
      if (hi < 0 || lo < 0) break;  // blanks at the end, or damage: the chunk ends there
      binary_.push_back(char(hi * 16 + lo));
    }
  }

  std::vector<Item> items_;
  std::string binary_;
  std::string texts_[3];
  bool cut_ = false;
};

}  // namespace dxf
}  // namespace dxfview

#endif  // DXFVIEW_READING_DXF_RAW_H_
