// A drawing in creation order, not in space, gives every group a box the size of the drawing,
// and the index then sends every tile to every group. Such a list is copied in spatial order:
// the records every picture needs (block definitions, pens) first, as they were, then the
// entities of model space with their records, ordered by the Z-order key of where each begins
// on a 64 x 64 grid over the drawing, so that neighbours share groups. The copy is made in
// bounded memory, in two passes through 64 lists each: by the key's first six bits, then within
// each of those by the next six.
#ifndef DXFVIEW_SERVE_SPATIAL_ORDER_H_
#define DXFVIEW_SERVE_SPATIAL_ORDER_H_

#include <memory>
#include <string>

#include "serve/tile_index.h"

namespace dxfview::serve {

// The share of the drawing's square a group's box covers, from 0 to 1, and its mean over the
// groups.
double BoxSpread(const Box& box, const Tiling& tiling);
double GroupSpread(const TileIndex& index, const Tiling& tiling);

// The spread past which a list is copied in spatial order.
constexpr double kMaxSpread = 0.05;

// The copy of in, or null with why when a list failed.
std::unique_ptr<ServedList> SpatialCopy(ServedList& in, const Tiling& tiling, std::string* why);

}  // namespace dxfview::serve

#endif  // DXFVIEW_SERVE_SPATIAL_ORDER_H_
