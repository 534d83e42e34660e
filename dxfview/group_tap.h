// dxflib shows a reader every group pair it reads when it reads a file by name, and none when it
// reads a stream. GroupTap stands between the stream and dxflib and shows the pairs itself, each
// once dxflib has read past it: Sync, called at the top of the reader's callbacks, hands on the
// pairs read by then, so the reader sees them as it would reading a file.
#ifndef DXFVIEW_GROUP_TAP_H_
#define DXFVIEW_GROUP_TAP_H_

#include <deque>
#include <functional>
#include <streambuf>
#include <string>
#include <vector>

namespace dxfview {

class GroupTap : public std::streambuf {
 public:
  using Pair = std::function<void(unsigned code, const std::string& value)>;
  // Reads source (whose lines are "code", "value" in turn) for dxflib.
  // Only the pairs whose code wants accepts are shown.
  GroupTap(std::streambuf& source, Pair pair, bool (*wants)(unsigned code))
      : source_(source), pair_(std::move(pair)), wants_(wants) {}

  // Hands on every pair dxflib has read to its end.
  void Sync();

 protected:
  int_type underflow() override;

 private:
  struct Seen {
    long long end;  // the offset just past its value line
    unsigned code;
    std::string value;
  };
  void Split(const char* p, std::size_t n);

  std::streambuf& source_;
  Pair pair_;
  bool (*wants_)(unsigned code);
  std::vector<char> buf_ = std::vector<char>(64 * 1024);
  long long base_ = 0;  // the offset of buf_[0]
  std::string line_;    // the line being split, across refills
  bool value_line_ = false;
  unsigned code_ = 0;
  std::deque<Seen> seen_;  // pairs split, not yet read to their end by dxflib
};

}  // namespace dxfview

#endif  // DXFVIEW_GROUP_TAP_H_
