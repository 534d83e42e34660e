#include "serve/level0_tile.h"

#include <cstdio>
#include <cstdlib>

#include "output/png_picture.h"

namespace dxfview::serve {

std::string TileKey(int z, long long x, long long y) {
  return std::to_string(z) + "/" + std::to_string(x) + "/" + std::to_string(y) + "|";
}

bool IndexWithLevel0(ServedList& list, TileIndex& index, const std::vector<Layer>& layers,
                     const Box& bounds, const Tiling& tiling,
                     const std::function<bool(long group)>& go_on, std::string* png) {
  png->clear();
  char* data = nullptr;
  std::size_t size = 0;
  FILE* out = open_memstream(&data, &size);
  if (out == nullptr) return index.Build(list, layers, bounds);
  bool built = false, drawing = true;
  long entered = -1;
  // The index's walk is the picture's walk: each record goes to the index's drawer, then to
  // the picture's. Every group of the level-0 window is read by the route's walk too (the
  // others draw nothing), so the picture is the route's.
  const RecordWalk walk = [&](const std::function<void(ENTITA*)>& each) {
    long handed = 0;
    built = index.Build(list, layers, bounds, [&](long g, ENTITA* r) {
      if (g != entered) entered = g, drawing = drawing && go_on(g);
      if (drawing) each(r), ++handed;
    });
    return handed;
  };
  const Box window = tiling.TileBox(0, 0, 0);
  const PngResult r =
      RenderPng(list, layers, bounds, &window, kTileSide, kTileSide, out, nullptr, nullptr, &walk);
  std::fclose(out);
  const int err = list.GetErr();
  if (built && drawing && r.error.empty() && (err == DL_OK || err == DL_ERR_TEXTCUT) &&
      data != nullptr)
    png->assign(data, size);
  std::free(data);
  return built;
}

}  // namespace dxfview::serve
