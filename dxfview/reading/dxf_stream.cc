#include "reading/dxf_stream.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "reading/dxflib_defaults.h"
#include "utf8.h"

namespace dxfview {
namespace {

constexpr std::size_t kChunk = 64 * 1024;  // output handed to dxflib at a time
constexpr std::size_t kHead = 2048;        // kept of a line longer than the read buffer

// The kinds whose counts dxflib allocates from, the count codes and the item each counts;
// drop: codes dxflib would store before its array when they come before the first item.
struct Counted {
  const char* kind;
  int n;
  long count[3];
  long item[3];
  long drop[3];
};
constexpr Counted kCounted[] = {
    {"LWPOLYLINE", 1, {90}, {10}, {20, 30, 42}},
    {"SPLINE", 3, {72, 73, 74}, {40, 10, 11}, {-1, -1, -1}},  // knots, control, fit points
    {"LEADER", 1, {76}, {10}, {-1, -1, -1}},
};
constexpr int kLwpolyline = 0;  // in kCounted
// A count as written: its code (two digits), a line end, the number right-aligned in
// kCountWidth (dxflib's strtol skips the spaces), a line end. A fixed width leaves room for
// the counts before they are known.
constexpr std::size_t kCountWidth = 10;
constexpr std::size_t kCountBytes = 2 + 1 + kCountWidth + 1;

int CountedKind(const std::string& kind) {
  for (int k = 0; k < int(sizeof kCounted / sizeof kCounted[0]); ++k)
    if (kind == kCounted[k].kind) return k;
  return -1;
}

// Groups of an entity that dxflib does not read and the viewer does not use: its handle (5; dxflib
// keeps it in the attributes, unused), subclass markers (100), owner and reactor handles (330,
// 360) and the braces around them (102). In a drawing of R2000 or later they are a quarter of
// an entity's pairs, and each would cost dxflib as much as a coordinate. An ARCALIGNEDTEXT's
// 330 is its arc, which dxflib reads.
bool Unread(long c, const std::string& kind) {
  return (c == 5 || c == 100 || c == 102 || c == 360 || c == 330) &&
         !(c == 330 && kind == "ARCALIGNEDTEXT");
}

bool Blank(char c) {
  return c == ' ' || c == '\t';
}

// The group code a line holds (blanks around it allowed), or -1.
long ParseCode(const char* p, std::size_t n) {
  while (n > 0 && Blank(*p)) ++p, --n;
  while (n > 0 && Blank(p[n - 1])) --n;
  if (n == 0 || n > 9) return -1;
  long v = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (p[i] < '0' || p[i] > '9') return -1;
    v = v * 10 + (p[i] - '0');
  }
  return v <= DxfStream::kMaxCode ? v : -1;
}

// Codes whose values dxflib reads as numbers (reals and integers).
bool IsNumber(long c) {
  return (c >= 10 && c <= 99) || (c >= 110 && c <= 149) || (c >= 160 && c <= 179) ||
         (c >= 210 && c <= 239) || (c >= 270 && c <= 289) || (c >= 370 && c <= 389) ||
         (c >= 400 && c <= 409) || (c >= 420 && c <= 469) || (c >= 1010 && c <= 1071);
}

// Nothing but white space, as an istream skips it.
bool Empty(const char* p, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (p[i] != ' ' && (p[i] < '\t' || p[i] > '\r')) return false;
  return true;
}

bool Is(const char* p, std::size_t n, const char* word) {
  return n == std::strlen(word) && std::memcmp(p, word, n) == 0;
}

// The name a drawing's first 0 group carries (SECTION, or EOF for an empty one).
bool IsName(const char* p, std::size_t n) {
  while (n > 0 && Blank(*p)) ++p, --n;
  while (n > 0 && Blank(p[n - 1])) --n;
  if (n == 0 || n > 64) return false;
  for (std::size_t i = 0; i < n; ++i) {
    const char c = p[i];
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
          c == '$' || c == '-'))
      return false;
  }
  return true;
}

// A line as it may be shown in a message: its first bytes, others than ASCII as \xNN.
std::string Shown(const char* p, std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n && i < 24; ++i) {
    const auto c = static_cast<unsigned char>(p[i]);
    if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') {
      s += char(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      s += hex;
    }
  }
  return n > 24 ? s + "..." : s;
}

}  // namespace

