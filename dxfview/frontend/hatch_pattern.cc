#include "frontend/hatch_pattern.h"

#include <algorithm>
#include <cmath>

namespace dxfview {
namespace {

constexpr double kPi = 3.14159265358979323846;
// A line's number or a dash's period beyond this is not a double's integer any more: the
// pattern cannot be placed there (a crafted offset or dash, or a drawing far from its base).
constexpr double kMaxIndex = 4503599627370496.0;  // 2^52
constexpr int kMaxChords = 1024;                  // of an arc or a cubic
constexpr std::size_t kChunk = 4096;              // segments given to the backend at once

// Where a line of a family crosses an edge: its number and its distance along the line from
// the line's own origin.
struct Crossing {
  std::size_t family;
  double k, t;
  bool operator<(const Crossing& o) const {
    if (family != o.family) return family < o.family;
    if (k != o.k) return k < o.k;
    return t < o.t;
  }
};

int Chords(double n) {
  if (!(n >= 1)) return 1;
  return n > kMaxChords ? kMaxChords : int(std::ceil(n));
}

}  // namespace

Hatching PatternDashes(const std::vector<PatternLine>& lines, const std::vector<Loop>& loops,
                       long long cap, long long* used,
                       const std::function<void(double, double, double, double)>& dash,
                       double pixel) {
  *used = 0;
  // The pieces a hatch takes: none past the cap, so that a hatch refused takes only what it
  // did.
  auto take = [&](double n) {
    if (double(*used) + n > double(cap)) return false;
    *used += (long long)n;
    return true;
  };
  std::size_t edges = 0;
  for (const Loop& l : loops) edges += l.size();
  // Lines denser than the picture's pixels show as a tone, not as lines: a family's ink covers
  // a pixel wide a share of the hatch of its dashes' share of its lines (a dot a pixel long)
  // over its spacing.
  double cover = 0;
  for (const PatternLine& p : lines) {
    const double a = p.deg * kPi / 180;
    const double spacing = std::fabs(-p.dx * std::sin(a) + p.dy * std::cos(a));
    // Lines that coincide would be drawn over each other without end.
    if (!std::isfinite(spacing) || spacing == 0) return Hatching::kTooMany;
    if (pixel > 0) {
      double period = 0, on = 0;
      for (double v : p.dashes) period += std::fabs(v), on += v > 0 ? v : v == 0 ? pixel : 0;
      cover += pixel / spacing * (period > 0 ? std::fmin(on / period, 1) : 1);
    }
  }
  if (pixel > 0 && cover >= 1) return Hatching::kTone;
  std::vector<Crossing> crossings;
  std::vector<double> d, t;  // each point's line number and distance along the base line
  // The crossings are counted first, and found only if the hatch can take them: a hatch
  // refused takes no more than its edges for each line of the pattern.
  double count = 0;
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 1 && !take(count)) return Hatching::kTooMany;
    for (std::size_t f = 0; f < lines.size(); ++f) {
      const PatternLine& p = lines[f];
      const double a = p.deg * kPi / 180, ux = std::cos(a), uy = std::sin(a);
      const double spacing = -p.dx * uy + p.dy * ux;  // the offset across the lines
      if (pass == 0 && !take(double(edges))) return Hatching::kTooMany;
      const double along = p.dx * ux + p.dy * uy;
      for (const Loop& l : loops) {
        d.resize(l.size()), t.resize(l.size());
        for (std::size_t i = 0; i < l.size(); ++i) {
          const double rx = l[i].first - p.x, ry = l[i].second - p.y;
          d[i] = (-rx * uy + ry * ux) / spacing;
          t[i] = rx * ux + ry * uy;
          if (!(std::fabs(d[i]) < kMaxIndex)) return Hatching::kTooMany;
        }
        // Line k crosses the edge from i to j when k lies in (d[i], d[j]] or (d[j], d[i]]: a
        // vertex on a line is counted once, by the edge that comes to it from below or above.
        for (std::size_t i = 0; i < l.size(); ++i) {
          const std::size_t j = i + 1 < l.size() ? i + 1 : 0;
          if (d[i] == d[j]) continue;
          const double lo = std::floor(std::fmin(d[i], d[j]));
          const double hi = std::floor(std::fmax(d[i], d[j]));
          if (pass == 0) {
            count += hi - lo;
            if (double(*used) + count > double(cap)) return Hatching::kTooMany;
            continue;
          }
          for (double k = lo + 1; k <= hi; k += 1) {
            const double s = (k - d[i]) / (d[j] - d[i]);
            crossings.push_back(Crossing{f, k, t[i] + s * (t[j] - t[i]) - k * along});
          }
        }
      }
    }
  }
  std::sort(crossings.begin(), crossings.end());
  // Inside lies between the first crossing of a line and the second, the third and the fourth:
  // first the dashes are counted, then drawn.
  for (int pass = 0; pass < 2; ++pass) {
    for (std::size_t i = 0; i + 1 < crossings.size();) {
      const Crossing &c0 = crossings[i], &c1 = crossings[i + 1];
      if (c0.family != c1.family || c0.k != c1.k) {  // an odd one: not met by a closed loop
        ++i;
        continue;
      }
      i += 2;
      const PatternLine& p = lines[c0.family];
      const double a = p.deg * kPi / 180, ux = std::cos(a), uy = std::sin(a);
      const double ox = p.x + c0.k * p.dx, oy = p.y + c0.k * p.dy;  // the line's origin
      double period = 0;
      for (double v : p.dashes) period += std::fabs(v);
      const double t0 = c0.t, t1 = c1.t;
      if (!(period > 0)) {  // continuous
        if (pass == 0) {
          if (!take(1)) return Hatching::kTooMany;
        } else if (t1 > t0) {
          dash(ox + t0 * ux, oy + t0 * uy, ox + t1 * ux, oy + t1 * uy);
        }
        continue;
      }
      const double m0 = std::floor(t0 / period), m1 = std::floor(t1 / period);
      if (!(std::fabs(m0) < kMaxIndex && std::fabs(m1) < kMaxIndex)) return Hatching::kTooMany;
      const double periods = m1 - m0 + 1;
      if (pass == 0) {
        if (!take(periods * double(p.dashes.size()))) return Hatching::kTooMany;
        continue;
      }
      for (double m = m0; m <= m1; m += 1) {
        double at = m * period;
        for (double v : p.dashes) {
          const double end = at + std::fabs(v);
          if (v == 0 && at >= t0 && at <= t1) {
            dash(ox + at * ux, oy + at * uy, ox + at * ux, oy + at * uy);
          } else if (v > 0) {
            const double s = std::fmax(at, t0), e = std::fmin(end, t1);
            if (s < e) dash(ox + s * ux, oy + s * uy, ox + e * ux, oy + e * uy);
          }
          at = end;
        }
      }
    }
  }
  return Hatching::kLines;
}

