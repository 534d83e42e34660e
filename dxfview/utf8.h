// UTF-8: writing a code point, and where a byte string may be cut without splitting a character.
#ifndef DXFVIEW_UTF8_H_
#define DXFVIEW_UTF8_H_

#include <cstddef>
#include <string>

namespace dxfview {

// Appends code point cp in UTF-8.
inline void PutUtf8(std::string& out, unsigned cp) {
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xc0 | cp >> 6), out += char(0x80 | (cp & 0x3f));
  } else if (cp < 0x10000) {
    out += char(0xe0 | cp >> 12), out += char(0x80 | (cp >> 6 & 0x3f)),
        out += char(0x80 | (cp & 0x3f));
  } else {
    out += char(0xf0 | cp >> 18), out += char(0x80 | (cp >> 12 & 0x3f)),
        out += char(0x80 | (cp >> 6 & 0x3f)), out += char(0x80 | (cp & 0x3f));
  }
}

// The largest length <= max at which s (of n bytes) can be cut without leaving the first bytes
// of a UTF-8 character at its end. Bytes that are not UTF-8 (a code page) are cut at max.
inline std::size_t Utf8Cut(const char* s, std::size_t n, std::size_t max) {
  if (n <= max) return n;
  auto byte = [s](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  // Back over continuation bytes to the lead byte of the character that straddles the cut.
  std::size_t lead = max;
  while (lead > 0 && max - lead < 3 && (byte(lead) & 0xc0) == 0x80) --lead;
  const unsigned char b = byte(lead);
  const std::size_t len = b >= 0xf0 && b < 0xf8 ? 4 : b >= 0xe0 ? 3 : b >= 0xc0 ? 2 : 1;
  if ((b & 0xc0) == 0xc0 && b < 0xf8 && lead + len > max) return lead;
  return max;
}

}  // namespace dxfview

#endif  // DXFVIEW_UTF8_H_
