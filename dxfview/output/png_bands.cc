#include "output/png_bands.h"

#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <new>

#include "output/png_bins.h"
#include "output/png_chunk.h"
#include "output/png_lines.h"

namespace dxfview {
namespace {

constexpr int kMostThreads = 8;
constexpr int kLeastRows = 32;  // of a band
constexpr int kLeastPictureRows = 512;
// What a chunk holds before it is handed over, and the chunks waiting at most: a few MB.
constexpr std::size_t kChunkOps = 16384;
constexpr std::size_t kChunkPath = std::size_t(256) << 10;  // path elements of 16 bytes
constexpr long kQueued = 3;
// As the walking thread does (png_picture.cc): the memory of cairo's largest work is made sure
// of before it, every so many paintings, since cairo ends the process where it runs out.
constexpr std::size_t kRoom = std::size_t(4) << 20;
constexpr unsigned kRoomEvery = 16;

bool Room(unsigned* calls) {
  if ((*calls)++ % kRoomEvery != 0) return true;
  auto* p = static_cast<volatile char*>(std::malloc(kRoom));
  if (p == nullptr) return false;
  p[0] = 0;
  std::free(const_cast<char*>(p));
  return true;
}

// The sub-paths of path that reach rows y0 to y1 with reach pixels to spare, into out.
void Reaching(const cairo_path_t& path, double reach, int y0, int y1,
              std::vector<cairo_path_data_t>* out) {
  out->clear();
  const cairo_path_data_t* d = path.data;
  for (int i = 0; i < path.num_data;) {
    int end = i + d[i].header.length;  // the sub-path: a move and what follows up to the next
    while (end < path.num_data && d[end].header.type != CAIRO_PATH_MOVE_TO)
      end += d[end].header.length;
    double lo = INFINITY, hi = -INFINITY;
    for (int k = i; k < end; k += d[k].header.length)
      for (int p = 1; p < d[k].header.length; ++p)
        lo = std::fmin(lo, d[k + p].point.y), hi = std::fmax(hi, d[k + p].point.y);
    if (hi + reach >= y0 && lo - reach < y1) out->insert(out->end(), d + i, d + end);
    i = end;
  }
}

}  // namespace

int PaintingThreads(int h) {
  // A thread reserves address space of its own (a stack, an arena of malloc's): under a limit
  // of it, which is how the memory a picture takes is bounded, the walking thread paints.
  rlimit as{};
  if (getrlimit(RLIMIT_AS, &as) == 0 && as.rlim_cur != RLIM_INFINITY) return 0;
  cpu_set_t cpus;
  int n = 1;
  if (sched_getaffinity(0, sizeof cpus, &cpus) == 0) n = CPU_COUNT(&cpus);
  // A small picture's threads cost more than they paint: a tile of 256 rows painted by
  // eight was slower, and each thread's arena of malloc's took the server's memory from 18 to
  // 32 MB.
  if (h < kLeastPictureRows) return 0;
  n = std::min({n, kMostThreads, h / kLeastRows});
  return n >= 2 ? n : 0;
}

Painter::Painter(cairo_t* cr, cairo_surface_t* surface, int w, int h, int threads)
    : cr_(cr), surface_(surface), w_(w), h_(h) {
  cairo_surface_flush(surface_);  // its pixels are written without cairo too (Lines)
  if (threads <= 0) return;
  tolerance_ = cairo_get_tolerance(cr);
  face_ = cairo_font_face_reference(cairo_get_font_face(cr));
  font_ = cairo_font_options_create();
  cairo_get_font_options(cr, font_);
  done_.assign(std::size_t(threads), 0);
  spare_.reserve(std::size_t(kQueued));  // so that a chunk given back takes no memory
  status_.assign(std::size_t(threads), CAIRO_STATUS_SUCCESS);
  try {
    for (int i = 0; i < threads; ++i) {
      const int y0 = int(long(h) * i / threads), y1 = int(long(h) * (i + 1) / threads);
      threads_.emplace_back(&Painter::Band, this, i, y0, y1);
    }
    open_ = NewChunk();
    bands_ = true;
  } catch (const std::exception&) {
    // No thread to be had (a limit on the process's memory or threads): those started end
    // with nothing to paint, and the walking thread paints.
    {
      std::lock_guard<std::mutex> lock(mutex_);
      finished_ = true;
    }
    ready_.notify_all();
    for (std::thread& t : threads_) t.join();
    threads_.clear();
  }
}

Painter::~Painter() {
  if (bands_) Finish();
  if (face_ != nullptr) cairo_font_face_destroy(face_);
  if (font_ != nullptr) cairo_font_options_destroy(font_);
}

void Painter::Stroke() {
  if (!bands_) return cairo_stroke(cr_);
  Record(Painting::kStroke, 0, 0, nullptr);
  cairo_new_path(cr_);
}

void Painter::Fill() {
  if (!bands_) return cairo_fill(cr_);
  Record(Painting::kFill, 0, 0, nullptr);
  cairo_new_path(cr_);
}

void Painter::FillPreserve() {
  if (!bands_) return cairo_fill_preserve(cr_);
  Record(Painting::kFill, 0, 0, nullptr);
}

void Painter::ShowText(const char* utf8, double y0, double y1) {
  if (!bands_) return cairo_show_text(cr_, utf8);
  Record(Painting::kText, y0, y1, utf8);
}

void Painter::Lines(const double* xy, std::size_t n, double width, std::uint32_t rgb, double x0,
                    double y0, double x1, double y1) {
  if (!bands_) {
    const Rows rows{reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(surface_)),
                    std::size_t(cairo_image_surface_get_stride(surface_)) / 4,
                    w_,
                    h_,
                    0,
                    h_};
    if (rows.data != nullptr) StrokeThin(rows, xy, n, width, rgb);
    return;
  }
  if (!open_) open_ = NewChunk();
  PaintChunk& c = *open_;
  Painting op{};
  op.kind = Painting::kLines;
  op.y0 = y0, op.y1 = y1, op.x0 = float(x0), op.x1 = float(x1);
  op.width = width, op.rgb = rgb;
  op.first = c.points.size(), op.count = n;
  c.points.insert(c.points.end(), xy, xy + 2 * n);
  c.ops.push_back(op);
  if (c.ops.size() >= kChunkOps || c.points.size() >= 2 * kChunkPath) Submit();
}

