#include "output/number.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace dxfview {
namespace {

// Powers of ten that are exact as doubles.
constexpr double kTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12};
// The doubles nearest 10^-1 .. 10^-4, each a little above it.
constexpr double kTenth[] = {1e-1, 1e-2, 1e-3, 1e-4};

// v's nine significant digits as an integer of nine digits and the decimal exponent of the
// first, for 1e-4 <= |v| < 1e9, where "%.9g" writes no exponent. Scaling by an exact power of
// ten rounds once, by less than 2^-22 at these magnitudes; a scaled value that close to a
// rounding boundary could round either way, so it is left to the exact conversion (false).
bool Digits(double a, std::uint32_t* digits, int* exp) {
  int e = 8;
  while (e > 0 && a < kTen[e]) --e;
  if (a < 1) {
    e = -1;
    while (e > -4 && a < kTenth[-e - 1]) --e;
  }
  const int p = 8 - e;  // 0..12
  const double s = a * kTen[p];
  const double whole = std::floor(s);
  const double frac = s - whole;
  if (std::fabs(frac - 0.5) < 1e-5) return false;
  auto n = static_cast<std::uint32_t>(whole) + (frac > 0.5 ? 1u : 0u);
  if (n >= 1000000000u) {  // rounded up to the next power of ten
    n /= 10;
    ++e;
  }
  *digits = n;
  *exp = e;
  return e < 9;
}

}  // namespace

char* G9(char* to, double v) {
  const double a = std::fabs(v);
  std::uint32_t n;
  int e;
  if (!(a >= 1e-4 && a < 1e9) || !Digits(a, &n, &e))
    return std::to_chars(to, to + kG9Size, v, std::chars_format::general, 9).ptr;
  // "%.9g" drops the fraction's trailing zeros, and a point with none left.
  int digits = 9, fraction = 8 - e;
  while (fraction > 0 && n % 10 == 0) n /= 10, --fraction, --digits;
  char d[10];
  std::to_chars(d, d + sizeof d, n);
  if (v < 0) *to++ = '-';
  if (e >= 0) {
    const int whole = e + 1;
    std::memcpy(to, d, std::size_t(whole));
    to += whole;
    if (digits > whole) {
      *to++ = '.';
      std::memcpy(to, d + whole, std::size_t(digits - whole));
      to += digits - whole;
    }
  } else {
    *to++ = '0';
    *to++ = '.';
    for (int i = -1; i > e; --i) *to++ = '0';
    std::memcpy(to, d, std::size_t(digits));
    to += digits;
  }
  return to;
}

}  // namespace dxfview
