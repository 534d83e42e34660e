/*
 * Turns a stream of strokes in mixed pens into fewer, longer cairo strokes. Add copies cairo's
 * path in pixels, finds or frees a slot for its pen, paints the held paths it would overlap,
 * claims the tiles it reaches and appends its data to the slot. The map from tile to slot and each
 * slot's own tile list mirror each other, and Paint undoes both when it hands a path to the stroke
 * callback. Whatever is painted directly must be preceded by Clear or ClearForPath, and Finish
 * must come last, since held strokes are not in the picture until then.
 */
#include "output/png_batches.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace dxfview {
namespace {

constexpr int kTile = 8;  // pixels: about the reach of a stroke's ink past its points
// Paths held at once: the pens a drawing's layers give, most often.
constexpr int kSlots = 8;
// A stroke whose pieces reach more tiles than this does not own them: it is held alone, in
// conflict with every other path, as a long line across the picture is.
constexpr long kWideTiles = 256;
// Something painted at once over more tiles than this has every held path painted first.
constexpr long kClearTiles = 4096;

}  // namespace

// Tile counts round up, so a width of 20 pixels gives 3 columns, and a size of zero still gives
// one tile.
StrokeBatches::StrokeBatches(cairo_t* cr, int w, int h, std::size_t segments,
                             std::function<void(const Pen&)> stroke)
    : cr_(cr),
      columns_((std::max(w, 1) + kTile - 1) / kTile),
      rows_((std::max(h, 1) + kTile - 1) / kTile),
      segments_(segments),
      stroke_(std::move(stroke)),
      owner_(std::size_t(columns_) * std::size_t(rows_), 0),
      held_(kSlots) {}

// The corners t are inclusive: with 3 columns, x from -3 to 9.5 gives columns 0 to 1, and x up to
// 30 is cut to column 2.
bool StrokeBatches::Tiles(double x0, double y0, double x1, double y1, int* t) const {
  if (!(x0 <= x1) || !(y0 <= y1)) return false;  // NaN too
  if (x1 < 0 || y1 < 0 || x0 >= columns_ * double(kTile) || y0 >= rows_ * double(kTile))
    return false;
  auto clamp = [](double v, int n) { return int(std::fmin(std::fmax(v / kTile, 0), n - 1)); };
  t[0] = clamp(x0, columns_), t[1] = clamp(y0, rows_);
  t[2] = clamp(x1, columns_), t[3] = clamp(y1, rows_);
  return true;
}

// Frees the slot's tiles and strokes what it holds, if anything. Cairo's current path is lost when
// there is something to stroke, so a caller that still needs its path copies it beforehand.
void StrokeBatches::Paint(int slot) {
  Held& h = held_[std::size_t(slot)];
  for (std::uint32_t t : h.tiles) owner_[t] = 0;
  h.tiles.clear();
  if (wide_ == slot) wide_ = -1;
  h.wide = false;
  if (h.data.empty()) return;
  cairo_new_path(cr_);
  // The held points are pixels, so they are appended under the identity matrix. The restore brings
  // back the caller's matrix but leaves the path, which is not part of cairo's saved state.
  cairo_save(cr_);
  cairo_identity_matrix(cr_);
  cairo_path_t path = {CAIRO_STATUS_SUCCESS, h.data.data(), int(h.data.size())};
  cairo_append_path(cr_, &path);
  cairo_restore(cr_);
  h.data.clear();
  stroke_(h.pen);
  cairo_new_path(cr_);
}

void StrokeBatches::ClearTiles(const int* t, int except) {
  for (int r = t[1]; r <= t[3]; ++r)
    for (int c = t[0]; c <= t[2]; ++c) {
      const int o = owner_[std::size_t(r) * std::size_t(columns_) + std::size_t(c)];
      // Paint zeroes every tile of that path, so the rest of the box no longer sees it and it is
      // painted once.
      if (o != 0 && o - 1 != except) Paint(o - 1);
    }
}

