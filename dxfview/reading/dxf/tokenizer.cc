#include "reading/dxf/tokenizer.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "utf8.h"

namespace dxfview {
namespace dxf {
namespace {

constexpr std::size_t kHead = 2048;  // kept of a line longer than the read buffer
constexpr char kSentinel[] = "AutoCAD Binary DXF\r\n\x1a";  // and its zero: 22 bytes
constexpr std::size_t kSentinelSize = 22;

bool Blank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && Blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && Blank(s.back())) s.remove_suffix(1);
  return s;
}

// The group code a line holds (blanks around it allowed), or -1.
long ParseCode(const char* p, std::size_t n) {
  // Most are right-aligned in three columns, as CAD programs write them.
  if (n == 3 && p[2] >= '0' && p[2] <= '9') {
    const char a = p[0], b = p[1];
    if (a == ' ' && b == ' ') return p[2] - '0';
    if (a == ' ' && b >= '0' && b <= '9') return (b - '0') * 10 + (p[2] - '0');
    if (a >= '0' && a <= '9' && b >= '0' && b <= '9')
      return (a - '0') * 100 + (b - '0') * 10 + (p[2] - '0');
  }
  while (n > 0 && (*p == ' ' || *p == '\t')) ++p, --n;
  while (n > 0 && (p[n - 1] == ' ' || p[n - 1] == '\t')) --n;
  if (n == 0 || n > 9) return -1;
  long v = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (p[i] < '0' || p[i] > '9') return -1;
    v = v * 10 + (p[i] - '0');
  }
  return v <= Tokenizer::kMaxCode ? v : -1;
}

// The name a drawing's first 0 group carries (SECTION, or EOF for an empty one).
bool IsName(std::string_view s) {
  s = Trim(s);
  if (s.empty() || s.size() > 64) return false;
  for (char c : s)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
          c == '$' || c == '-'))
      return false;
  return true;
}

template <typename T>
T Load(const char* p) {
  T v;
  std::memcpy(&v, p, sizeof v);  // DXF's are little-endian, as the machines dxfview runs on
  return v;
}

}  // namespace

namespace {

Type TypeByRange(int c) {
  if ((c >= 10 && c <= 59) || (c >= 110 && c <= 149) || (c >= 210 && c <= 239) ||
      (c >= 460 && c <= 469) || (c >= 1010 && c <= 1059))
    return Type::kReal;
  if ((c >= 60 && c <= 79) || (c >= 90 && c <= 99) || (c >= 160 && c <= 179) ||
      (c >= 270 && c <= 299) || (c >= 370 && c <= 389) || (c >= 400 && c <= 409) ||
      (c >= 420 && c <= 429) || (c >= 440 && c <= 459) || (c >= 1060 && c <= 1071))
    return Type::kInt;
  if ((c >= 310 && c <= 319) || c == 1004) return Type::kBinary;
  return Type::kString;
}

// Every pair asks: a table.
struct TypeTable {
  Type type[Tokenizer::kMaxCode + 1];
  TypeTable() {
    for (int c = 0; c <= Tokenizer::kMaxCode; ++c) type[c] = TypeByRange(c);
  }
};
const TypeTable kTypes;

}  // namespace

Type TypeOf(int c) {
  return c >= 0 && c <= Tokenizer::kMaxCode ? kTypes.type[c] : Type::kString;
}

