// The tile of level 0 (the whole drawing, 256 pixels) drawn during the walk that builds the
// index at start, so that its first fetch, which would walk and draw every entity again, is
// served from the kept tiles.
#ifndef DXFVIEW_SERVE_LEVEL0_TILE_H_
#define DXFVIEW_SERVE_LEVEL0_TILE_H_

#include <functional>
#include <string>
#include <vector>

#include "reading/reader.h"
#include "serve/tile_index.h"

namespace dxfview::serve {

constexpr int kTileSide = 256;  // pixels

// The kept tiles' key of tile z/x/y with no layer hidden.
std::string TileKey(int z, long long x, long long y);

// Builds index with one walk of list, which also draws the level-0 tile of tiling into *png
// as the route draws it (empty when it could not be drawn or was given up). go_on is asked as
// the walk enters each group; once it says false, the drawing is given up and the walk only
// builds the index. Returns what index.Build returns.
bool IndexWithLevel0(ServedList& list, TileIndex& index, const std::vector<Layer>& layers,
                     const Box& bounds, const Tiling& tiling,
                     const std::function<bool(long group)>& go_on, std::string* png);

}  // namespace dxfview::serve

#endif  // DXFVIEW_SERVE_LEVEL0_TILE_H_
