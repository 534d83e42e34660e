/*
 * Turns a colour index into its #rrggbb string: the first call fills a table of all 256 through
 * Compute, and later calls only index it.
 */
#include "frontend/colours.h"

#include <cmath>
#include <cstdio>

namespace dxfview {
namespace {

std::string Compute(int aci) {
  static const unsigned char kBase[10][3] = {
      {0, 0, 0},   {255, 0, 0},   {255, 255, 0}, {0, 255, 0},     {0, 255, 255},
      {0, 0, 255}, {255, 0, 255}, {0, 0, 0},     {128, 128, 128}, {192, 192, 192}};
  double r, g, b;
  if (aci < 0 || aci > 255) aci = 7;
  if (aci < 10) {
    r = kBase[aci < 0 ? 7 : aci][0], g = kBase[aci < 0 ? 7 : aci][1],
    b = kBase[aci < 0 ? 7 : aci][2];
  } else if (aci >= 250) {
    r = g = b = 51 + (aci - 250) * 40.8;
  } else {
    // Hue in steps of 15 degrees; within each ten, five shades, each full and half saturated.
    static const double kValue[5] = {1.0, 0.8, 0.6, 0.5, 0.3};
    const double h = (aci / 10 - 1) * 15.0, v = kValue[(aci % 10) / 2] * 255;
    const double s = (aci % 2) ? 0.5 : 1.0;
    const double hh = std::fmod(h / 60.0, 6.0), x = 1 - std::fabs(std::fmod(hh, 2.0) - 1);
    double rgb[3] = {0, 0, 0};
    // From 10 to 249 the hue stays at or below 345 degrees, so sector is 0 to 5 and within both
    // arrays.
    const int sector = int(hh);
    const int big[6] = {0, 1, 1, 2, 2, 0}, small[6] = {1, 0, 2, 1, 0, 2};
    rgb[big[sector]] = 1;
    rgb[small[sector]] = x;
    // Half saturation lifts each channel halfway to v: 30 gives #ff7f00, 31 gives #ffbf7f.
    r = v * (1 - s + s * rgb[0]), g = v * (1 - s + s * rgb[1]), b = v * (1 - s + s * rgb[2]);
  }
  char out[8];
  std::snprintf(out, sizeof out, "#%02x%02x%02x", int(r) & 255, int(g) & 255, int(b) & 255);
  return out;
}

}  // namespace

// Drawn for every element: looked up, not worked out again.
const std::string& AciColour(int aci) {
  // Built once, even with threads racing to the first call, and never freed, so returned
  // references stay valid until the process ends.
  static const auto* const kTable = [] {
    auto* t = new std::string[256];
    for (int i = 0; i < 256; ++i) t[i] = Compute(i);
    return t;
  }();
  return kTable[aci >= 0 && aci <= 255 ? aci : 7];
}

}  // namespace dxfview
