// The picture file: every byte arrives, however the writes fall across its buffer and the steps
// at which its pages are written back and given back; a failed write is reported.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "output/picture_file.h"

using dxfview::OpenPicture;

namespace {

// Of this process's own: test runs of other builds may share the directory.
std::string TempPath(const char* name) {
  const char* tmp = std::getenv("TMPDIR");
  return std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/" + std::to_string(getpid()) + "-" +
         name;
}

unsigned char At(std::size_t i) {
  return static_cast<unsigned char>((i * 2654435761u) >> 13);
}

}  // namespace

// Past two steps beyond the part kept behind the end, in pieces of odd sizes, one of them larger
// than the buffer: what is read back is what was written.
TEST(PictureFile, WritesEveryByte) {
  const std::string path = TempPath("dxfview-picture-test.bin");
  const std::size_t total = dxfview::kPictureBehind + 3 * dxfview::kPictureStep + 12345;
  FILE* f = OpenPicture(path.c_str());
  ASSERT_NE(f, nullptr);
  std::vector<unsigned char> piece;
  std::size_t at = 0;
  for (std::size_t k = 0; at < total; ++k) {
    const std::size_t n =
        std::min(total - at, k % 100 == 7 ? (std::size_t(3) << 20) : 7919 + k % 13);
    piece.resize(n);
    for (std::size_t i = 0; i < n; ++i) piece[i] = At(at + i);
    ASSERT_EQ(std::fwrite(piece.data(), 1, n, f), n);
    at += n;
  }
  EXPECT_FALSE(std::ferror(f));
  EXPECT_EQ(std::fclose(f), 0);
  FILE* in = std::fopen(path.c_str(), "rb");
  ASSERT_NE(in, nullptr);
  std::vector<unsigned char> back(std::size_t(1) << 20);
  std::size_t read = 0, wrong = 0;
  for (std::size_t n; (n = std::fread(back.data(), 1, back.size(), in)) > 0; read += n)
    for (std::size_t i = 0; i < n; ++i) wrong += back[i] != At(read + i);
  std::fclose(in);
  std::remove(path.c_str());
  EXPECT_EQ(read, total);
  EXPECT_EQ(wrong, 0u);
}

TEST(PictureFile, ReportsWhatFails) {
  errno = 0;
  EXPECT_EQ(OpenPicture(TempPath("no-such-dir-dxfview/out.svg").c_str()), nullptr);
  EXPECT_EQ(errno, ENOENT);
  // A full disk: the writes fail in the middle and at the end.
  if (FILE* f = OpenPicture("/dev/full")) {
    const std::vector<char> bytes(std::size_t(3) << 20, 'x');
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    const bool failed = std::ferror(f) != 0;
    EXPECT_TRUE(std::fclose(f) != 0 || failed);
    EXPECT_TRUE(failed);
  }
}
