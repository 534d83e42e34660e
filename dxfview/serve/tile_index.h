// What dxfview --serve keeps beside the list so that a tile reads only the groups that reach
// into it: each group's box (the boxes of the entities with a record in it, an insert by its
// block's transformed box), the groups every picture needs (block definitions, pens, entities
// that cannot be placed), the model-space entities of each layer and the groups with texts.
#ifndef DXFVIEW_SERVE_TILE_INDEX_H_
#define DXFVIEW_SERVE_TILE_INDEX_H_

#include <displist/displist.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "reading/reader.h"
#include "records.h"

namespace dxfview::serve {

// The list with its groups reachable one by one, for walks of some of them.
class ServedList : public DISPLIST {
 public:
  long Groups() const { return long(LastGrup) + 1; }
  // Group g's records into *records, *n of them; false when it cannot be read.
  bool LoadGroup(long g, ENTITA** records, int* n);
  // For the interrupt handler, which removes them.
  void KeepFileNames() const;
};

// The pyramid of tiles: level 0 is one square tile over the drawing's bounds, each level
// doubles; tile (x, y) counts from the top left, as the web's maps do.
struct Tiling {
  double x0 = 0, y1 = 1, side = 1;  // level 0's left, top and side, in drawing units
  int max_level = 0;
  static Tiling Of(const Box& bounds, long entities);
  bool Valid(int z, long long x, long long y) const;
  Box TileBox(int z, long long x, long long y) const;
};

class TileIndex {
 public:
  // One walk of the whole list, as a picture through a window that nothing meets; each
  // record, with its group, is handed on to also when given (level0_tile.h).
  bool Build(ServedList& list, const std::vector<Layer>& layers, const Box& bounds,
             const std::function<void(long group, ENTITA*)>& also = nullptr);
  // The groups a picture of window must read, in order.
  std::vector<long> GroupsFor(const Box& window) const;
  std::vector<long> TextGroups() const;
  const std::vector<long>& layer_counts() const { return layer_counts_; }
  long groups() const { return long(boxes_.size()); }
  const std::vector<Box>& boxes() const { return boxes_; }

  // Adds box to groups first..last (as Build does); for tests.
  void Mark(long first, long last, const Box& box, bool always);

 private:
  std::vector<Box> boxes_;
  std::vector<char> always_, texts_;
  std::vector<long> layer_counts_;
};

// Walks the records of groups (in order), handing each to f; after a group passed over, the
// continuations of an entity begun there are passed over too. Returns the records handed.
long WalkGroups(ServedList& list, const std::vector<long>& groups,
                const std::function<void(ENTITA*)>& f, bool* failed);

}  // namespace dxfview::serve

#endif  // DXFVIEW_SERVE_TILE_INDEX_H_