bool LoopsOf(const std::vector<Segment>& path, double tol, std::size_t max_points,
             std::vector<Loop>* loops) {
  loops->clear();
  Loop loop;
  std::size_t points = 0;
  double x = 0, y = 0;
  auto end_loop = [&] {
    if (loop.size() >= 3) loops->push_back(std::move(loop));
    loop.clear();
  };
  auto add = [&](double px, double py) {
    loop.emplace_back(px, py);
    return ++points <= max_points;
  };
  for (const Segment& s : path) {
    switch (s.kind) {
      case Segment::kMove:
        end_loop();
        if (!add(s.x, s.y)) return false;
        break;
      case Segment::kArc: {
        const double r = s.rx, sweep = s.t1 - s.t0;
        const double step = tol < r ? 2 * std::acos(1 - tol / r) : kPi / 2;
        const int n = Chords(std::fabs(sweep) / step);
        for (int i = 1; i < n; ++i) {
          const double a = s.t0 + sweep * i / n;
          if (!add(s.cx + r * std::cos(a), s.cy + r * std::sin(a))) return false;
        }
        if (!add(s.x, s.y)) return false;
        break;
      }
      case Segment::kCubic: {
        // Chords of a cubic lie within an eighth of its second differences over n squared.
        const double ddx = std::fmax(std::fabs(x - 2 * s.x1 + s.x2),
                                     std::fabs(s.x1 - 2 * s.x2 + s.x)),
                     ddy = std::fmax(std::fabs(y - 2 * s.y1 + s.y2),
                                     std::fabs(s.y1 - 2 * s.y2 + s.y));
        const int n = Chords(std::sqrt(0.75 * std::hypot(ddx, ddy) / tol));
        for (int i = 1; i < n; ++i) {
          const double u = double(i) / n, v = 1 - u;
          const double b0 = v * v * v, b1 = 3 * v * v * u, b2 = 3 * v * u * u, b3 = u * u * u;
          if (!add(b0 * x + b1 * s.x1 + b2 * s.x2 + b3 * s.x,
                   b0 * y + b1 * s.y1 + b2 * s.y2 + b3 * s.y))
            return false;
        }
        if (!add(s.x, s.y)) return false;
        break;
      }
      case Segment::kLine:
        if (!add(s.x, s.y)) return false;
        break;
      case Segment::kClose:
        end_loop();
        break;
    }
    if (s.kind != Segment::kClose) x = s.x, y = s.y;
  }
  end_loop();
  return true;
}