DxfStream::DxfStream(int fd, std::size_t max_unit, std::size_t read_size)
    : fd_(fd), buf_(std::max<std::size_t>(read_size, 2 * kHead)), max_unit_(max_unit) {
  pos_ = end_ = buf_.data();
}

DxfStream::DxfStream(const char* data, std::size_t size, std::size_t max_unit)
    : input_done_(true), max_unit_(max_unit) {
  pos_ = data != nullptr ? data : "";
  end_ = pos_ + size;
}

// Moves the unsplit bytes to the front of the buffer and reads more after them.
void DxfStream::Refill() {
  if (input_done_) return;
  char* base = buf_.data();
  std::size_t kept = std::size_t(end_ - pos_);
  std::memmove(base, pos_, kept);
  pos_ = base;
  if (kept == buf_.size()) {  // no line end in a whole buffer: keep the line's head only
    kept = kHead;
    skipping_ = true;
  }
  char* to = base + kept;
  end_ = to;
  ssize_t got;
  do {
    got = ::read(fd_, to, buf_.size() - kept);
  } while (got < 0 && errno == EINTR);
  if (got <= 0) {
    if (got < 0) errno_ = errno;
    input_done_ = true;
    return;
  }
  end_ = to + got;
  if (skipping_) {
    const char* eol = FindEol(to);
    if (eol == nullptr) {  // still inside the long line: drop what was read
      end_ = to;
      return;
    }
    const std::size_t rest = std::size_t(end_ - eol);
    std::memmove(to, eol, rest);
    end_ = to + rest;
    skipping_ = false;
  }
}

// The end of the line that starts at from: LF, or in a CR file CR or a stray LF.
const char* DxfStream::FindEol(const char* from) const {
  if (eol_ == '\n')
    return static_cast<const char*>(std::memchr(from, '\n', std::size_t(end_ - from)));
  for (const char* p = from; p < end_; ++p)
    if (*p == '\r' || *p == '\n') return p;
  return nullptr;
}

// The next line without its line end; false at the end of the input. The line stays valid
// until the next call.
bool DxfStream::NextLine(Line* line) {
  for (;;) {
    if (pending_lf_) {  // the LF of a CR LF split between two reads
      if (pos_ == end_ && !input_done_) {
        Refill();
        continue;
      }
      if (pos_ < end_ && *pos_ == '\n') ++pos_;
      pending_lf_ = false;
    }
    const char* eol = FindEol(pos_);
    if (eol == nullptr && !input_done_) {
      Refill();
      continue;
    }
    if (eol == nullptr && pos_ == end_) return false;
    line->p = pos_;
    line->n = std::size_t((eol != nullptr ? eol : end_) - pos_);
    pos_ = eol != nullptr ? eol + 1 : end_;
    if (eol != nullptr && *eol == '\r') {
      if (pos_ < end_)
        pos_ += *pos_ == '\n';
      else
        pending_lf_ = true;
    }
    ++line_;
    return true;
  }
}

// The value as dxflib keeps it (up to a zero byte, without the CRs at its end, blanks kept),
// then at most kMaxValue bytes. What the stream decides from a value is decided on exactly the
// bytes dxflib gets.
void DxfStream::Clean(Line* v, bool count_cut) {
  if (const void* zero = std::memchr(v->p, 0, v->n))
    v->n = std::size_t(static_cast<const char*>(zero) - v->p);
  while (v->n > 0 && v->p[v->n - 1] == '\r') --v->n;
  if (v->n > kMaxValue) {
    v->n = Utf8Cut(v->p, v->n, kMaxValue);
    if (count_cut && values_cut_++ == 0) first_cut_line_ = line_;
  }
}

void DxfStream::Begin() {
  while (!input_done_ && end_ - pos_ < 64) Refill();
  if (end_ - pos_ >= 3 && std::memcmp(pos_, "\xef\xbb\xbf", 3) == 0) pos_ += 3;  // UTF-8 BOM
  const auto n = std::size_t(end_ - pos_);
  if (n >= 18 && std::memcmp(pos_, "AutoCAD Binary DXF", 18) == 0) return Stop(Outcome::kBinary, 1);
  // UTF-16 (with or without its mark) and binary files have a zero byte in their first line.
  const void* lf = std::memchr(pos_, '\n', n);
  const std::size_t first = lf != nullptr ? std::size_t(static_cast<const char*>(lf) - pos_) : n;
  if (std::memchr(pos_, 0, std::min<std::size_t>(first, 64)) != nullptr ||
      (n >= 2 &&
       (std::memcmp(pos_, "\xff\xfe", 2) == 0 || std::memcmp(pos_, "\xfe\xff", 2) == 0))) {
    zeros_ = true;
    return Stop(Outcome::kNotDxf, 1);
  }
  if (n == 0) return Stop(errno_ != 0 ? Outcome::kUnreadable : Outcome::kNotDxf, 0);
  // CR alone ends the lines when it ends the first (classic Mac OS files).
  for (const char* p = pos_; p < end_; ++p) {
    if (*p == '\n') break;
    if (*p == '\r') {
      if (p + 1 < end_ && p[1] != '\n') eol_ = '\r';
      break;
    }
  }
}

