// Numbers as printf's "%.9g" writes them, the same bytes, at a fraction of the cost: the SVG
// writes several for every element, and the C library's conversion (or std::to_chars with a
// precision) works in arbitrary precision for each.
#ifndef DXFVIEW_NUMBER_H_
#define DXFVIEW_NUMBER_H_

#include <cstddef>

namespace dxfview {

// Longest text G9 writes ("-1.23456789e-308" and a margin).
constexpr std::size_t kG9Size = 32;

// Writes v at to as "%.9g" would (without its zero byte); returns the end.
char* G9(char* to, double v);

}  // namespace dxfview

#endif  // DXFVIEW_NUMBER_H_
