// The pictures dxfview --serve sends: a window of the drawing as PNG through the PNG backend,
// walking only the groups the index gives, with layers left out; and the tiles of the outer
// levels, kept once drawn.
#ifndef DXFVIEW_SERVE_TILES_H_
#define DXFVIEW_SERVE_TILES_H_

#include <cstddef>
#include <cstdio>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "reading/reader.h"
#include "serve/tile_index.h"

namespace dxfview::serve {

// A window drawn w x h as dxfview --window draws it to PNG, without the model-space entities
// of the layers hidden (by index; empty: none). False, with why, when it could not be drawn.
bool WindowPng(ServedList& list, const TileIndex& index, const std::vector<Layer>& layers,
               const Box& bounds, const Box& window, int w, int h, const std::vector<char>& hidden,
               std::string* png, std::string* why);

// The same as SVG, written to out, as dxfview --window writes it; false when a list failed.
bool WindowSvg(ServedList& list, const TileIndex& index, const std::vector<Layer>& layers,
               const Box& extent, const Box& bounds, const Box& window,
               const std::vector<char>& hidden, FILE* out);

// Tiles kept by key, up to a bound in bytes; the oldest go first.
class TileStore {
 public:
  explicit TileStore(std::size_t bound) : bound_(bound) {}
  bool Find(const std::string& key, std::string* png);
  void Keep(const std::string& key, const std::string& png);
  std::size_t bytes() const { return bytes_; }

 private:
  std::mutex mutex_;
  std::size_t bound_, bytes_ = 0;
  std::map<std::string, std::string> tiles_;
  std::list<std::string> order_;
};

}  // namespace dxfview::serve

#endif  // DXFVIEW_SERVE_TILES_H_