namespace {

constexpr double kTens[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                            1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// A plain decimal of at most 15 digits ([-]digits[.digits]) as from_chars reads it, faster: its
// digits are an integer a double holds exactly, and so is the power of ten that divides it, so
// the one division rounds as the decimal would (Clinger's fast path). False for anything else.
bool PlainDecimal(std::string_view s, double* v) {
  const char* p = s.data();
  const char* const end = p + s.size();
  const bool negative = p < end && *p == '-';
  p += negative;
  std::uint64_t m = 0;
  int digits = 0, fraction = -1;
  for (; p < end; ++p) {
    const char c = *p;
    if (c >= '0' && c <= '9') {
      m = m * 10 + std::uint64_t(c - '0');
      if (++digits > 15) return false;
      if (fraction >= 0) ++fraction;
    } else if (c == '.' && fraction < 0) {
      fraction = 0;
    } else {
      return false;
    }
  }
  if (digits == 0) return false;
  const double d = double(m) / kTens[fraction > 0 ? fraction : 0];
  *v = negative ? -d : d;
  return true;
}

}  // namespace

std::string Shown(std::string_view v) {
  std::string s;
  for (std::size_t i = 0; i < v.size() && i < 24; ++i) {
    const auto c = static_cast<unsigned char>(v[i]);
    if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') {
      s += char(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      s += hex;
    }
  }
  return v.size() > 24 ? s + "..." : s;
}

bool ParseReal(std::string_view text, double* v) {
  std::string_view s = Trim(text);
  if (PlainDecimal(s, v)) return true;
  if (!s.empty() && s.front() == '+') {
    s.remove_prefix(1);
    if (!s.empty() && s.front() == '-') return false;
  }
  if (s.empty() || s.front() == '+') return false;
  // Letters are no number here, though from_chars reads inf and nan.
  const char last = s.back();
  if (!((last >= '0' && last <= '9') || last == '.' || last == ',')) return false;
  char buf[64];
  if (s.find(',') != std::string_view::npos) {  // a decimal comma
    if (s.size() >= sizeof buf) return false;
    std::memcpy(buf, s.data(), s.size());
    std::replace(buf, buf + s.size(), ',', '.');
    s = std::string_view(buf, s.size());
  }
  const auto r = std::from_chars(s.data(), s.data() + s.size(), *v);
  if (r.ptr != s.data() + s.size()) return false;
  if (r.ec == std::errc::result_out_of_range) {  // beyond a double, or below its least
    if (s.size() >= sizeof buf) return false;
    std::memmove(buf, s.data(), s.size());
    buf[s.size()] = '\0';
    *v = std::strtod(buf, nullptr);
    return true;
  }
  return r.ec == std::errc();
}

bool ParseInt(std::string_view text, std::int64_t* v) {
  std::string_view s = Trim(text);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty() || s.front() == '+') return false;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), *v);
  if (r.ec == std::errc() && r.ptr == s.data() + s.size()) return true;
  double d;
  if (!ParseReal(s, &d) || !std::isfinite(d)) return false;
  constexpr double kLimit = 9.2e18;
  *v = std::int64_t(std::fmax(-kLimit, std::fmin(kLimit, std::trunc(d))));
  return true;
}

Tokenizer::Tokenizer(int fd, std::size_t read_size)
    : fd_(fd), buf_(std::max<std::size_t>(read_size, 2 * kHead)) {
  pos_ = end_ = base_ = buf_.data();
}

Tokenizer::Tokenizer(const char* data, std::size_t size) : input_done_(true) {
  pos_ = base_ = data != nullptr ? data : "";
  end_ = pos_ + size;
}