void Painter::Glyphs(const std::vector<PlacedGlyph>& glyphs, const std::shared_ptr<GlyphPool>& pool,
                     std::uint32_t rgb, double y0, double y1, std::size_t made) {
  if (glyphs.empty()) return;
  if (!open_) open_ = NewChunk();
  PaintChunk& c = *open_;
  Painting op{};
  op.kind = Painting::kGlyphs;
  // The box of their masks, which is all their ink: tighter than the text's.
  int gx0 = INT_MAX, gy0 = INT_MAX, gx1 = INT_MIN, gy1 = INT_MIN;
  for (const PlacedGlyph& g : glyphs) {
    gx0 = std::min(gx0, g.x), gy0 = std::min(gy0, g.y);
    gx1 = std::max(gx1, g.x + g.mask->w), gy1 = std::max(gy1, g.y + g.mask->h);
  }
  op.y0 = std::fmax(y0, gy0), op.y1 = std::fmin(y1, gy1);
  op.rgb = rgb;
  op.first = c.glyphs.size(), op.count = glyphs.size();
  c.glyphs.insert(c.glyphs.end(), glyphs.begin(), glyphs.end());
  if (c.pools.empty() || c.pools.back() != pool) c.pools.push_back(pool);
  c.made += made;
  c.ops.push_back(op);
  if (c.ops.size() >= kChunkOps || c.glyphs.size() >= kChunkPath / 4 || c.made >= kRoom) Submit();
}