void StrokeBatches::Add(const Pen& pen, double margin) {
  cairo_matrix_t m;
  cairo_get_matrix(cr_, &m);
  // Under the identity matrix the copy comes out in pixels, so strokes built under different
  // matrices can share one held path.
  cairo_identity_matrix(cr_);
  cairo_path_t* path = cairo_copy_path(cr_);
  cairo_set_matrix(cr_, &m);
  cairo_new_path(cr_);
  if (path->status != CAIRO_STATUS_SUCCESS || path->num_data == 0) {
    cairo_path_destroy(path);
    return;
  }
  int slot = -1, empty = -1, oldest = 0;
  for (int i = 0; i < kSlots; ++i) {
    const Held& h = held_[std::size_t(i)];
    // An emptied slot keeps its old pen, so a match counts only while the slot holds data.
    if (!h.data.empty() && h.pen == pen) slot = i;
    if (h.data.empty() && empty < 0) empty = i;
    if (h.used < held_[std::size_t(oldest)].used) oldest = i;
  }
  // A new pen takes an empty slot, or else the one least recently added to, whose path is painted
  // to make room.
  if (slot < 0) {
    slot = empty >= 0 ? empty : oldest;
    Paint(slot);
    held_[std::size_t(slot)].pen = pen;
  }
  Held& h = held_[std::size_t(slot)];
  h.used = ++clock_;
  // A path's data holds a header and up to three points per segment.
  if (h.data.size() + std::size_t(path->num_data) > 4 * segments_) Paint(slot);
  if (!std::isfinite(margin) || margin < 0) margin = 0;

  // The boxes of the pieces, in tiles.
  std::vector<int>& boxes = boxes_;
  boxes.clear();
  long reach = 0;
  bool outside_only = true;
  double px = 0, py = 0, sx = 0, sy = 0;
  // Boxes one piece from the current point px, py through its n points. For a curve these include
  // the control points, whose hull encloses it.
  auto piece = [&](const double* xy, int n) {
    double x0 = px, y0 = py, x1 = px, y1 = py;
    for (int i = 0; i < n; ++i) {
      x0 = std::fmin(x0, xy[2 * i]), x1 = std::fmax(x1, xy[2 * i]);
      y0 = std::fmin(y0, xy[2 * i + 1]), y1 = std::fmax(y1, xy[2 * i + 1]);
    }
    int t[4];
    if (Tiles(x0 - margin, y0 - margin, x1 + margin, y1 + margin, t)) {
      outside_only = false;
      // Counts the whole box, even for a diagonal: from 0,0 to 130,130 without margin it is 17 by
      // 17, 289 tiles, which is already wide.
      reach += long(t[2] - t[0] + 1) * long(t[3] - t[1] + 1);
      boxes.insert(boxes.end(), t, t + 4);
    }
  };
  for (int i = 0; i < path->num_data; i += path->data[i].header.length) {
    const cairo_path_data_t* d = &path->data[i];
    double xy[6];
    switch (d->header.type) {
      case CAIRO_PATH_MOVE_TO:
        px = sx = d[1].point.x, py = sy = d[1].point.y;
        xy[0] = px, xy[1] = py;
        piece(xy, 1);
        break;
      case CAIRO_PATH_LINE_TO:
        xy[0] = d[1].point.x, xy[1] = d[1].point.y;
        piece(xy, 1);
        px = xy[0], py = xy[1];
        break;
      case CAIRO_PATH_CURVE_TO:
        for (int k = 0; k < 3; ++k) xy[2 * k] = d[k + 1].point.x, xy[2 * k + 1] = d[k + 1].point.y;
        piece(xy, 3);
        px = xy[4], py = xy[5];
        break;
      case CAIRO_PATH_CLOSE_PATH:
        // Closing draws a line back to the sub-path's start, which therefore needs a box too.
        xy[0] = sx, xy[1] = sy;
        piece(xy, 1);
        px = sx, py = sy;
        break;
    }
  }
  if (reach > kWideTiles) {
    // Everything held reaches it, most likely: all of it goes first.
    for (int i = 0; i < kSlots; ++i)
      if (i != slot) Paint(i);
    h.wide = true;
    wide_ = slot;
  } else if (!outside_only) {
    // A wide path's tiles are not all in the map, so ClearTiles could miss it.
    if (wide_ >= 0 && wide_ != slot) Paint(wide_);
    for (std::size_t b = 0; b < boxes.size(); b += 4) {
      const int* t = &boxes[b];
      ClearTiles(t, slot);
      for (int r = t[1]; r <= t[3]; ++r)
        for (int c = t[0]; c <= t[2]; ++c) {
          const std::size_t k = std::size_t(r) * std::size_t(columns_) + std::size_t(c);
          if (owner_[k] == 0)
            owner_[k] = std::uint8_t(slot + 1), h.tiles.push_back(std::uint32_t(k));
        }
    }
  }
  // Appended only after the conflicting paths are painted, so this stroke lands on top of them. A
  // stroke wholly outside the picture is appended too, but claims no tiles.
  h.data.insert(h.data.end(), path->data, path->data + path->num_data);
  cairo_path_destroy(path);
}

