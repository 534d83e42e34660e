#include "frontend/text.h"

#include <cstring>

#include "utf8.h"

namespace dxfview {

namespace {

// The length of a valid UTF-8 sequence at p, or 0 (also for overlong forms, surrogates and
// code points beyond U+10FFFF, which XML refuses).
int Utf8Len(const unsigned char* p, const unsigned char* end) {
  int n = *p < 0x80 ? 1 : (*p >> 5) == 6 ? 2 : (*p >> 4) == 14 ? 3 : (*p >> 3) == 30 ? 4 : 0;
  if (n == 0 || p + n > end) return 0;
  unsigned cp = n == 1 ? *p : unsigned(*p) & (0x7fu >> n);
  for (int i = 1; i < n; ++i) {
    if ((p[i] & 0xc0) != 0x80) return 0;
    cp = cp << 6 | (p[i] & 0x3fu);
  }
  static const unsigned kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kLeast[n] || (cp >= 0xd800 && cp <= 0xdfff) || cp > 0x10ffff) return 0;
  return n;
}

void PutXml(std::string& out, unsigned cp) {
  if (cp == '&')
    out += "&amp;";
  else if (cp == '<')
    out += "&lt;";
  else if (cp == '>')
    out += "&gt;";
  else if (cp == '"')
    out += "&quot;";
  else if ((cp >= 0x20 || cp == '\t') && !(cp >= 0xd800 && cp <= 0xdfff) && cp != 0xfffe &&
           cp != 0xffff)
    PutUtf8(out, cp);  // other control codes, surrogates and non-characters are not XML
}

// The value of the hex digits that begin the n characters at p. Not strtoul: it takes a sign
// and negates the number, and \U+-001B became a code point beyond UTF-8.
unsigned HexPrefix(const unsigned char* p, int n) {
  unsigned v = 0;
  for (int i = 0; i < n; ++i) {
    const unsigned c = p[i];
    const unsigned d = c >= '0' && c <= '9'   ? c - '0'
                       : c >= 'a' && c <= 'f' ? c - 'a' + 10
                       : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                              : 16u;
    if (d > 15) break;
    v = v * 16 + d;
  }
  return v;
}

}  // namespace

std::vector<std::string> TextLines(const std::string& raw, bool mtext) {
  std::vector<std::string> lines(1);
  const auto* p = reinterpret_cast<const unsigned char*>(raw.data());
  const auto* end = p + raw.size();
  while (p < end) {
    std::string& out = lines.back();
    if (p[0] == '%' && p + 2 < end && p[1] == '%') {  // %%d degree, %%p plus-minus, %%c diameter
      const char c = char(p[2] | 0x20);
      if (c == 'd')
        PutUtf8(out, 0xb0);
      else if (c == 'p')
        PutUtf8(out, 0xb1);
      else if (c == 'c')
        PutUtf8(out, 0x2300);
      else if (p[2] == '%')
        out += '%';
      p += 3;  // %%u, %%o: underline and overline toggles, not drawn
      continue;
    }
    if (p[0] == '\\' && p + 1 < end) {
      const char c = char(p[1]);
      if ((c == 'U' || c == 'u') && p + 6 < end && p[2] == '+') {  // \U+XXXX
        PutXml(out, HexPrefix(p + 3, 4));
        p += 7;
        continue;
      }
      if (mtext) {
        if (c == 'P') {
          lines.emplace_back();
          p += 2;
          continue;
        }
        if (c == '\\' || c == '{' || c == '}') {
          PutXml(out, unsigned(c));
          p += 2;
          continue;
        }
        if (c == '~') {
          PutUtf8(out, 0xa0);
          p += 2;
          continue;
        }
        if (c == 'S') {  // stacked a^b or a/b: drawn as a/b
          p += 2;
          while (p < end && *p != ';') PutXml(out, *p == '^' || *p == '#' ? '/' : *p), ++p;
          if (p < end) ++p;
          continue;
        }
        if (std::strchr("LlOoKk", c) != nullptr) {  // toggles
          p += 2;
          continue;
        }
        if (c == 'N' || c == 'X') {  // a column break, a dimension's break: lines of their own
          lines.emplace_back();
          p += 2;
          continue;
        }
        // Codes with an argument up to ';': font, height, colour, width, tracking, alignment.
        p += 2;
        while (p < end && *p != ';') ++p;
        if (p < end) ++p;
        continue;
      }
    }
    if (mtext && (*p == '{' || *p == '}')) {
      ++p;
      continue;
    }
    if (mtext && *p == '^' && p + 1 < end && (p[1] == ' ' || (p[1] >= '@' && p[1] <= '_'))) {
      // Caret notation: ^J a line break, ^I a tab, ^ and a space a caret; other control codes
      // are not XML.
      if (p[1] == 'J')
        lines.emplace_back();
      else if (p[1] == 'I')
        PutXml(out, '\t');
      else if (p[1] == ' ')
        PutXml(out, '^');
      p += 2;
      continue;
    }
    int n = Utf8Len(p, end);
    if (n == 1) {
      PutXml(out, *p);
    } else if (n > 1) {
      out.append(reinterpret_cast<const char*>(p), std::size_t(n));
    } else {
      PutUtf8(out, *p);  // not UTF-8: the drawing's code page, taken as Latin-1
      n = 1;
    }
    p += n;
  }
  return lines;
}

}  // namespace dxfview
