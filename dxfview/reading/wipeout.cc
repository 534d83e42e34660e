// A WIPEOUT is an image of none: its clip boundary (the 14 groups, after their count 91) is in
// the image's pixels, from its top left corner, placed by its insertion point (10), the
// vectors of one pixel along its width and height (11, 12) and its size in pixels (13). Two
// points are a rectangle's opposite corners; none, the whole image.
#include <vector>

#include "reading/figures.h"

namespace dxfview {

void WipeoutBoundary(const dxf::RawGroups& g, std::vector<std::pair<double, double>>* out) {
  double ix = 0, iy = 0, ux = 1, uy = 0, vx = 0, vy = 1, height = 1, width = 1;
  std::vector<std::pair<double, double>> pixels;
  for (const dxf::RawGroups::Item& it : g.items()) {
    switch (it.code) {
      case 10:
        ix = it.real;
        break;
      case 20:
        iy = it.real;
        break;
      case 11:
        ux = it.real;
        break;
      case 21:
        uy = it.real;
        break;
      case 12:
        vx = it.real;
        break;
      case 22:
        vy = it.real;
        break;
      case 13:
        width = it.real;
        break;
      case 23:
        height = it.real;
        break;
      case 14:
        if (pixels.size() < kMaxFigureEdges) pixels.emplace_back(it.real, 0);
        break;
      case 24:
        if (!pixels.empty()) pixels.back().second = it.real;
        break;
      default:
        break;
    }
  }
  if (pixels.empty()) pixels = {{-0.5, -0.5}, {width - 0.5, height - 0.5}};
  if (pixels.size() == 2) {
    const auto p0 = pixels[0], p1 = pixels[1];
    pixels = {p0, {p1.first, p0.second}, p1, {p0.first, p1.second}};
  }
  const double ox = ix + ux * 0.5 - vx * 0.5, oy = iy + uy * 0.5 - vy * 0.5;
  for (const auto& p : pixels)
    out->emplace_back(ox + ux * p.first + vx * (height - p.second),
                      oy + uy * p.first + vy * (height - p.second));
}

}  // namespace dxfview