void DxfStream::Stop(Outcome why, long line) {
  if (counted_ >= 0) {  // the entity in hand is incomplete: not passed on
    out_n_ = unit_body_;
    unit_seen_.clear();
  }
  counted_ = -1;
  done_ = true;
  outcome_ = why;
  stop_line_ = line;
}

void DxfStream::Watch(Watcher pair, bool (*wants)(unsigned code)) {
  pair_ = std::move(pair);
  for (unsigned c = 0; c <= kMaxCode; ++c) wanted_[c] = wants != nullptr && wants(c);
}

// Room for n more bytes at the end of the output.
char* DxfStream::Grow(std::size_t n) {
  if (out_n_ + n > out_.size()) out_.resize(std::max(2 * out_.size(), out_n_ + n + kChunk));
  char* o = out_.data() + out_n_;
  out_n_ += n;
  return o;
}

// Runs for every pair: no snprintf, no string.
void DxfStream::Emit(long code, const char* value, std::size_t value_n) {
  char c[8];
  std::size_t cn = 0;
  if (code < 10) {
    c[cn++] = char('0' + code);
  } else if (code < 100) {
    c[cn++] = char('0' + code / 10), c[cn++] = char('0' + code % 10);
  } else {
    char digits[8];
    for (long rest = code; rest > 0; rest /= 10) digits[cn++] = char('0' + rest % 10);
    for (std::size_t i = 0; i < cn; ++i) c[i] = digits[cn - 1 - i];
  }
  c[cn++] = '\n';
  char* o = Grow(cn + value_n + 1);
  std::memcpy(o, c, cn);
  if (value_n > 0) std::memcpy(o + cn, value, value_n);
  o[cn + value_n] = '\n';
  if (wanted_[code]) See(erased_ + out_n_, code, value, value_n);
}

void DxfStream::See(std::size_t end, long code, const char* value, std::size_t n) {
  while (n > 0 && (value[n - 1] == '\r' || value[n - 1] == ' ')) --n;
  // The pairs of a counted entity wait for its counts, which go before them (its 0 group goes
  // before it is known to be one).
  if (counted_ >= 0) {
    unit_seen_.push_back(Seen{end, unsigned(code), std::string(value, n)});
  } else {
    seen_.push_back(Seen{end, unsigned(code), std::string(value, n)});
    if (code == 0) zero_ends_.push_back(end);
  }
}

void DxfStream::Sync() {
  const std::size_t read = erased_ + (gptr() != nullptr ? std::size_t(gptr() - eback()) : 0);
  while (!seen_.empty() && seen_.front().end <= read) {
    const Seen& s = seen_.front();
    if (filtered_ > 0) {
      --filtered_;
    } else {  // the filter goes past it as if it had kept it
      Keep(s);
      if (s.code == 0) zero_ends_.pop_front();
    }
    pair_(s.code, s.value);
    seen_.pop_front();
  }
}

// At a 0 group the watcher moves to the next entity, and at one after a VERTEX it acts on the
// VERTEX: a VERTEX is kept whole, and the 0 group after it.
bool DxfStream::Keep(const Seen& s) {
  if (s.code != 0) return vertex_;
  after_vertex_ = vertex_;
  vertex_ = s.value == "VERTEX";
  return vertex_ || after_vertex_;
}

