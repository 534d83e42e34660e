// A list whose order says nothing of where its entities lie is served from its copy in spatial
// order: every entity is in it, a small window reads few groups, and a tile shows what the
// list as read shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "frontend/walks.h"
#include "output/png_picture.h"
#include "served.h"

using namespace dxfview;
using namespace dxfview::serve;

namespace {

// A 150 x 150 grid of short lines and, every tenth, a polyline, in a random order; wide
// apart, so that no two touch the same pixel of a tile and the order they are drawn in does
// not matter.
std::string Shuffled() {
  std::vector<std::string> e;
  for (int i = 0; i < 150; ++i)
    for (int j = 0; j < 150; ++j)
      e.push_back((i + j) % 10
                      ? Line(i * 10, j * 10, i * 10 + 3, j * 10 + 2)
                      : "0\nLWPOLYLINE\n8\n0\n90\n3\n70\n0\n10\n" + std::to_string(i * 10) +
                            "\n20\n" + std::to_string(j * 10) + "\n10\n" +
                            std::to_string(i * 10 + 2) + "\n20\n" + std::to_string(j * 10 + 3) +
                            "\n10\n" + std::to_string(i * 10 + 4) + "\n20\n" +
                            std::to_string(j * 10) + "\n");
  std::shuffle(e.begin(), e.end(), std::mt19937(28));
  std::string all;
  for (const auto& s : e) all += s;
  return all;
}

long Entities(ServedList& l) {
  Counts c;
  Extent(l, &c, nullptr);
  return c.entities;
}

TEST(SpatialOrder, AShuffledListIsServedInSpatialOrder) {
  const std::string dxf = Dxf(Shuffled());
  Drawing as_read(dxf, false), spatial(dxf);
  ASSERT_TRUE(as_read.ok());
  ASSERT_TRUE(spatial.ok());
  EXPECT_FALSE(as_read.spatial);
  EXPECT_TRUE(spatial.spatial);
  EXPECT_EQ(Entities(*spatial.list), Entities(*as_read.list));
  EXPECT_EQ(spatial.list->Groups(), as_read.list->Groups());
  const int z = spatial.tiling.max_level;
  const long long n = 1ll << z;
  long read_as_read = 0, read_spatial = 0;
  for (long long x : {n / 4, n / 2 - 1, 3 * n / 4}) {
    const Box w = spatial.tiling.TileBox(z, x, n / 2);
    SCOPED_TRACE(ExtentText(w));
    read_as_read += long(as_read.index.GroupsFor(w).size());
    read_spatial += long(spatial.index.GroupsFor(w).size());
    std::string a, b, why;
    ASSERT_TRUE(WindowPng(*as_read.list, as_read.index, as_read.read.layers, as_read.bounds, w, 256,
                          256, {}, &a, &why));
    ASSERT_TRUE(WindowPng(*spatial.list, spatial.index, spatial.read.layers, spatial.bounds, w, 256,
                          256, {}, &b, &why));
    EXPECT_EQ(a, b);
  }
  EXPECT_EQ(read_as_read, 3 * as_read.list->Groups());  // every group, every time
  EXPECT_LT(read_spatial, read_as_read / 4);
}

}  // namespace
