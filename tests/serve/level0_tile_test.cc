// The level-0 tile is drawn during the walk that builds the index at start and kept: before any
// request, the kept tiles hold it, with the bytes of the tile drawn on demand from the list
// served (as read, or its copy in spatial order).
#include <gtest/gtest.h>

#include <random>

#include "reading/sample.h"
#include "serve/level0_tile.h"
#include "served.h"

using namespace dxfview;
using namespace dxfview::serve;

namespace {

// 20,000 lines of seven colours that cross one another (so the order they are painted in
// shows), on a grid in the order of its rows or shuffled.
std::string Lines(bool shuffled) {
  std::vector<std::string> e;
  for (int i = 0; i < 20000; ++i) {
    const int x = i % 200, y = i / 200;
    e.push_back("0\nLINE\n8\n0\n62\n" + std::to_string(1 + i % 7) + "\n10\n" +
                std::to_string(x * 5) + "\n20\n" + std::to_string(y * 5) + "\n11\n" +
                std::to_string(x * 5 + 12) + "\n21\n" + std::to_string(y * 5 + 9) + "\n");
  }
  if (shuffled) std::shuffle(e.begin(), e.end(), std::mt19937(28));
  std::string all;
  for (const auto& s : e) all += s;
  return all;
}

TEST(Level0Tile, IsKeptFromTheStartAsTheTileDrawnOnDemand) {
  const struct Case {
    const char* name;
    std::string dxf;
    bool spatial_allowed, spatial_served;
  } cases[] = {
      {"sample", SampleDrawing(), true, false},
      {"rows", Dxf(Lines(false)), true, false},
      {"shuffled, copied", Dxf(Lines(true)), true, true},
      {"shuffled, as read", Dxf(Lines(true)), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Drawing d(c.dxf, c.spatial_allowed);
    ASSERT_TRUE(d.ok());
    EXPECT_EQ(d.spatial, c.spatial_served);
    std::string kept, drawn, why;
    ASSERT_TRUE(d.store.Find(TileKey(0, 0, 0), &kept));
    ASSERT_TRUE(WindowPng(*d.list, d.index, d.read.layers, d.bounds, d.tiling.TileBox(0, 0, 0),
                          kTileSide, kTileSide, {}, &drawn, &why))
        << why;
    EXPECT_EQ(kept, drawn);
    std::string other;
    EXPECT_FALSE(d.store.Find(TileKey(1, 0, 0), &other));  // level 0 only
  }
}

}  // namespace
