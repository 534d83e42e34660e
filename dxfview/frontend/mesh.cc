#include "frontend/mesh.h"

#include <cstdlib>

namespace dxfview {
namespace {

// A row of the grid, or the positions a polyface can name (its indices are 16-bit), at most.
constexpr long kMaxHeld = 32767;

}  // namespace

void MeshEdges::StartGrid(long m, long n, bool closed_m, bool closed_n) {
  Finish();
  kind_ = kGrid;
  m_ = m, n_ = n < kMaxHeld ? n : kMaxHeld, seen_ = 0;
  closed_m_ = closed_m, closed_n_ = closed_n;
}

void MeshEdges::StartFaces() {
  Finish();
  kind_ = kFaces;
}

void MeshEdges::Vertex(double x, double y, int flags, const int index[4]) {
  if (kind_ == kGrid) return GridVertex(x, y);
  if (kind_ != kFaces) return;
  if (!(flags & 128)) return;  // neither a position nor a face
  if (flags & 64) {            // a position
    if (long(positions_.size()) < kMaxHeld) positions_.emplace_back(x, y);
    return;
  }
  // A face: up to four indices, 1-based; 0 ends it; a negative one hides the edge from it to the
  // next.
  int count = 0;
  while (count < 4 && index[count] != 0) ++count;
  for (int i = 0; i < count; ++i) {
    const long a = std::labs(index[i]), b = std::labs(index[(i + 1) % count]);
    if (index[i] < 0 || a > long(positions_.size()) || b > long(positions_.size())) continue;
    const Point& p = positions_[std::size_t(a - 1)];
    const Point& q = positions_[std::size_t(b - 1)];
    if (p != q) edge_(p.first, p.second, q.first, q.second);
  }
}

void MeshEdges::GridVertex(double x, double y) {
  if (m_ <= 0 || n_ <= 0 || seen_ >= m_ * n_) return;
  const long col = seen_ % n_;
  if (col == 0) {
    if (!row_.empty()) last_row_.swap(row_);
    row_.clear();
  }
  if (col > 0) edge_(row_.back().first, row_.back().second, x, y);  // along the row
  if (!last_row_.empty() && col < long(last_row_.size()))
    edge_(last_row_[std::size_t(col)].first, last_row_[std::size_t(col)].second, x, y);
  row_.emplace_back(x, y);
  if (seen_ < n_) first_row_.emplace_back(x, y);
  if (col == n_ - 1 && closed_n_ && n_ > 2)  // the row closes on itself
    edge_(x, y, row_.front().first, row_.front().second);
  ++seen_;
}

void MeshEdges::Finish() {
  if (kind_ == kGrid && closed_m_ && m_ > 2 && seen_ == m_ * n_)
    for (std::size_t i = 0; i < row_.size() && i < first_row_.size(); ++i)
      edge_(row_[i].first, row_[i].second, first_row_[i].first, first_row_[i].second);
  kind_ = kNone;
  first_row_.clear(), last_row_.clear(), row_.clear(), positions_.clear();
  seen_ = 0;
}

}  // namespace dxfview
