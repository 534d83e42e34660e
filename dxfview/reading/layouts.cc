#include "reading/layouts.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "reading/dxf/groups.h"
#include "reading/reader.h"
#include "reading/tables.h"

namespace dxfview {
namespace {

constexpr double kPi = 3.14159265358979323846;
// What paper space may hold, at most: a drawing's are a title block, notes and a few viewports.
// Kept whether a layout is drawn or not (the reader does not know), so kept small.
constexpr std::size_t kMaxPaperBytes = std::size_t(32) << 20;
constexpr std::size_t kMaxViewports = 4096;
constexpr std::size_t kMaxLayouts = 4096;
constexpr std::size_t kMaxClipPoints = std::size_t(1) << 20;
constexpr int kArcPieces = 16;     // a bulged piece of a clip's outline
constexpr int kCirclePieces = 64;  // a circle that clips
// The block the paper-space entities of ENTITIES go into: a name no DXF block can have.
constexpr char kEntitiesBlock[] = "<paper space entities>";

}  // namespace

void Layouts::Layer(const std::string& name, const std::string& handle) {
  if (!handle.empty() && layer_names_.size() < (std::size_t(1) << 20)) layer_names_[handle] = name;
}

void Layouts::BlockRecord(const std::string& name, const std::string& handle,
                          const std::vector<std::pair<int, std::string>>& references) {
  if (handle.empty() || records_named_.size() >= (std::size_t(1) << 20)) return;
  records_named_[handle] = name;
  for (const auto& [code, ref] : references)
    if (code == 340) record_layout_[handle] = ref;
}

void Layouts::Object(const std::string& kind, const dxf::Groups& g, const std::string& handle,
                     const std::vector<std::pair<int, std::string>>& references, bool in_paper,
                     const std::string& owner) {
  if (kind == "VIEWPORT") {
    // In paper space only: a VIEWPORT of model space or of another block is nothing printed.
    if (!in_paper && owner.compare(0, 12, "*PAPER_SPACE") != 0) return;
    if (viewports_.size() >= kMaxViewports) {
      ++viewports_not_kept_;
      return;
    }
    Viewport v;
    v.cx = g.Real(10, 0), v.cy = g.Real(20, 0), v.w = g.Real(40, 0), v.h = g.Real(41, 0);
    v.vx = g.Real(12, 0), v.vy = g.Real(22, 0), v.vh = g.Real(45, 0), v.twist = g.Real(51, 0);
    v.tx = g.Real(17, 0), v.ty = g.Real(27, 0);
    v.top = g.Real(16, 0) == 0 && g.Real(26, 0) == 0 && g.Real(36, 1) > 0;
    v.id = g.Int(69, 0), v.status = g.Int(68, 1), v.flags = g.Int(90, 0);
    for (const auto& [code, ref] : references) {
      if (code == 340 && v.clip.empty()) v.clip = ref;
      if (code == 331 || code == 341) v.frozen.push_back(ref);
    }
    v.owner = in_paper ? std::string() : owner;
    viewports_.push_back(std::move(v));
  } else if (kind == "LAYOUT") {
    if (list_.size() >= kMaxLayouts) return;
    LayoutEntry l;
    l.name = g.String(1, "");
    l.tab = g.Int(71, 0);
    l.order = long(list_.size());
    l.handle = handle;
    for (const auto& [code, ref] : references)
      if (code == 330 || code == 331) l.references.push_back(ref);
    list_.push_back(std::move(l));
  }
}

// The pieces of the bulged arc from the outline's last point to (x, y), without either.
void Layouts::ClipArc(double x, double y) {
  double cx, cy, r, a0, a1;
  if (clip_->empty() || clip_bulge_ == 0 ||
      !BulgeArc(clip_->back().first, clip_->back().second, x, y, clip_bulge_, &cx, &cy, &r, &a0,
                &a1))
    return;
  // The arc turns by 4 atan(bulge), counter-clockwise when positive.
  const double from = std::atan2(clip_->back().second - cy, clip_->back().first - cx);
  const double turn = 4 * std::atan(clip_bulge_);
  for (int i = 1; i < kArcPieces; ++i) {
    const double a = from + turn * i / kArcPieces;
    clip_->emplace_back(cx + r * std::cos(a), cy + r * std::sin(a));
  }
}

// A closed polyline's last piece, back to its first point, bulges as its last vertex says.
void Layouts::CloseClip() {
  if (clip_ != nullptr && clip_closed_ && clip_->size() >= 2 &&
      clip_points_ + kArcPieces <= kMaxClipPoints) {
    ClipArc(clip_->front().first, clip_->front().second);
    clip_points_ += kArcPieces;
  }
  clip_ = nullptr;
}

void Layouts::ClipStart(const std::string& handle, bool closed) {
  CloseClip();
  if (handle.empty() || clip_points_ >= kMaxClipPoints) return;
  clip_ = &clips_[handle];
  clip_->clear();
  clip_closed_ = closed;
  clip_bulge_ = 0;
}

// A bulged piece is its arc in straight pieces; the polygon closes by itself.
void Layouts::ClipPoint(double x, double y, double bulge) {
  if (clip_ == nullptr || !InRange(x) || !InRange(y)) return;
  if (clip_points_ + kArcPieces + 1 > kMaxClipPoints) {
    clip_->clear(), clip_ = nullptr;
    return;
  }
  ClipArc(x, y);
  clip_->emplace_back(x, y);
  clip_points_ += kArcPieces;
  clip_bulge_ = InRange(bulge) ? bulge : 0;
}

void Layouts::ClipCircle(const std::string& handle, double cx, double cy, double r) {
  CloseClip();
  if (handle.empty() || !(r > 0) || !InRange(r) || !InRange(cx) || !InRange(cy) ||
      clip_points_ + kCirclePieces > kMaxClipPoints)
    return;
  std::vector<std::pair<double, double>>& c = clips_[handle];
  c.clear();
  for (int i = 0; i < kCirclePieces; ++i) {
    const double a = 2 * kPi * i / kCirclePieces;
    c.emplace_back(cx + r * std::cos(a), cy + r * std::sin(a));
  }
  clip_points_ += kCirclePieces;
}

bool Layouts::Keep(const ENTITA& e, const char* text, std::int32_t* at) {
  const std::size_t bytes = sizeof e + sizeof(std::string) + (text ? std::strlen(text) : 0);
  if (bytes_ + bytes > kMaxPaperBytes) {
    if (!Continues(e.Ch1)) ++not_kept_;
    return false;
  }
  bytes_ += bytes;
  *at = std::int32_t(records_.size());
  records_.push_back(e);
  texts_.emplace_back(text ? text : "");
  return true;
}

void Layouts::Finish(Tables& tables) {
  CloseClip();
  // A layout's block: the block record whose 340 names it, or the one it names.
  for (LayoutEntry& l : list_) {
    for (const auto& [record, layout] : record_layout_)
      if (layout == l.handle && records_named_.count(record)) l.block = records_named_[record];
    for (const std::string& ref : l.references)
      if (l.block.empty() && records_named_.count(ref)) l.block = records_named_[ref];
    l.block = Tables::Key(l.block);
    l.active = l.block == "*PAPER_SPACE";
  }
  // Model space's own layout is no paper.
  list_.erase(std::remove_if(list_.begin(), list_.end(),
                             [](const LayoutEntry& l) {
                               return l.block == "*MODEL_SPACE" ||
                                      (l.block.empty() && Tables::Key(l.name) == "MODEL");
                             }),
              list_.end());
  // A drawing without LAYOUT objects (R12) that has paper space has one layout, as CAD names
  // it.
  if (list_.empty() && (!records_.empty() || !viewports_.empty())) {
    LayoutEntry l;
    l.name = "Layout1";
    l.block = "*PAPER_SPACE";
    l.active = true;
    list_.push_back(l);
  }
  std::stable_sort(list_.begin(), list_.end(),
                   [](const LayoutEntry& a, const LayoutEntry& b) { return a.tab < b.tab; });
  for (const LayoutEntry& l : list_)
    if (!l.block.empty()) block_index_[l.block] = tables.BlockIndex(l.block);
  if (!records_.empty()) entities_block_ = tables.BlockIndex(kEntitiesBlock);
  for (Viewport& v : viewports_) {
    for (const std::string& h : v.frozen) {
      const auto it = layer_names_.find(h);
      if (it != layer_names_.end()) v.frozen_layers.push_back(tables.LayerIndex(it->second));
    }
    // Clipped by the entity it names where its flags say so (65536), when that entity is one
    // that encloses an area; else by its rectangle.
    if (v.flags & 65536) {
      const auto it = clips_.find(v.clip);
      if (it != clips_.end() && it->second.size() >= 3) v.boundary = it->second;
    }
  }
}

const LayoutEntry* Layouts::Find(const std::string& name) const {
  if (name.empty()) return list_.empty() ? nullptr : &list_.front();
  const std::string key = Tables::Key(name);
  for (const LayoutEntry& l : list_)
    if (Tables::Key(l.name) == key) return &l;
  return nullptr;
}

std::vector<Viewport> Layouts::ViewportsOf(const LayoutEntry& l) const {
  std::vector<Viewport> out;
  for (const Viewport& v : viewports_)
    if ((l.active && v.owner.empty()) || (!l.block.empty() && v.owner == l.block)) out.push_back(v);
  return out;
}

std::int32_t Layouts::BlockOf(const LayoutEntry& l) const {
  const auto it = block_index_.find(l.block);
  return it == block_index_.end() ? -1 : it->second;
}

}  // namespace dxfview
