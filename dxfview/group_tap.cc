/*
 * Feeds the reader through one buffer and splits each refill into lines on the way; a wanted pair
 * waits in seen_ with its end offset until Sync finds the read position there or beyond.
 */
#include "group_tap.h"

#include <cstdlib>
#include <cstring>

namespace dxfview {

GroupTap::int_type GroupTap::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  // Adds nothing on the first call or after end of input, when the get area is empty.
  base_ += egptr() - eback();
  const std::streamsize n = source_.sgetn(buf_.data(), std::streamsize(buf_.size()));
  if (n <= 0) {
    setg(buf_.data(), buf_.data(), buf_.data());
    return traits_type::eof();
  }
  setg(buf_.data(), buf_.data(), buf_.data() + n);
  Split(buf_.data(), std::size_t(n));
  return traits_type::to_int_type(buf_[0]);
}

void GroupTap::Split(const char* p, std::size_t n) {
  const char* end = p + n;
  while (p < end) {
    const char* eol = static_cast<const char*>(std::memchr(p, '\n', std::size_t(end - p)));
    if (eol == nullptr) {
      line_.append(p, end);
      return;
    }
    line_.append(p, eol);
    // With base_ 65536 and the newline at buf_[9], the pair ends at 65546.
    const long long at = base_ + (eol + 1 - buf_.data());
    if (!value_line_) {
      code_ = unsigned(std::strtoul(line_.c_str(), nullptr, 10));
    } else if (wants_(code_)) {
      while (!line_.empty() && (line_.back() == '\r' || line_.back() == ' ')) line_.pop_back();
      seen_.push_back({at, code_, line_});
    }
    value_line_ = !value_line_;
    line_.clear();
    p = eol + 1;
  }
}

void GroupTap::Sync() {
  const long long read = base_ + (gptr() - eback());
  while (!seen_.empty() && seen_.front().end <= read) {
    const Seen s = std::move(seen_.front());
    // Popped before pair_ runs, so a nested Sync cannot hand it on twice.
    seen_.pop_front();
    pair_(s.code, s.value);
  }
}

}  // namespace dxfview