void StrokeBatches::Clear(double x0, double y0, double x1, double y1) {
  bool held = false;
  for (const Held& h : held_) held = held || !h.data.empty();
  if (!held) return;
  if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) {
    Finish();
    return;
  }
  int t[4];
  if (!Tiles(x0, y0, x1, y1, t)) return;
  if (wide_ >= 0) Paint(wide_);
  // For example, 520 by 512 pixels from the origin is 65 by 64 tiles, 4160, so everything is
  // painted without looking tile by tile.
  if (long(t[2] - t[0] + 1) * long(t[3] - t[1] + 1) > kClearTiles) {
    Finish();
    return;
  }
  ClearTiles(t, -1);
}

void StrokeBatches::ClearForPath(double margin) {
  double x0, y0, x1, y1;
  cairo_path_extents(cr_, &x0, &y0, &x1, &y1);
  double xs[4] = {x0, x1, x0, x1}, ys[4] = {y0, y0, y1, y1};
  double a = INFINITY, b = INFINITY, c = -INFINITY, d = -INFINITY;
  // The extents are in user units and the matrix may rotate, so all four corners are transformed
  // and boxed again in pixels.
  for (int i = 0; i < 4; ++i) {
    cairo_user_to_device(cr_, &xs[i], &ys[i]);
    a = std::fmin(a, xs[i]), c = std::fmax(c, xs[i]);
    b = std::fmin(b, ys[i]), d = std::fmax(d, ys[i]);
  }
  // Looks for a conflict first, so that the path is copied and rebuilt only when something may
  // have to be painted.
  bool any = wide_ >= 0;
  int t[4];
  const bool finite = std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d);
  if (!finite) {
    for (const Held& h : held_) any = any || !h.data.empty();
  } else if (Tiles(a - margin, b - margin, c + margin, d + margin, t)) {
    for (int r = t[1]; r <= t[3] && !any; ++r)
      for (int k = t[0]; k <= t[2] && !any; ++k)
        any = owner_[std::size_t(r) * std::size_t(columns_) + std::size_t(k)] != 0;
  }
  if (!any) return;
  // Painting the held paths discards the current one. The copy is in user units, so it returns to
  // the same place only if the stroke callback leaves the matrix as it was.
  cairo_path_t* keep = cairo_copy_path(cr_);
  if (finite)
    Clear(a - margin, b - margin, c + margin, d + margin);
  else
    Finish();
  cairo_new_path(cr_);
  if (keep->status == CAIRO_STATUS_SUCCESS) cairo_append_path(cr_, keep);
  cairo_path_destroy(keep);
}

// Leaves every slot empty and every tile free, so strokes can be added again afterwards.
void StrokeBatches::Finish() {
  for (int i = 0; i < kSlots; ++i) Paint(i);
}

}  // namespace dxfview
