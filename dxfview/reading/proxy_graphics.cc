// An ACAD_PROXY_ENTITY's graphics (its 310 chunks, joined): an 8-byte head (the stream's size
// and its number of commands), then commands, each its size in bytes (with its own 8), its type
// and its data, little-endian. Read here: circles (2), arcs (4), polylines (6), polygons (7),
// polylines with a normal (32), and the transformations that place them (29 pushes a 4x4
// matrix, 31 pops it) and the colour of what follows (14); the rest (texts, meshes, shells,
// other attributes) is passed over. A command that does not fit the stream ends it there.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "reading/figures.h"

namespace dxfview {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr std::size_t kMaxMatrices = 64;

struct Stream {
  const char* p;
  std::size_t n, at = 0;
  bool ok = true;
  double Real() {
    double v = 0;
    if (at + 8 > n) return ok = false, 0.0;
    std::memcpy(&v, p + at, 8);  // little-endian, as the machines dxfview runs on
    at += 8;
    return std::isfinite(v) ? v : (ok = false, 0.0);
  }
  std::uint32_t Long() {
    std::uint32_t v = 0;
    if (at + 4 > n) return ok = false, 0u;
    std::memcpy(&v, p + at, 4);
    at += 4;
    return v;
  }
};

struct Matrix {  // x' = m[0] x + m[1] y + m[3], y' = m[4] x + m[5] y + m[7] (z left out)
  double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  void Apply(double* x, double* y) const {
    const double px = *x, py = *y;
    *x = m[0] * px + m[1] * py + m[3];
    *y = m[4] * px + m[5] * py + m[7];
  }
  double det() const { return m[0] * m[5] - m[1] * m[4]; }
};

class Proxy {
 public:
  explicit Proxy(std::vector<FigureEdge>* out) : out_(out) { stack_.emplace_back(); }

  void Command(std::uint32_t type, Stream s) {
    switch (type) {
      case 2: {  // circle: centre, radius, normal
        const double cx = s.Real(), cy = s.Real();
        s.Real();
        const double r = s.Real();
        if (s.ok && r > 0) Arc(cx, cy, r, 0, 2 * kPi);
        break;
      }
      case 4: {  // arc: centre, radius, normal, start vector, sweep (radians) about the normal
        const double cx = s.Real(), cy = s.Real();
        s.Real();
        const double r = s.Real();
        s.Real(), s.Real();
        const double nz = s.Real(), sx = s.Real(), sy = s.Real();
        s.Real();
        const double sweep = s.Real();
        if (!s.ok || !(r > 0) || (sx == 0 && sy == 0)) break;
        // Seen from above, an arc about a normal pointing down turns clockwise.
        Arc(cx, cy, r, std::atan2(sy, sx), nz < 0 ? -sweep : sweep);
        break;
      }
      case 6:
      case 7:
      case 32: {  // count, then that many points (a 32's normal after them)
        const std::uint32_t count = s.Long();
        if (!s.ok || count > (s.n - s.at) / 24) break;
        double fx = 0, fy = 0, lx = 0, ly = 0;
        for (std::uint32_t i = 0; i < count; ++i) {
          double x = s.Real(), y = s.Real();
          s.Real();
          if (!s.ok) return;
          top().Apply(&x, &y);
          if (i == 0)
            fx = x, fy = y;
          else
            Edge(lx, ly, x, y, 0);
          lx = x, ly = y;
        }
        if (type == 7 && count > 2) Edge(lx, ly, fx, fy, 0);
        break;
      }
      case 29: {  // a matrix, row by row, that applies until it is popped
        Matrix m;
        for (double& v : m.m) v = s.Real();
        if (s.ok && stack_.size() < kMaxMatrices) stack_.push_back(m);
        break;
      }
      case 31:
        if (stack_.size() > 1) stack_.pop_back();
        break;
      case 14: {  // the colour of what follows (ACI; beyond 256, by layer)
        const std::uint32_t c = s.Long();
        if (s.ok) colour_ = c <= 256 ? int(c) : 256;
        break;
      }
      default:
        break;
    }
  }

 private:
  const Matrix& top() const { return stack_.back(); }
  void Edge(double x0, double y0, double x1, double y1, double bulge) {
    if (out_->size() < kMaxFigureEdges) out_->push_back(FigureEdge{x0, y0, x1, y1, bulge, colour_});
  }
  // From angle a0 through sweep (counter-clockwise when positive), in pieces of at most half a
  // turn, each a bulge; a full turn or more is a circle.
  void Arc(double cx, double cy, double r, double a0, double sweep) {
    if (!std::isfinite(sweep) || sweep == 0) return;
    if (std::fabs(sweep) >= 2 * kPi) sweep = 2 * kPi;
    const int pieces = std::fabs(sweep) > kPi ? 2 : 1;
    const double step = sweep / pieces, bulge = std::tan(step / 4) * (top().det() < 0 ? -1 : 1);
    double x0 = cx + r * std::cos(a0), y0 = cy + r * std::sin(a0);
    top().Apply(&x0, &y0);
    for (int k = 1; k <= pieces; ++k) {
      double x = cx + r * std::cos(a0 + step * k), y = cy + r * std::sin(a0 + step * k);
      top().Apply(&x, &y);
      Edge(x0, y0, x, y, bulge);
      x0 = x, y0 = y;
    }
  }

  std::vector<FigureEdge>* out_;
  std::vector<Matrix> stack_;
  int colour_ = -1;  // the entity's own, until the stream sets one
};

}  // namespace

void ProxyEdges(const std::string& stream, std::vector<FigureEdge>* out) {
  Proxy proxy(out);
  std::size_t at = 8;
  while (at + 8 <= stream.size() && out->size() < kMaxFigureEdges) {
    Stream head{stream.data() + at, 8};
    const std::uint32_t size = head.Long(), type = head.Long();
    if (size < 8 || size > stream.size() - at) break;
    proxy.Command(type, Stream{stream.data() + at + 8, size - 8});
    at += size;
  }
}

}  // namespace dxfview
