// The drawing as dxflib gets to read it. dxflib trusts what it reads: it allocates what a count
// in the file asks for, multiplying it in int; it parses some comments as its own version; it
// writes before its first vertex; and it reads a line longer than its buffer forever. This
// stream stands between the file and dxflib (DL_Dxf::in(std::istream&, ...)) and hands it only
// what is safe, in one pass over the lines:
//
// - every pair must be a group code (an integer 0..1071) and a value line, or the stream ends
//   there, after the last complete entity; a file whose first pair is not a 0 group with a
//   name is not a DXF drawing and gives dxflib nothing;
// - a binary DXF drawing, UTF-16 text or bytes with zeros are refused by their first bytes; a
//   UTF-8 byte-order mark is skipped; lines may end in LF, CR LF or CR alone;
// - values reach dxflib as dxflib itself would keep them (up to a zero byte, without the CRs at
//   their end), so that the stream sees the entity kinds that dxflib sees;
// - 999 comments are dropped, and in entities the handles, subclass markers and owners that
//   dxflib does not read; a blank value of a number group is 0 (dxflib would read it into
//   a double it never set);
// - in entities, a group that gives the value dxflib takes when it is absent (a zero
//   elevation, an INSERT's scale of 1) is shown to the reader only, unless one of its code has
//   gone on before, and so is an LWPOLYLINE's constant width (43), which dxflib does not read:
//   a 2D drawing has a zero 30 for nearly every point, and dxflib spends on each as much as on
//   a coordinate;
// - the counts dxflib allocates from (LWPOLYLINE 90, SPLINE 72/73/74, LEADER 76) are replaced
//   by the number of items that follow in the entity, written first in it; for that the stream
//   holds one such entity at a time. An LWPOLYLINE's 20, 30 and 42 before its first 10 are
//   dropped (dxflib would write them before its array);
// - an entity (a 0 or 9 group and the groups up to the next) larger than max_unit bytes ends
//   the stream there, so memory stays bounded by what the stream holds;
// - a value longer than dxflib's 1023 bytes is cut there, at a UTF-8 character boundary;
// - reading stops after 0 EOF; the stream tells whether it got there, and if not, why and where.
#ifndef DXFVIEW_DXF_STREAM_H_
#define DXFVIEW_DXF_STREAM_H_

#include <cstddef>
#include <deque>
#include <functional>
#include <streambuf>
#include <string>
#include <vector>

namespace dxfview {

enum class Outcome {
  kWhole,       // read to 0 EOF
  kEndedEarly,  // the file ended before 0 EOF
  kDamaged,     // a line where a group code belongs is not one
  kTooLarge,    // an entity larger than the stream holds
  kReadError,   // the file could not be read on
  kNotDxf,      // nothing of it is a DXF drawing (empty, text, bytes)
  kBinary,      // a binary DXF drawing
  kUnreadable,  // not a readable regular file, or not readable from its start
};

// True when nothing of the drawing could be read.
inline bool Fatal(Outcome o) {
  return o == Outcome::kNotDxf || o == Outcome::kBinary || o == Outcome::kUnreadable;
}

class DxfStream : public std::streambuf {
 public:
  static constexpr std::size_t kMaxUnit = std::size_t(16) << 20;
  static constexpr std::size_t kMaxValue = 1023;  // dxflib's line buffer, less its zero
  static constexpr std::size_t kReadSize = 256 * 1024;
  static constexpr long kMaxCode = 1071;  // the largest DXF group code

  // Reads the open file fd (not closed here), read_size bytes at a time (at least 4096), or
  // size bytes at data (not copied).
  explicit DxfStream(int fd, std::size_t max_unit = kMaxUnit, std::size_t read_size = kReadSize);
  DxfStream(const char* data, std::size_t size, std::size_t max_unit = kMaxUnit);
  DxfStream(const DxfStream&) = delete;
  DxfStream& operator=(const DxfStream&) = delete;

  // Where the stream stands; final once dxflib has read it to its end.
  Outcome outcome() const { return outcome_; }
  // A sentence that says what is wrong and where, or empty for a whole drawing.
  std::string Problem() const;
  // Values cut to kMaxValue bytes, and the line of the first.
  long values_cut() const { return values_cut_; }
  long first_cut_line() const { return first_cut_line_; }