void Painter::Record(int kind, double y0, double y1, const char* utf8) {
  if (!open_) open_ = NewChunk();  // where making the next one ran out of memory
  PaintChunk& c = *open_;
  Painting op{};
  op.kind = kind;
  CairoPainting cop{};
  cairo_get_matrix(cr_, &cop.m);
  cairo_pattern_get_rgba(cairo_get_source(cr_), &cop.r, &cop.g, &cop.b, &cop.a);
  if (kind == Painting::kText) {
    cairo_get_font_matrix(cr_, &cop.font);
    cairo_get_current_point(cr_, &cop.x, &cop.y);
    cop.text = c.text.size(), cop.bytes = std::char_traits<char>::length(utf8);
    c.text.append(utf8, cop.bytes + 1);  // with its NUL, for the bands
    op.y0 = y0, op.y1 = y1;
  } else {
    cop.width = cairo_get_line_width(cr_);
    cop.cap = cairo_get_line_cap(cr_);
    cop.join = cairo_get_line_join(cr_);
    cop.miter = cairo_get_miter_limit(cr_);
    cop.rule = cairo_get_fill_rule(cr_);
    const int n = cairo_get_dash_count(cr_);
    cop.dash = c.dash.size(), cop.dashes = std::size_t(n > 0 ? n : 0);
    c.dash.resize(cop.dash + cop.dashes);
    if (n > 0) cairo_get_dash(cr_, c.dash.data() + cop.dash, &cop.dash_offset);
    cairo_identity_matrix(cr_);
    cairo_path_t* path = cairo_copy_path(cr_);
    cairo_set_matrix(cr_, &cop.m);
    if (path->status != CAIRO_STATUS_SUCCESS) {
      cairo_path_destroy(path);
      return;
    }
    cop.path = c.path.size(), cop.path_size = std::size_t(path->num_data);
    c.path.insert(c.path.end(), path->data, path->data + path->num_data);
    double lo = INFINITY, hi = -INFINITY;
    for (int i = 0; i < path->num_data; i += path->data[i].header.length)
      for (int k = 1; k < path->data[i].header.length; ++k)
        lo = std::fmin(lo, path->data[i + k].point.y),
        hi = std::fmax(hi, path->data[i + k].point.y);
    cairo_path_destroy(path);
    // A stroke's ink reaches past its points half its width, or at a corner as far as the
    // miter limit lets it; its width in pixels at most is the matrix's stretch.
    double reach = 1;
    if (kind == Painting::kStroke) {
      const double sum =
          cop.m.xx * cop.m.xx + cop.m.yx * cop.m.yx + cop.m.xy * cop.m.xy + cop.m.yy * cop.m.yy;
      const double stretch = std::sqrt(sum);  // not less than the largest singular value
      reach += cop.width * stretch * std::fmax(cop.miter, 1) / 2;
    }
    op.y0 = lo - reach, op.y1 = hi + reach, cop.reach = reach;
    if (!std::isfinite(op.y0) || !std::isfinite(op.y1)) op.y0 = -INFINITY, op.y1 = INFINITY;
  }
  op.first = c.cairo.size();
  c.cairo.push_back(cop);
  c.ops.push_back(op);
  if (c.ops.size() >= kChunkOps || c.path.size() >= kChunkPath || c.text.size() >= kChunkPath)
    Submit();
}

// Chunks painted by every band are used again, with the memory they have: a new one would be
// new pages, each a fault to the system.
std::unique_ptr<PaintChunk> Painter::NewChunk() {
  {
    std::lock_guard<std::mutex> lock(spare_mutex_);
    if (!spare_.empty()) {
      std::unique_ptr<PaintChunk> c = std::move(spare_.back());
      spare_.pop_back();
      return c;
    }
  }
  return std::make_unique<PaintChunk>();  // a tile's few paintings take little
}

void Painter::Recycle(const PaintChunk* done) {
  std::unique_ptr<PaintChunk> c(const_cast<PaintChunk*>(done));
  c->ops.clear(), c->cairo.clear(), c->path.clear(), c->dash.clear(), c->text.clear(),
      c->points.clear();
  c->glyphs.clear(), c->pools.clear();  // masks no longer kept go now
  c->made = 0;
  std::lock_guard<std::mutex> lock(spare_mutex_);
  if (spare_.size() < std::size_t(kQueued)) spare_.push_back(std::move(c));
}

void Painter::Submit() {
  if (!open_ || open_->ops.empty()) return;
  std::shared_ptr<const PaintChunk> chunk(open_.release(),
                                          [this](const PaintChunk* c) { Recycle(c); });
  std::unique_lock<std::mutex> lock(mutex_);
  taken_.wait(lock, [&] { return submitted_ - first_ < kQueued; });
  queue_.push_back(std::move(chunk));
  ++submitted_;
  ready_.notify_all();
}

cairo_status_t Painter::Finish() {
  if (!bands_) {
    cairo_surface_mark_dirty(surface_);  // Lines painted without cairo
    return cairo_status(cr_);
  }
  bands_ = false;
  bool lost = false;  // the last chunk, where there was no memory to hand it over
  try {
    Submit();
  } catch (const std::bad_alloc&) {
    lost = true;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    finished_ = true;
  }
  ready_.notify_all();
  for (std::thread& t : threads_) t.join();
  threads_.clear();
  open_.reset();
  cairo_surface_mark_dirty(surface_);
  if (lost) return CAIRO_STATUS_NO_MEMORY;
  for (cairo_status_t s : status_)
    if (s != CAIRO_STATUS_SUCCESS) return s;
  return cairo_status(cr_);
}