void HatchPattern::Clear() {
  lines_.clear();
  refused_ = false;
}

void HatchPattern::Take(const ENTITA& e) {
  if (e.Ch1 == kHatchLine) {
    if (lines_.size() >= kPatternLines) refused_ = true;
    if (refused_) return;
    lines_.emplace_back();
    PatternLine& l = lines_.back();
    l.x = e.Val1, l.y = e.Val2, l.deg = e.Val3, l.dx = e.Val4, l.dy = e.Val5;
    return;
  }
  if (lines_.empty() || refused_) return;
  std::vector<double>& dashes = lines_.back().dashes;
  const double v[4] = {e.Val1, e.Val2, e.Val3, e.Val4};
  const int n = e.Val5 >= 1 && e.Val5 <= 4 ? int(e.Val5) : 0;
  for (int i = 0; i < n; ++i) dashes.push_back(v[i]);
  if (dashes.size() > kPatternDashes) refused_ = true;
}

Hatching HatchPattern::Draw(const std::vector<Segment>& boundary, const Box& box,
                            const Paint& paint, double pixel, Backend& out,
                            long long* budget) const {
  if (lines_.empty() || box.empty()) return Hatching::kLines;
  if (refused_ || *budget <= 0) return Hatching::kTooMany;
  // The boundary's curves to a ten-thousandth of its size: well within a pixel of any picture
  // that shows the whole hatch.
  const double size = std::fmax(box.x1 - box.x0, box.y1 - box.y0);
  const double tol = size > 0 ? size * 1e-4 : 1e-9;
  const long long cap = std::min(kPatternPiecesPerHatch, *budget);
  std::vector<Loop> loops;
  if (!LoopsOf(boundary, tol, std::size_t(cap), &loops)) {
    *budget -= cap;
    return Hatching::kTooMany;
  }
  Paint continuous = paint;
  continuous.dashes = nullptr;  // a pattern's lines are dashed by the pattern alone
  std::vector<Segment> chunk;
  auto flush = [&] {
    if (!chunk.empty()) out.Path(chunk, continuous, 0);
    chunk.clear();
  };
  long long used = 0;
  // Counted before any is drawn: a hatch past its cap draws none.
  const Hatching shown = PatternDashes(
      lines_, loops, cap, &used,
      [&](double x0, double y0, double x1, double y1) {
        Segment m{Segment::kMove}, l{Segment::kLine};
        m.x = x0, m.y = y0, l.x = x1, l.y = y1;
        chunk.push_back(m), chunk.push_back(l);
        if (chunk.size() >= kChunk) flush();
      },
      pixel);
  flush();
  *budget -= used;
  return shown;
}

}  // namespace dxfview