// Moves the bytes not yet taken to the front of the buffer and reads more after them.
void Tokenizer::Refill() {
  if (input_done_) return;
  char* base = buf_.data();
  std::size_t kept = std::size_t(end_ - pos_);
  std::memmove(base, pos_, kept);
  offset_ += long(pos_ - base_);
  pos_ = base_ = base;
  if (kept == buf_.size()) {  // no line end in a whole buffer: keep the line's head only
    if (binary_) {
      input_done_ = true;  // a string as long as the buffer: damage, said by the caller
      return;
    }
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

bool Tokenizer::Ensure(std::size_t n) {
  while (std::size_t(end_ - pos_) < n && !input_done_) Refill();
  return std::size_t(end_ - pos_) >= n;
}

// The end of the line that starts at from: LF, or in a CR file CR or a stray LF.
const char* Tokenizer::FindEol(const char* from) const {
  if (eol_ == '\n')
    return static_cast<const char*>(std::memchr(from, '\n', std::size_t(end_ - from)));
  for (const char* p = from; p < end_; ++p)
    if (*p == '\r' || *p == '\n') return p;
  return nullptr;
}

bool Tokenizer::NextLine(Line* line) {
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

void Tokenizer::Begin() {
  begun_ = true;
  while (!input_done_ && std::size_t(end_ - pos_) < 1024) Refill();
  if (end_ - pos_ >= 3 && std::memcmp(pos_, "\xef\xbb\xbf", 3) == 0) pos_ += 3;  // UTF-8 BOM
  const auto n = std::size_t(end_ - pos_);
  if (n >= kSentinelSize && std::memcmp(pos_, kSentinel, kSentinelSize) == 0) {
    binary_ = true;
    pos_ += kSentinelSize;
    // Codes are two bytes from R13 on: $ACADVER's value follows its name and a code of one
    // byte (R12) or two.
    const std::string_view head(pos_, std::min<std::size_t>(n - kSentinelSize, 1024));
    const std::size_t at = head.find("$ACADVER");
    r12_ = true;  // without $ACADVER: R12, as ezdxf takes it
    if (at != std::string_view::npos && at + 18 <= head.size()) {
      const std::size_t v = at + 10 + (head[at + 10] != 'A' ? 1 : 0);
      r12_ = head.compare(v, 6, "AC1009") <= 0;
    }
    return;
  }
  if (n >= 18 && std::memcmp(pos_, kSentinel, 18) == 0) {  // its sentinel damaged
    outcome_ = Outcome::kNotDxf, done_ = true, stop_line_ = 1;
    bad_code_ = Shown(std::string_view(pos_, 18));
    return;
  }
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

void Tokenizer::Stop(Outcome why, long line) {
  done_ = true;
  outcome_ = why;
  stop_line_ = line;
}

// The number a number group's text holds; marked bad when it holds none.
void Tokenizer::Typed(Pair* pair) {
  pair->type = TypeOf(pair->code);
  pair->bad = false;
  if (pair->type == Type::kReal) {
    pair->bad = !ParseReal(pair->text, &pair->real);
    if (pair->bad) pair->real = 0;
    pair->integer =
        std::isfinite(pair->real) && std::fabs(pair->real) < 9e18 ? std::int64_t(pair->real) : 0;
  } else if (pair->type == Type::kInt) {
    pair->bad = !ParseInt(pair->text, &pair->integer);
    if (pair->bad) pair->integer = 0;
    pair->real = double(pair->integer);
  }
}

// The pair most lines of a drawing make, taken in one pass over its bytes: a group code of
// digits (spaces before them) and a value, each line ending in LF, both in hand; a number as
// PlainDecimal reads it (or an integer of up to 18 digits), a string without a zero byte no
// longer than kMaxValue, no comment. False, having taken nothing, for anything else: the
// general path reads it.
bool Tokenizer::NextPlain(Pair* pair) {
  if (eol_ != '\n' || pending_lf_ || end_ - pos_ < 64) return false;
  const char* p = pos_;
  int c = 0;
  if (p[3] == '\n' && p[2] >= '0' && p[2] <= '9' && (p[0] == ' ' || p[1] != ' ')) {
    // right-aligned in three columns, as CAD programs write them
    const int a = p[0] == ' ' ? 0 : p[0] - '0', b = p[1] == ' ' ? 0 : p[1] - '0';
    if (a < 0 || a > 9 || b < 0 || b > 9) return false;
    c = a * 100 + b * 10 + (p[2] - '0');
    p += 3;
  } else {
    for (int blanks = 0; *p == ' '; ++p)
      if (++blanks > 4) return false;
    int digits = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
      c = c * 10 + (*p - '0');
      if (++digits > 4) return false;
    }
    if (digits == 0 || *p != '\n' || c > kMaxCode) return false;
  }
  if (c == 999) return false;
  const char* const value = ++p;
  const Type type = kTypes.type[c];
  if (type == Type::kReal || type == Type::kInt) {
    const bool negative = *p == '-';
    p += negative;
    // No more than 19 digits are looked at: within the bytes in hand, and no overflow of m.
    const char* const stop = p + 19;
    std::uint64_t m = 0;
    const char* const whole = p;
    for (; p < stop && unsigned(*p - '0') <= 9; ++p) m = m * 10 + std::uint64_t(*p - '0');
    long digits = p - whole, fraction = 0;
    if (*p == '.' && type == Type::kReal) {
      const char* const after = ++p;
      for (; p < stop && unsigned(*p - '0') <= 9; ++p) m = m * 10 + std::uint64_t(*p - '0');
      fraction = p - after;
      digits += fraction;
    }
    if (digits == 0 || digits > (type == Type::kReal ? 15 : 18) || *p != '\n') return false;
    if (type == Type::kReal) {
      const double r = double(m) / kTens[fraction];
      pair->real = negative ? -r : r;
      pair->integer = std::int64_t(pair->real);  // below 1e15: no overflow
    } else {
      pair->integer = negative ? -std::int64_t(m) : std::int64_t(m);
      pair->real = double(pair->integer);
    }
  } else {
    const auto* eol = static_cast<const char*>(
        std::memchr(p, '\n', std::min(std::size_t(end_ - p), kMaxValue + 1)));
    if (eol == nullptr || (eol > p && eol[-1] == '\r') || std::memchr(p, 0, std::size_t(eol - p)))
      return false;
    p = eol;
  }
  pair->code = c;
  pair->type = type;
  pair->bad = false;
  pair->line = line_ + 1;
  pair->text = std::string_view(value, std::size_t(p - value));
  line_ += 2;
  pos_ = p + 1;
  return true;
}

bool Tokenizer::NextAscii(Pair* pair) {
  Line code, value;
  auto ended = [this] {
    if (errno_ != 0) return started_ ? Outcome::kReadError : Outcome::kUnreadable;
    return started_ ? Outcome::kEndedEarly : Outcome::kNotDxf;
  };
  for (;;) {
    if (!NextLine(&code)) return Stop(ended(), line_), false;
    const long at = line_;
    // A zero byte ends a code line; CRs at its end are no part of it.
    while (code.n > 0 && code.p[code.n - 1] == '\r') --code.n;
    long c = ParseCode(code.p, code.n);
    if (c < 0) {  // what follows a zero byte is no part of it
      if (const void* zero = std::memchr(code.p, 0, code.n))
        code.n = std::size_t(static_cast<const char*>(zero) - code.p);
      while (code.n > 0 && code.p[code.n - 1] == '\r') --code.n;
      c = ParseCode(code.p, code.n);
    }
    if (c < 0) {
      bad_code_ = Shown(std::string_view(code.p, code.n));
      return Stop(started_ ? Outcome::kDamaged : Outcome::kNotDxf, at), false;
    }
    if (!NextLine(&value)) return Stop(ended(), at), false;
    while (value.n > 0 && value.p[value.n - 1] == '\r') --value.n;
    if (value.n > kMaxValue) {
      value.n = Utf8Cut(value.p, value.n, kMaxValue);
      if (values_cut_++ == 0) first_cut_line_ = line_;
    }
    pair->code = int(c);
    pair->line = at;
    pair->text = std::string_view(value.p, value.n);
    if (c == 999) continue;  // a comment
    Typed(pair);
    if (pair->type == Type::kString || pair->type == Type::kBinary) {
      // Strings end at a zero byte, as C strings do.
      const std::size_t zero = pair->text.find('\0');
      if (zero != std::string_view::npos) pair->text = pair->text.substr(0, zero);
    }
    return true;
  }
}

bool Tokenizer::NextBinary(Pair* pair) {
  if (!NextBinaryPair(pair)) {
    // Bytes after the sentinel that are no pairs: not a drawing at all.
    if (!started_ && outcome_ != Outcome::kUnreadable) outcome_ = Outcome::kNotDxf;
    return false;
  }
  return true;
}

bool Tokenizer::NextBinaryPair(Pair* pair) {
  for (;;) {
    const long at = consumed();
    if (!Ensure(r12_ ? 1 : 2)) {
      return Stop(errno_ != 0 ? Outcome::kReadError : Outcome::kEndedEarly, at), false;
    }
    const auto* u = reinterpret_cast<const unsigned char*>(pos_);
    int c;
    if (r12_) {
      if (u[0] == 255) {
        if (!Ensure(3)) return Stop(Outcome::kEndedEarly, at), false;
        u = reinterpret_cast<const unsigned char*>(pos_);
        c = u[1] | (u[2] << 8);
        pos_ += 3;
      } else {
        c = u[0];
        pos_ += 1;
      }
    } else {
      c = u[0] | (u[1] << 8);
      pos_ += 2;
    }
    ++line_;
    if (c > kMaxCode) {
      char shown[16];
      std::snprintf(shown, sizeof shown, "code %d", c);
      bad_code_ = shown;
      return Stop(Outcome::kDamaged, at), false;
    }
    pair->code = c;
    pair->line = at;
    pair->type = TypeOf(c);
    pair->bad = false;
    pair->text = std::string_view();
    std::size_t size = 0;
    if (pair->type == Type::kBinary) {
      if (!Ensure(1)) return Stop(Outcome::kEndedEarly, at), false;
      const std::size_t n = static_cast<unsigned char>(*pos_);
      if (!Ensure(1 + n)) return Stop(Outcome::kEndedEarly, at), false;
      pair->text = std::string_view(pos_ + 1, n);
      size = 1 + n;
    } else if (pair->type == Type::kString) {
      const void* zero = nullptr;
      while ((zero = std::memchr(pos_, 0, std::size_t(end_ - pos_))) == nullptr && !input_done_)
        Refill();
      if (zero == nullptr) {
        bad_code_.clear();
        return Stop(errno_ != 0 ? Outcome::kReadError : Outcome::kEndedEarly, at), false;
      }
      const std::size_t n = std::size_t(static_cast<const char*>(zero) - pos_);
      pair->text = std::string_view(pos_, n);
      if (n > kMaxValue) {
        pair->text = std::string_view(pos_, Utf8Cut(pos_, n, kMaxValue));
        if (values_cut_++ == 0) first_cut_line_ = at;
      }
      size = n + 1;
    } else if (pair->type == Type::kReal) {
      if (!Ensure(8)) return Stop(Outcome::kEndedEarly, at), false;
      pair->real = Load<double>(pos_);
      pair->integer =
          std::isfinite(pair->real) && std::fabs(pair->real) < 9e18 ? std::int64_t(pair->real) : 0;
      size = 8;
    } else {
      // Booleans and R12's... a byte; 16-, 32- and 64-bit integers.
      size = c >= 290 && c <= 299 ? 1
             : (c >= 90 && c <= 99) || (c >= 420 && c <= 429) || (c >= 440 && c <= 459) || c == 1071
                 ? 4
             : c >= 160 && c <= 169 ? 8
                                    : 2;
      if (!Ensure(size)) return Stop(Outcome::kEndedEarly, at), false;
      pair->integer = size == 1   ? Load<std::uint8_t>(pos_)
                      : size == 2 ? Load<std::int16_t>(pos_)
                      : size == 4 ? Load<std::int32_t>(pos_)
                                  : Load<std::int64_t>(pos_);
      pair->real = double(pair->integer);
    }
    pos_ += size;
    if (c == 999) continue;
    return true;
  }
}

bool Tokenizer::Next(Pair* pair) {
  if (!begun_) Begin();
  if (done_) return false;
  if (!(binary_ ? NextBinary(pair) : NextPlain(pair) || NextAscii(pair))) return false;
  if (!started_) {
    if (pair->code != 0 || !IsName(pair->text)) {
      if (!binary_) bad_code_.clear();
      return Stop(Outcome::kNotDxf, pair->line), false;
    }
    started_ = true;
  }
  if (pair->code == 0 && pair->text == "EOF") {
    Stop(Outcome::kWhole, pair->line);
    return false;
  }
  return true;
}

}  // namespace dxf
}  // namespace dxfview
