// The routes of dxfview --serve and the server's bounds: the page, Leaflet's files, tiles, the
// drawing's facts, the search over its texts, a picture of the view. Nothing else answers, and
// no part of a request names a file.
#ifndef DXFVIEW_SERVE_ROUTES_H_
#define DXFVIEW_SERVE_ROUTES_H_

#include <httplib.h>

#include <memory>
#include <mutex>
#include <string>

#include "reading/reader.h"
#include "serve/tile_index.h"
#include "serve/tiles.h"

namespace dxfview::serve {

// What --serve keeps of the drawing once it is read.
struct Served {
  // The list as read, or its copy in spatial order (spatial_order.h).
  std::unique_ptr<ServedList> list = std::make_unique<ServedList>();
  ReadResult read;
  Box extent, bounds;  // as the one-shot pictures have them
  Tiling tiling;
  TileIndex index;
  std::string name;
  bool spatial = false;  // list is the copy in spatial order
  std::mutex mutex;      // the list is used by one thread at a time, as the library requires
  TileStore store{kStoreBytes};
  // The outer levels, whose tiles read most of the list, are kept once drawn.
  static constexpr int kKeptLevels = 3;
  static constexpr std::size_t kStoreBytes = std::size_t(32) << 20;
};

// After the read: the extent, the tiling and the index, and the copy of the list in spatial
// order where its order defeats the index (and spatial allows it); false with why on a list
// that cannot be walked.
bool Prepare(Served& s, std::string* why, bool spatial = true);

struct Access {
  std::string token, bound;
  int port = 0;
};

// The bounds of requests, connections and time.
void Limit(httplib::Server& server);
void Install(httplib::Server& server, Served& served, const Access& access);

// "Z/X/Y.png" of a tile of t into z, x, y; false for anything else or a tile outside t.
bool ParseTile(const std::string& s, const Tiling& t, int* z, long long* x, long long* y);

}  // namespace dxfview::serve

#endif  // DXFVIEW_SERVE_ROUTES_H_
