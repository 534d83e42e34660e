// A picture written as a PNG file, at a speed that keeps up with drawing it: cairo's own writer
// lets libpng try every row filter on every row and compresses at zlib's default level, which
// together took longer than reading and drawing a drawing of 100,000 entities. The rows are
// compressed in pieces by several threads, each piece a deflate block of its own.
#ifndef DXFVIEW_PNG_FILE_H_
#define DXFVIEW_PNG_FILE_H_

#include <cstdio>
#include <string>

namespace dxfview {

// Writes the w x h pixels at rows (cairo's RGB24: one native-endian 0xXXRRGGBB word a pixel,
// stride bytes from a row to the next) to out as an 8-bit RGB PNG, compressed by up to threads
// threads (1: by this one). False, and why in *error, when it could not be written.
bool WritePng(FILE* out, const unsigned char* rows, int w, int h, int stride, std::string* error,
              int threads = 1);

}  // namespace dxfview

#endif  // DXFVIEW_PNG_FILE_H_
