// The PNG file written in pieces compressed by several threads reads back as the picture, for
// any number of threads and pieces that do not divide the rows.
#include <cairo.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "output/png_file.h"

using namespace dxfview;

TEST(PngFile, PiecesReadBackAsThePicture) {
  const std::string path = "png_file_test." + std::to_string(getpid()) + ".png";
  std::mt19937 random(3);
  for (int h : {1, 127, 128, 129, 300, 1000})
    for (int threads : {1, 2, 3, 8}) {
      const int w = 37;
      std::vector<std::uint32_t> pixels(std::size_t(w) * std::size_t(h));
      // Runs of a colour, as pictures have, and noise, which does not compress.
      for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = i % 97 < 60 ? 0xffffff : std::uint32_t(random()) & 0xffffff;
      FILE* f = std::fopen(path.c_str(), "wb");
      ASSERT_NE(f, nullptr);
      std::string why;
      ASSERT_TRUE(WritePng(f, reinterpret_cast<const unsigned char*>(pixels.data()), w, h, w * 4,
                           &why, threads))
          << why;
      std::fclose(f);
      cairo_surface_t* back = cairo_image_surface_create_from_png(path.c_str());
      ASSERT_EQ(cairo_surface_status(back), CAIRO_STATUS_SUCCESS) << h << " rows, " << threads;
      ASSERT_EQ(cairo_image_surface_get_width(back), w);
      ASSERT_EQ(cairo_image_surface_get_height(back), h);
      const auto* data = cairo_image_surface_get_data(back);
      const int stride = cairo_image_surface_get_stride(back);
      int wrong = 0;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const std::uint32_t p =
              reinterpret_cast<const std::uint32_t*>(data + std::size_t(y) * stride)[x];
          wrong += (p & 0xffffff) != pixels[std::size_t(y) * w + x];
        }
      EXPECT_EQ(wrong, 0) << h << " rows, " << threads << " threads";
      cairo_surface_destroy(back);
    }
  std::remove(path.c_str());
}

// A file that cannot take the picture (a full disk) is said to have failed, on any thread count.
TEST(PngFile, AFullDiskFails) {
  std::vector<std::uint32_t> pixels(std::size_t(500) * 500, 0x123456);
  for (int threads : {1, 4}) {
    FILE* f = std::fopen("/dev/full", "wb");
    if (f == nullptr) GTEST_SKIP() << "no /dev/full";
    std::string why;
    EXPECT_FALSE(WritePng(f, reinterpret_cast<const unsigned char*>(pixels.data()), 500, 500, 2000,
                          &why, threads));
    EXPECT_NE(why, "");
    std::fclose(f);
  }
}
