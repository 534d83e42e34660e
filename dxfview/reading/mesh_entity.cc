// A MESH (the subdivision mesh of R2010): its vertices (10, after their count 92) and its face
// list (the 90 groups after 93: each face its vertex count, then its vertices' indices), drawn
// as the edges of its faces at level 0 (the subdivision level is not applied). An edge that two
// faces share is drawn once.
#include <algorithm>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "reading/figures.h"

namespace dxfview {

void MeshEntityEdges(const dxf::RawGroups& g, std::vector<FigureEdge>* out) {
  std::vector<std::pair<double, double>> points;
  std::vector<double> list;  // the face list
  enum { kNone, kVertices, kFaces } part = kNone;
  for (const dxf::RawGroups::Item& it : g.items()) {
    const int c = it.code;
    if (c == 92) {
      part = kVertices;
    } else if (c == 93) {
      part = kFaces;
    } else if (part == kVertices && c == 10) {
      if (points.size() < kMaxFigureEdges) points.emplace_back(it.real, 0);
    } else if (part == kVertices && c == 20) {
      if (!points.empty()) points.back().second = it.real;
    } else if (part == kFaces && c == 90) {
      list.push_back(it.real);
    } else if (c != 30) {
      if (part == kFaces) break;  // the edges (94) and creases that follow are no faces
      if (part == kVertices && c != 10 && c != 20) part = kNone;
    }
  }
  std::set<std::pair<std::uint32_t, std::uint32_t>> drawn;
  const double n = double(points.size());
  for (std::size_t i = 0; i < list.size();) {
    const double count = list[i++];
    if (!(count >= 1) || count > double(list.size() - i)) break;  // a face past the list's end
    const std::size_t k = std::size_t(count), first = i;
    i += k;
    for (std::size_t j = 0; j < k; ++j) {
      const double a = list[first + j], b = list[first + (j + 1) % k];
      if (!(a >= 0 && a < n && b >= 0 && b < n) || a == b) continue;
      const auto ia = std::uint32_t(a), ib = std::uint32_t(b);
      if (!drawn.insert({std::min(ia, ib), std::max(ia, ib)}).second) continue;
      if (out->size() >= kMaxFigureEdges) return;
      out->push_back(
          FigureEdge{points[ia].first, points[ia].second, points[ib].first, points[ib].second, 0});
    }
  }
}

}  // namespace dxfview