// A Sync from now on hands on at least what dxflib has read by now, up to past the last 0
// group in it, Z: the watcher's state is then that of the pairs from the 0 group before Z on.
// The pairs before that one act on nothing but a VERTEX, and are dropped but for those.
void DxfStream::Forget(std::size_t read) {
  auto z = zero_ends_.rbegin();
  while (z != zero_ends_.rend() && *z > read) ++z;
  if (z == zero_ends_.rend() || ++z == zero_ends_.rend()) return;  // fewer than two 0 groups read
  const std::size_t until = *z;
  std::size_t w = filtered_, r = filtered_;
  for (; !(seen_[r].code == 0 && seen_[r].end == until); ++r) {
    if (Keep(seen_[r])) {
      if (w != r) seen_[w] = std::move(seen_[r]);
      ++w;
    }
  }
  seen_.erase(seen_.begin() + std::ptrdiff_t(w), seen_.begin() + std::ptrdiff_t(r));
  filtered_ = w;
  while (zero_ends_.front() != until) zero_ends_.pop_front();
}

// Writes the counts of the entity in hand into the room left for them.
void DxfStream::FlushUnit() {
  if (counted_ < 0) return;
  const Counted& k = kCounted[counted_];
  counted_ = -1;  // the counts are seen first, then the entity's pairs
  char* o = out_.data() + unit_body_;
  for (int i = 0; i < k.n; ++i, o += kCountBytes) {
    // The code's two digits, the count right-aligned in its room.
    o[0] = char('0' + k.count[i] / 10), o[1] = char('0' + k.count[i] % 10), o[2] = '\n';
    char* digit = o + 3 + kCountWidth;
    *digit = '\n';
    long v = std::min<long>(items_[i], INT_MAX);
    do *--digit = char('0' + v % 10);
    while ((v /= 10) > 0);
    while (digit > o + 3) *--digit = ' ';
    if (wanted_[k.count[i]])
      See(erased_ + std::size_t(o - out_.data()) + kCountBytes, k.count[i], o + 3, kCountWidth);
  }
  for (Seen& s : unit_seen_) seen_.push_back(std::move(s));
  unit_seen_.clear();
}

// Passes on one pair, or ends the stream.
void DxfStream::Pair() {
  Line code, value;
  auto ended = [this] {
    if (errno_ != 0) return started_ ? Outcome::kReadError : Outcome::kUnreadable;
    return started_ ? Outcome::kEndedEarly : Outcome::kNotDxf;
  };
  if (!NextLine(&code)) return Stop(ended(), line_);
  const long at = line_;
  const std::size_t raw = code.n;
  Clean(&code, false);
  const long c = ParseCode(code.p, code.n);
  if (c < 0) {
    bad_code_ = Shown(code.p, code.n);
    return Stop(started_ ? Outcome::kDamaged : Outcome::kNotDxf, at);
  }
  if (!NextLine(&value)) return Stop(ended(), at);
  const std::size_t bytes = raw + value.n + 2;
  Clean(&value, true);
  // dxflib reads a number from a blank value into a double it never set.
  if (IsNumber(c) && Empty(value.p, value.n)) value = Line{"0", 1};
  if (c == 999) return;  // comments, dxflib's version among them: not for dxflib
  if (!started_) {
    if (c != 0 || !IsName(value.p, value.n)) return Stop(Outcome::kNotDxf, at);
    started_ = true;
  }
  if (c == 0 || c == 9) {  // dxflib ends an entity or setting at either
    FlushUnit();
    unit_kind_.assign(value.p, value.n);
    unit_defaults_ = c == 0 && entities_ ? DefaultsOf(unit_kind_) : 0;
    unit_passed_ = 0;
    unit_line_ = at;
    unit_bytes_ = 0;
    if (c == 0 && Is(value.p, value.n, "EOF")) {
      Emit(c, value.p, value.n);
      done_ = true;
      outcome_ = Outcome::kWhole;
      stop_line_ = at;
      return;
    }
    if (c == 0) {
      want_section_name_ = Is(value.p, value.n, "SECTION");
      if (Is(value.p, value.n, "ENDSEC")) section_.clear(), entities_ = false;
    }
    const int kind = CountedKind(unit_kind_);
    unit_start_ = out_n_;
    Emit(c, value.p, value.n);
    if (kind >= 0) {  // room for the counts, filled in when the entity is complete
      counted_ = kind;
      unit_body_ = out_n_;
      Grow(std::size_t(kCounted[kind].n) * kCountBytes);
      items_[0] = items_[1] = items_[2] = 0;
    }
  } else {
    if (want_section_name_ && c == 2) {
      section_.assign(value.p, value.n);
      entities_ = section_ == "ENTITIES" || section_ == "BLOCKS";
    }
    want_section_name_ = false;
    bool pass = !(entities_ && Unread(c, unit_kind_));
    bool shown_only = false;
    // dxflib keeps the last of a code: a default goes only while no other has gone on.
    const unsigned passed = DefaultOf(unit_defaults_, c);
    if (passed != 0 && (unit_passed_ & passed) == 0 && IsDefault(passed, value.p, value.n))
      shown_only = true, pass = false;
    if (counted_ >= 0) {
      const Counted& k = kCounted[counted_];
      for (int i = 0; i < k.n; ++i) {
        if (c == k.count[i]) pass = false;  // the file's own count: replaced
        if (c == k.item[i]) ++items_[i];
      }
      if (items_[0] == 0 && (c == k.drop[0] || c == k.drop[1] || c == k.drop[2])) pass = false;
      if (c == 43 && counted_ == kLwpolyline) pass = false, shown_only = true;  // its width
    }
    if (pass) {
      Emit(c, value.p, value.n);
      unit_passed_ |= passed;
    } else if (shown_only && wanted_[c]) {
      See(erased_ + out_n_, c, value.p, value.n);
    }
  }
  unit_bytes_ += bytes;
  if (unit_bytes_ > max_unit_) Stop(Outcome::kTooLarge, at);
}

