#include "reading/dxflib_defaults.h"

namespace dxfview {
namespace {

// Each checked against dxflib's own reading: only groups it reads with getRealValue and a
// default, none it tests for with hasValue (an MTEXT's 50, 11 and 21), not a TEXT's 31 (NaN).
struct Default {
  const char* kind;  // null: every kind
  long code;
  bool one;  // 1, else +0
};
constexpr Default kDefaults[] = {
    {nullptr, 30, false},  {nullptr, 210, false}, {nullptr, 220, false},  {nullptr, 230, true},
    {"LINE", 31, false},   {"ARC", 50, false},    {"ELLIPSE", 31, false}, {"ELLIPSE", 41, false},
    {"VERTEX", 42, false}, {"INSERT", 41, true},  {"INSERT", 42, true},   {"INSERT", 43, true},
    {"INSERT", 44, false}, {"INSERT", 45, false}, {"INSERT", 50, false},  {"TEXT", 41, true},
    {"TEXT", 50, false},   {"MTEXT", 31, false},  {"MTEXT", 41, false},   {"MTEXT", 44, true},
};
constexpr unsigned kCount = sizeof kDefaults / sizeof kDefaults[0];
static_assert(kCount <= 32, "one bit each");

// A code of kDefaults: most pairs are not, and need not be looked for there.
constexpr bool DefaultCode(long c) {
  return c == 30 || c == 31 || (c >= 41 && c <= 45) || c == 50 || c == 210 || c == 220 || c == 230;
}
constexpr bool EveryDefaultCode() {
  for (const Default& d : kDefaults)
    if (!DefaultCode(d.code)) return false;
  return true;
}
static_assert(EveryDefaultCode(), "DefaultCode misses a code of kDefaults");

bool Blank(char c) {
  return c == ' ' || c == '\t';
}

}  // namespace

unsigned DefaultsOf(const std::string& kind) {
  const std::size_t first = kind.find_first_not_of(" \t");
  if (first != std::string::npos && kind[first] == '$') return 0;
  unsigned mask = 0;
  for (unsigned i = 0; i < kCount; ++i)
    if (kDefaults[i].kind == nullptr || kind == kDefaults[i].kind) mask |= 1u << i;
  return mask;
}

unsigned DefaultOf(unsigned defaults, long code) {
  if (!DefaultCode(code)) return 0;
  for (unsigned i = 0; i < kCount; ++i)
    if ((defaults >> i & 1) != 0 && kDefaults[i].code == code) return 1u << i;
  return 0;
}

bool IsDefault(unsigned bit, const char* p, std::size_t n) {
  unsigned i = 0;
  while (i < kCount && (1u << i) != bit) ++i;
  if (i == kCount) return false;
  const bool one = kDefaults[i].one;
  while (n > 0 && Blank(*p)) ++p, --n;
  while (n > 0 && Blank(p[n - 1])) --n;
  if (n > 0 && *p == '+') ++p, --n;
  bool point = false, digits = false;
  int ones = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const char c = p[k];
    if (c == '.' && !point) {
      point = true;
    } else if (c == '0') {
      digits = true;
    } else if (c == '1' && !point && one && ones == 0) {
      digits = true, ++ones;
    } else {
      return false;
    }
    if (c == '0' && !point && ones > 0) return false;  // 10, 100
  }
  return digits && ones == (one ? 1 : 0);
}

}  // namespace dxfview