  // dxflib shows a reader every group pair it reads when it reads a file by name, and none when
  // it reads a stream: the stream shows them itself, the pairs whose code wants accepts, each
  // once dxflib has read past it. Sync, called at the top of the reader's callbacks, hands on
  // the pairs read by then, so the reader sees them as it would reading a file.
  //
  // The watcher must be one whose state after a pair depends only on the pairs since the last
  // two 0 groups, but for what it does at a 0 group that ends a VERTEX: the pairs dxflib has
  // read past that no Sync can need then go (a VERTEX and the 0 group after it stay), so that
  // what the stream holds for Sync stays within two entities and what dxflib has not yet read,
  // however far dxflib reads with no callback (the OBJECTS section, entities of unknown kinds).
  using Watcher = std::function<void(unsigned code, const std::string& value)>;
  void Watch(Watcher pair, bool (*wants)(unsigned code));
  void Sync();

 protected:
  int_type underflow() override;

 private:
  struct Line {
    const char* p;
    std::size_t n;
  };
  const char* FindEol(const char* from) const;
  bool NextLine(Line* line);
  void Refill();
  void Begin();
  void Pair();
  void Clean(Line* value, bool count_cut);
  void Stop(Outcome why, long line);
  char* Grow(std::size_t n);
  void Emit(long code, const char* value, std::size_t value_n);
  void FlushUnit();
  // Keeps a pair for Sync; end is the offset in the output just past its value line.
  void See(std::size_t end, long code, const char* value, std::size_t n);
  // Drops the pairs kept for Sync that no Sync can need once dxflib has read up to read.
  void Forget(std::size_t read);
  std::size_t Ready() const { return counted_ >= 0 ? unit_start_ : out_n_; }

  // Input: the bytes [pos_, end_) not yet split into lines.
  int fd_ = -1;
  std::vector<char> buf_;
  const char* pos_ = nullptr;
  const char* end_ = nullptr;
  bool input_done_ = false;
  bool skipping_ = false;    // inside a line longer than the buffer: dropping its tail
  bool pending_lf_ = false;  // a CR ended the last line at the end of the bytes in hand
  char eol_ = '\n';          // '\r' in a file whose lines end in CR alone
  int errno_ = 0;
  long line_ = 0;  // lines split so far

  // Output: out_[0, handed_) is what dxflib reads now; up to out_n_, the rest waits for the
  // next underflow.
  std::vector<char> out_;
  std::size_t out_n_ = 0;
  std::size_t handed_ = 0;

  // The entity being passed on: its kind, first line and size; for a counted kind, where it
  // begins in out_, where the room for its counts is, and the number of each kind of item.
  const std::size_t max_unit_;
  std::string unit_kind_;
  unsigned unit_defaults_ = 0;  // the groups that may be left to dxflib's default
  unsigned unit_passed_ = 0;    // those of them passed on
  long unit_line_ = 0;
  std::size_t unit_bytes_ = 0;
  int counted_ = -1;  // the counted kind it is, or -1
  std::size_t unit_start_ = 0, unit_body_ = 0;
  long items_[3] = {0, 0, 0};
  std::string section_;
  bool entities_ = false;  // in the ENTITIES or BLOCKS section
  bool want_section_name_ = false;

  bool begun_ = false;
  bool started_ = false;  // the first 0 group has been seen
  bool done_ = false;
  bool zeros_ = false;  // refused for zero bytes at its start
  Outcome outcome_ = Outcome::kEndedEarly;
  long stop_line_ = 0;
  std::string bad_code_;
  long values_cut_ = 0;
  long first_cut_line_ = 0;
  // The pairs shown to the reader: those passed on but not yet read to their end by dxflib,
  // in the order of their ends; erased_ is the output's bytes dxflib read before out_[0].
  struct Seen {
    std::size_t end;
    unsigned code;
    std::string value;
  };
  Watcher pair_;
  bool wanted_[kMaxCode + 1] = {};
  std::deque<Seen> seen_;
  // seen_[0, filtered_) went through Forget's filter; zero_ends_: the ends of the 0 groups after
  // them. vertex_: the entity the filter is in is a VERTEX; after_vertex_: the one before it.
  std::size_t filtered_ = 0;
  std::deque<std::size_t> zero_ends_;
  bool vertex_ = false, after_vertex_ = false;
  // Whether Forget keeps s, the next pair through the filter.
  bool Keep(const Seen& s);
  std::vector<Seen> unit_seen_;  // of the counted entity in hand, seen after its counts
  std::size_t erased_ = 0;
};

}  // namespace dxfview

#endif  // DXFVIEW_DXF_STREAM_H_
