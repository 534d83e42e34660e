/*
 * Draws a window of the drawing as PNG or SVG from just the groups the index names for it, and
 * keeps finished tiles in memory. Both pictures take one path: IndexWalk picks the groups,
 * WalkGroups reads their records, a Hider flags those on hidden layers, and the backend takes the
 * result as its walk. The list's error state is cleared before a draw and read after it. TileStore
 * stands apart, under its own lock.
 */
#include "serve/tiles.h"

#include <cstdio>
#include <cstdlib>

#include "frontend/walks.h"
#include "output/png_picture.h"
#include "output/svg.h"

namespace dxfview::serve {
namespace {

// A record of a hidden layer is handed flagged hidden, as the reader flags those of a layer
// that is off; an insert's layer is in its continuation, so its head waits for it.
class Hider {
 public:
  Hider(const std::vector<char>& hidden, const std::function<void(ENTITA*)>& to)
      : hidden_(hidden), to_(to) {}
  // The pointer handed on may be to a copy, which holds good during the call alone; the list's own
  // record is left unchanged.
  void operator()(ENTITA* r) {
    // The continuation's Val5 is the insert's layer: the head goes out first, flagged or not, then
    // this record takes its normal way below.
    if (held_) {
      held_ = false;
      if (r->Ch1 == kInsertEnd && Hides(r->Val5)) head_.Ch4 = char(Flags(head_) | kHidden);
      to_(&head_);
    }
    if (hidden_.empty() || (Flags(*r) & kInBlock) || Continues(r->Ch1) || !IsEntity(r->Ch1)) {
      to_(r);
      return;
    }
    if (r->Ch1 == kInsert || r->Ch1 == kDimension) {
      head_ = *r, held_ = true;
      return;
    }
    if (!Hides(r->IVal)) {
      to_(r);
      return;
    }
    ENTITA copy = *r;
    copy.Ch4 = char(Flags(copy) | kHidden);
    to_(&copy);
  }
  // Without this, a head held when the records end would be lost.
  void Finish() {
    if (held_) to_(&head_), held_ = false;
  }

 private:
  bool Hides(double layer) const {
    return layer >= 0 && layer < double(hidden_.size()) && hidden_[std::size_t(layer)];
  }
  const std::vector<char>& hidden_;
  const std::function<void(ENTITA*)>& to_;
  ENTITA head_{};
  bool held_ = false;
};

}  // namespace

namespace {

// The walk of the groups that reach into window, with the hidden layers' entities flagged.
RecordWalk IndexWalk(ServedList& list, const TileIndex& index, const Box& window,
                     const std::vector<char>& hidden, bool* failed) {
  // The groups are chosen once, here; list, hidden and failed are referred to and must outlive the
  // walk.
  return [&list, groups = index.GroupsFor(window), &hidden,
          failed](const std::function<void(ENTITA*)>& each) {
    Hider hider(hidden, each);
    const long n = WalkGroups(
        list, groups, [&](ENTITA* r) { hider(r); }, failed);
    hider.Finish();
    return n;
  };
}

int ListError(ServedList& list) {
  // A cut text counts as success. Clearing keeps this draw's error out of the next one.
  const int err = list.GetErr() == DL_ERR_TEXTCUT ? DL_OK : list.GetErr();
  list.ClearErr();
  return err;
}

}  // namespace

bool WindowPng(ServedList& list, const TileIndex& index, const std::vector<Layer>& layers,
               const Box& bounds, const Box& window, int w, int h, const std::vector<char>& hidden,
               std::string* png, std::string* why) {
  char* data = nullptr;
  std::size_t size = 0;
  FILE* out = open_memstream(&data, &size);
  if (out == nullptr) {
    *why = "out of memory";
    return false;
  }
  bool failed = false;
  const RecordWalk walk = IndexWalk(list, index, window, hidden, &failed);
  list.ClearErr();
  const PngResult r = RenderPng(list, layers, bounds, &window, w, h, out, nullptr, nullptr, &walk);
  // open_memstream settles data and size on a flush or close, so the close must come before the
  // copy.
  std::fclose(out);
  if (data != nullptr) png->assign(data, size);
  std::free(data);
  const int err = ListError(list);
  if (!r.error.empty() || failed || err != DL_OK) {
    *why =
        !r.error.empty() ? r.error : "the display list failed (error " + std::to_string(err) + ")";
    return false;
  }
  return true;
}

bool WindowSvg(ServedList& list, const TileIndex& index, const std::vector<Layer>& layers,
               const Box& extent, const Box& bounds, const Box& window,
               const std::vector<char>& hidden, FILE* out) {
  bool failed = false;
  const RecordWalk walk = IndexWalk(list, index, window, hidden, &failed);
  list.ClearErr();
  Render(list, layers, extent, out, nullptr, &window, &bounds, nullptr, &walk);
  return ListError(list) == DL_OK && !failed;
}

bool TileStore::Find(const std::string& key, std::string* png) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = tiles_.find(key);
  if (it == tiles_.end()) return false;
  *png = it->second;
  return true;
}

void TileStore::Keep(const std::string& key, const std::string& png) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (png.size() > bound_ || tiles_.count(key)) return;
  // With a bound of 100 and tiles of 40 and 40 kept, a new one of 30 drops the first: 40 + 30
  // fits.
  while (bytes_ + png.size() > bound_ && !order_.empty()) {
    bytes_ -= tiles_[order_.front()].size();
    tiles_.erase(order_.front());
    order_.pop_front();
  }
  tiles_[key] = png;
  order_.push_back(key);
  bytes_ += png.size();
}

}  // namespace dxfview::serve
