// G9 against the C library's "%.9g", byte for byte.
#include "output/number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// The reference text; at nine significant digits the longest results, such as -1.23456789e-300,
// take 16 characters, well inside the buffer.
std::string Printf(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.9g", v);
  return buf;
}

std::string Ours(double v) {
  char buf[dxfview::kG9Size];
  // The string's extent comes from what G9 returns, not from a terminating NUL, so a result cut
  // short or run long shows up as a mismatch.
  return std::string(buf, dxfview::G9(buf, v));
}

TEST(G9, WritesWhatPrintfWrites) {
  std::vector<double> cases = {0.0,
                               -0.0,
                               1,
                               -1,
                               0.5,
                               0.1,
                               0.25,
                               1e-4,
                               9.99999999e-5,
                               1e-5,
                               123456789,
                               999999999,
                               999999999.4,
                               999999999.5,
                               1e9,
                               1e9 + 1,
                               530012.345678901,
                               5418000.12,
                               -5399960.004,
                               0.000123456789,
                               0.00099999999949,
                               0.00099999999951,
                               1.0000000005,
                               1.0000000015,
                               2.5e-7,
                               1e300,
                               -1e-300,
                               5e-324,
                               1.7976931348623157e308,
                               std::nan(""),
                               INFINITY,
                               -INFINITY,
                               100,
                               1e8,
                               12345.6789,
                               0.30000000000000004,
                               4503599627370497.0};
  // Values close to a power of ten, and decimals of nine and ten digits (rounding ties and
  // near-ties at the ninth digit) over the magnitudes written without an exponent.
  for (int e = -12; e <= 12; ++e) {
    const double p = std::pow(10.0, e);
    // The double just below 1e9 rounds up at nine digits to 1e+09, so the carry also changes the
    // notation.
    for (double d : {p, std::nextafter(p, 0), std::nextafter(p, 2 * p)}) cases.push_back(d);
  }
  // A fixed seed, so a failure comes back on the next run of the same build.
  std::mt19937_64 rng(7);
  for (int i = 0; i < 200000; ++i) {
    const int e = int(rng() % 17) - 6;
    const double m = double(rng() % 9000000000ull + 1000000000ull);  // ten digits
    // With e = 2 and m = 1234567895 this is about 123.4567895, a near-tie at the ninth digit.
    double v = m * std::pow(10.0, e - 9);
    // One double off the near-tie, down for odd i and up for even; v is still positive here, so
    // this must precede the sign change.
    if (i % 3 == 0) v = std::nextafter(v, i % 2 ? 0 : 1e300);
    if (i % 4 == 0) v = -v;
    // Replaces v, sign included, with a random 53-bit integer scaled by 2^-80 to 2^39.
    if (i % 5 == 0) v = std::ldexp(double(rng() >> 11), int(rng() % 120) - 80);
    cases.push_back(v);
  }
  // Compared as text, so NaN can match and -0 stays distinct from 0.
  for (double v : cases) ASSERT_EQ(Ours(v), Printf(v)) << "for " << Printf(v);
}

}  // namespace
