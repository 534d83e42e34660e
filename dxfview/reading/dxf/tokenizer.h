// DXF's group pairs, read from a file (in large blocks, in one pass, so a pipe will do) or from
// memory, ASCII or binary, each typed by its group code's range. Values are not copied: a
// string is a view of the bytes read, valid until the next pair; numbers are parsed in place.
//
// ASCII: lines end in LF, CR LF or CR alone; a UTF-8 byte-order mark is skipped; blanks around
// a number are allowed and a decimal comma reads as a point (1,5 is 1.5), as stored drawings
// have them. A value that is not a number where the group wants one is a pair marked bad, with
// its line: the caller decides what it costs. A value line longer than kMaxValue is cut there
// (at a UTF-8 character boundary) and counted; a line longer than the read block is kept to its
// head. A line where a group code belongs that is not one stops the reading there.
//
// Binary: after the 22-byte sentinel, 1-byte group codes (255 then a 2-byte code) before R13,
// 2-byte codes from R13 (the version is looked for in the first bytes, as CAD programs write
// $ACADVER first); numbers little-endian, strings up to a zero byte, binary chunks with a
// length byte.
#ifndef DXFVIEW_READING_DXF_TOKENIZER_H_
#define DXFVIEW_READING_DXF_TOKENIZER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dxfview {

enum class Outcome {
  kWhole,       // read to 0 EOF
  kEndedEarly,  // the file ended before 0 EOF
  kDamaged,     // a line where a group code belongs is not one
  kTooLarge,    // an entity larger than the reader holds
  kReadError,   // the file could not be read on
  kNotDxf,      // nothing of it is a DXF drawing (empty, text, bytes)
  kUnreadable,  // not a readable regular file, or not readable from its start
};

// True when nothing of the drawing could be read.
inline bool Fatal(Outcome o) {
  return o == Outcome::kNotDxf || o == Outcome::kUnreadable;
}

namespace dxf {

enum class Type : std::uint8_t { kString, kReal, kInt, kBinary };

// The type DXF gives a group code's values.
Type TypeOf(int code);

struct Pair {
  int code = 0;
  Type type = Type::kString;
  bool bad = false;          // a number group whose value is not a number
  std::string_view text;     // the value's bytes as written (ASCII) or a binary string
  double real = 0;           // kReal, and kInt as a double
  std::int64_t integer = 0;  // kInt, and kReal truncated
  long line = 0;             // the line of its group code (binary: the byte offset)
};

// A value or a line as it may be shown in a message: its first 24 bytes, others than printable
// ASCII (and quotes and backslashes) as \xNN.
std::string Shown(std::string_view v);
// A number as ASCII DXF writes it: blanks around it, a sign, a decimal point or comma, an
// exponent. False for anything else (empty, letters, bytes).
bool ParseReal(std::string_view text, double* v);
// An integer: as ParseReal, truncated towards zero (some writers put 1.0 in an integer group).
bool ParseInt(std::string_view text, std::int64_t* v);

class Tokenizer {
 public:
  static constexpr std::size_t kMaxValue = 1023;
  static constexpr std::size_t kReadSize = std::size_t(1) << 20;
  static constexpr int kMaxCode = 1071;

  // Reads the open file fd (not closed here) read_size bytes at a time (at least 4096), or
  // size bytes at data (not copied).
  explicit Tokenizer(int fd, std::size_t read_size = kReadSize);
  Tokenizer(const char* data, std::size_t size);
  Tokenizer(const Tokenizer&) = delete;
  Tokenizer& operator=(const Tokenizer&) = delete;

  // The next pair; false at 0 EOF (outcome kWhole) or where reading stops (outcome says why).
  bool Next(Pair* pair);

  Outcome outcome() const { return outcome_; }
  bool binary() const { return binary_; }
  long line() const { return line_; }
  // Where reading stopped, and what was there (a line that is not a group code, shown).
  long stop_line() const { return stop_line_; }
  const std::string& bad_code() const { return bad_code_; }
  bool zeros() const { return zeros_; }
  int read_errno() const { return errno_; }
  long values_cut() const { return values_cut_; }
  long first_cut_line() const { return first_cut_line_; }
  // The bytes taken so far (lines cut to a long line's head count as that head).
  long consumed() const { return offset_ + long(pos_ - base_); }
  // Stops the reading from outside (an entity too large): outcome why, at line.
  void Stop(Outcome why, long line);

 private:
  struct Line {
    const char* p;
    std::size_t n;
  };
  void Begin();
  bool NextLine(Line* line);
  const char* FindEol(const char* from) const;
  void Refill();
  bool Ensure(std::size_t n);  // binary: at least n bytes in hand, unless the input ends
  bool NextPlain(Pair* pair);
  bool NextAscii(Pair* pair);
  bool NextBinary(Pair* pair);
  bool NextBinaryPair(Pair* pair);
  void Typed(Pair* pair);

  int fd_ = -1;
  std::vector<char> buf_;
  const char* base_ = nullptr;  // where offset_ counts from
  const char* pos_ = nullptr;
  const char* end_ = nullptr;
  bool input_done_ = false;
  bool skipping_ = false;    // inside a line longer than the buffer: dropping its tail
  bool pending_lf_ = false;  // a CR ended the last line at the end of the bytes in hand
  char eol_ = '\n';          // '\r' in a file whose lines end in CR alone
  int errno_ = 0;
  long line_ = 0;
  long offset_ = 0;  // binary: bytes consumed before pos_

  bool begun_ = false, done_ = false, started_ = false, binary_ = false, r12_ = false;
  bool zeros_ = false;
  Outcome outcome_ = Outcome::kEndedEarly;
  long stop_line_ = 0;
  std::string bad_code_;
  long values_cut_ = 0, first_cut_line_ = 0;
  char number_[64];  // a number with a decimal comma, made a point
};

}  // namespace dxf
}  // namespace dxfview

#endif  // DXFVIEW_READING_DXF_TOKENIZER_H_