DxfStream::int_type DxfStream::underflow() {
  if (gptr() != nullptr && gptr() < egptr()) return traits_type::to_int_type(*gptr());
  // Never throws: an exception here would leave dxflib's stream failed but not at its end,
  // and dxflib reads a failed stream forever.
  try {
    if (!begun_) {
      begun_ = true;
      Begin();
    }
    // What dxflib has read goes; an entity whose counts are still open stays.
    if (handed_ > 0) Forget(erased_ + handed_);
    if (handed_ > 0) {  // out_ may have no storage yet
      std::memmove(out_.data(), out_.data() + handed_, out_n_ - handed_);
      out_n_ -= handed_;
    }
    erased_ += handed_;
    unit_start_ -= std::min(unit_start_, handed_);
    unit_body_ -= std::min(unit_body_, handed_);
    handed_ = 0;
    while (!done_ && Ready() < kChunk) Pair();
  } catch (...) {
    errno_ = ENOMEM;
    Stop(Outcome::kReadError, line_);
  }
  handed_ = Ready();
  if (handed_ == 0) {
    setg(nullptr, nullptr, nullptr);
    return traits_type::eof();
  }
  setg(out_.data(), out_.data(), out_.data() + handed_);
  return traits_type::to_int_type(out_.front());
}

std::string DxfStream::Problem() const {
  const std::string where =
      (section_.empty() ? std::string()
                        : " in the " + Shown(section_.data(), section_.size()) + " section,") +
      " in the " + Shown(unit_kind_.data(), unit_kind_.size()) + " that begins at line " +
      std::to_string(unit_line_);
  const std::string kept = "; what comes before it is drawn";
  switch (outcome_) {
    case Outcome::kWhole:
      return std::string();
    case Outcome::kUnreadable:
      return errno_ != 0 ? std::string("cannot read it: ") + std::strerror(errno_) : std::string();
    case Outcome::kEndedEarly:
      return "the drawing ends early, at line " + std::to_string(stop_line_) + " (no 0 EOF)," +
             where + kept;
    case Outcome::kDamaged:
      return "line " + std::to_string(stop_line_) + " is not a group code (\"" + bad_code_ +
             "\"): the drawing is damaged there," + where + kept;
    case Outcome::kTooLarge:
      return "the " + Shown(unit_kind_.data(), unit_kind_.size()) + " that begins at line " +
             std::to_string(unit_line_) + " is larger than " + std::to_string(max_unit_ >> 20) +
             " MiB: dxfview reads no further" + kept;
    case Outcome::kReadError:
      return "cannot read on after line " + std::to_string(line_) + ": " + std::strerror(errno_) +
             kept;
    case Outcome::kNotDxf:
      if (zeros_)
        return "not an ASCII DXF drawing: it holds zero bytes (UTF-16 text or a binary file)";
      if (stop_line_ == 0) return "an empty file, not a DXF drawing";
      if (!bad_code_.empty())
        return "not a DXF drawing: line " + std::to_string(stop_line_) +
               " is not a group code (\"" + bad_code_ + "\")";
      return "not a DXF drawing: it does not begin with a 0 group and a name (such as SECTION)";
    case Outcome::kBinary:
      return "a binary DXF drawing: dxfview reads ASCII DXF drawings only (a CAD program can "
             "save the drawing as ASCII DXF)";
  }
  return std::string();
}

}  // namespace dxfview
