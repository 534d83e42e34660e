// The file a picture is written to. A city plan's SVG runs to a gigabyte and more, written once
// and not read back by dxfview: left to the page cache, every 4 KB of it takes a page of memory
// not used before, and keeps it dirty until the kernel gets round to it (on the machine the
// benchmark ran on, 2.4 s of system time for 1.3 GB, more than reading it back would take).
// Written through this file, the picture goes to disk as it grows, and the pages well behind its
// end are given back once they are there, so that a few tens of megabytes serve the whole file.
#ifndef DXFVIEW_PICTURE_FILE_H_
#define DXFVIEW_PICTURE_FILE_H_

#include <cstddef>
#include <cstdio>

namespace dxfview {

// Kept in the page cache behind the end of the file, and written back at a time.
constexpr std::size_t kPictureBehind = std::size_t(64) << 20;
constexpr std::size_t kPictureStep = std::size_t(16) << 20;

// Opens path for writing (created, or emptied), a megabyte of buffer at a time; null and errno
// when it cannot be opened. Close it with std::fclose, whose result, with std::ferror before it,
// says whether all of it was written. One picture file is open at a time.
FILE* OpenPicture(const char* path);
// The same for a file already open for writing, which the stream then owns (and closes).
FILE* OpenPicture(int fd);

}  // namespace dxfview

#endif  // DXFVIEW_PICTURE_FILE_H_
