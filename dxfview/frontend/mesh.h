// The edges of POLYLINE meshes, from their vertices as they come: a polygon mesh (flag 16) is
// its M x N grid, a polyface mesh (flag 64) its faces' edges. Only a row of the grid, or the
// positions a polyface's faces can name, are held.
#ifndef DXFVIEW_MESH_H_
#define DXFVIEW_MESH_H_

#include <functional>
#include <utility>
#include <vector>

namespace dxfview {

class MeshEdges {
 public:
  using Edge = std::function<void(double x0, double y0, double x1, double y1)>;
  explicit MeshEdges(Edge edge) : edge_(std::move(edge)) {}

  // A polygon mesh of m rows of n vertices, closed across its rows and its columns as asked.
  void StartGrid(long m, long n, bool closed_m, bool closed_n);
  // A polyface mesh.
  void StartFaces();
  bool active() const { return kind_ != kNone; }
  // A vertex: its flags (group 70) and, for a face record, its indices (groups 71-74).
  void Vertex(double x, double y, int flags, const int index[4]);
  // The mesh ends: the edges that close a grid across its rows.
  void Finish();

 private:
  using Point = std::pair<double, double>;
  void GridVertex(double x, double y);
  enum Kind { kNone, kGrid, kFaces } kind_ = kNone;
  Edge edge_;
  long m_ = 0, n_ = 0, seen_ = 0;
  bool closed_m_ = false, closed_n_ = false;
  std::vector<Point> first_row_, last_row_, row_;  // grid rows
  std::vector<Point> positions_;                   // a polyface's
};

}  // namespace dxfview

#endif  // DXFVIEW_MESH_H_