void Painter::Band(int index, int y0, int y1) {
  unsigned char* data = cairo_image_surface_get_data(surface_);
  const int stride = cairo_image_surface_get_stride(surface_);
  cairo_surface_t* band = cairo_image_surface_create_for_data(
      data + std::size_t(y0) * std::size_t(stride), CAIRO_FORMAT_RGB24, w_, y1 - y0, stride);
  cairo_t* cr = cairo_create(band);
  cairo_set_tolerance(cr, tolerance_);
  cairo_set_font_face(cr, face_);
  cairo_set_font_options(cr, font_);
  cairo_matrix_t shift;
  cairo_matrix_init_translate(&shift, 0, -y0);
  unsigned calls = 0;
  std::vector<cairo_path_data_t> mine;
  Bins bins;
  bool failed = cairo_status(cr) != CAIRO_STATUS_SUCCESS;
  for (long next = 0;; ++next) {
    std::shared_ptr<const PaintChunk> chunk;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      ready_.wait(lock, [&] { return next < submitted_ || finished_; });
      if (next >= submitted_) break;
      chunk = queue_[std::size_t(next - first_)];
    }
    const std::size_t count = chunk->ops.size();
    for (std::size_t k = 0; k < count; ++k) {
      const Painting& op = chunk->ops[k];
      if (op.thin()) {
        std::size_t end = k + 1;
        while (end < count && chunk->ops[end].thin()) ++end;
        if (!failed)
          PaintRun(
              *chunk, k, end,
              {reinterpret_cast<std::uint32_t*>(data), std::size_t(stride) / 4, w_, h_, y0, y1},
              &bins);
        k = end - 1;
        continue;
      }
      if (failed || op.y1 < y0 || op.y0 >= y1) continue;
      const CairoPainting& cop = chunk->cairo[op.first];
      if (!Room(&calls)) {
        failed = true;
        status_[std::size_t(index)] = CAIRO_STATUS_NO_MEMORY;
        continue;
      }
      cairo_matrix_t m;
      cairo_matrix_multiply(&m, &cop.m, &shift);
      cairo_set_source_rgba(cr, cop.r, cop.g, cop.b, cop.a);
      if (op.kind == Painting::kText) {
        cairo_set_matrix(cr, &m);
        cairo_set_font_matrix(cr, &cop.font);
        cairo_move_to(cr, cop.x, cop.y);
        cairo_show_text(cr, chunk->text.c_str() + cop.text);
        cairo_new_path(cr);
      } else {
        cairo_set_matrix(cr, &shift);
        cairo_new_path(cr);
        cairo_path_t path = {CAIRO_STATUS_SUCCESS,
                             const_cast<cairo_path_data_t*>(chunk->path.data() + cop.path),
                             int(cop.path_size)};
        // A stroke of many entities (png_batches.h) spans the picture: a band strokes those of
        // its sub-paths that reach its rows, each stroked alone as it would be in the whole.
        if (op.kind == Painting::kStroke) {
          try {
            Reaching(path, cop.reach, y0, y1, &mine);
          } catch (const std::bad_alloc&) {
            failed = true;
            status_[std::size_t(index)] = CAIRO_STATUS_NO_MEMORY;
            continue;
          }
          path.data = mine.data(), path.num_data = int(mine.size());
        }
        cairo_append_path(cr, &path);
        cairo_set_matrix(cr, &m);
        if (op.kind == Painting::kFill) {
          cairo_set_fill_rule(cr, cop.rule);
          cairo_fill(cr);
        } else {
          cairo_set_line_width(cr, cop.width);
          cairo_set_line_cap(cr, cop.cap);
          cairo_set_line_join(cr, cop.join);
          cairo_set_miter_limit(cr, cop.miter);
          cairo_set_dash(cr, cop.dashes > 0 ? chunk->dash.data() + cop.dash : nullptr,
                         int(cop.dashes), cop.dash_offset);
          cairo_stroke(cr);
        }
      }
      if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
        failed = true;
        status_[std::size_t(index)] = cairo_status(cr);
      }
    }
    std::lock_guard<std::mutex> lock(mutex_);
    done_[std::size_t(index)] = next + 1;
    const long least = *std::min_element(done_.begin(), done_.end());
    while (first_ < least) queue_.pop_front(), ++first_;
    taken_.notify_all();
  }
  cairo_destroy(cr);
  cairo_surface_destroy(band);
}

}  // namespace dxfview
