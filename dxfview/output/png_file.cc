#include "output/png_file.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

namespace dxfview {
namespace {

// No row filter and zlib's fastest level: on a city plan of 100,000 entities (2000 x 1434
// pixels) a quarter of the instructions of cairo's writer and a file 4 % smaller than its; every
// filter, and run-length matching, came out slower and larger there.
constexpr int kLevel = 1;
// Rows a piece holds: a piece starts with no history, which costs the file little at this
// length, and a round of pieces (one a thread) is all that is held compressed at once.
constexpr int kPieceRows = 128;

// libpng reports an error by calling this, which must not return: it jumps back to WritePng.
void OnError(png_structp png, png_const_charp message) {
  auto* error = static_cast<std::string*>(png_get_error_ptr(png));
  if (error->empty()) *error = message;
  png_longjmp(png, 1);
}
void OnWarning(png_structp, png_const_charp) {}

// Rows y0 to y1 as the PNG's image data has them (a filter byte, then red, green and blue),
// compressed as raw deflate blocks that end on a byte (the last piece ends the stream), and
// the Adler-32 of what they hold.
struct Piece {
  std::vector<unsigned char> out;
  uLong adler = 1;
  uLong bytes = 0;
  bool ok = false;
  bool memory = true;  // false: there was none for it
};

// On a thread of its own, where an exception would end the process: memory that runs out is
// said in piece.
void Compress(const unsigned char* rows, int w, int stride, int y0, int y1, bool last,
              Piece* piece) {
  std::vector<unsigned char> row;
  try {
    row.resize(1 + std::size_t(w) * 3);
    // zlib's bound of a stream, more than raw blocks and one flush take.
    piece->out.resize(compressBound(uLong(row.size()) * uLong(y1 - y0)) + 64);
  } catch (const std::bad_alloc&) {
    piece->memory = false;
    return;
  }
  z_stream z{};
  if (deflateInit2(&z, kLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    piece->memory = false;  // zlib's own state is all it allocates
    return;
  }
  z.next_out = piece->out.data();
  z.avail_out = uInt(piece->out.size());
  bool ok = true;
  for (int y = y0; y < y1 && ok; ++y) {
    const unsigned char* p = rows + std::size_t(y) * std::size_t(stride);
    unsigned char* o = row.data();
    *o++ = 0;  // no filter
    for (int x = 0; x < w; ++x, p += 4, o += 3) {
      std::uint32_t v;
      std::memcpy(&v, p, 4);
      o[0] = static_cast<unsigned char>(v >> 16);
      o[1] = static_cast<unsigned char>(v >> 8);
      o[2] = static_cast<unsigned char>(v);
    }
    piece->adler = adler32(piece->adler, row.data(), uInt(row.size()));
    piece->bytes += uLong(row.size());
    z.next_in = row.data();
    z.avail_in = uInt(row.size());
    const int flush = y + 1 < y1 ? Z_NO_FLUSH : last ? Z_FINISH : Z_SYNC_FLUSH;
    const int r = deflate(&z, flush);
    ok = (r == Z_OK || r == Z_STREAM_END) && z.avail_in == 0;
  }
  piece->out.resize(piece->out.size() - z.avail_out);
  piece->ok = ok && z.avail_out > 0;
  deflateEnd(&z);
}

// Rows y0 onwards, in pieces of kPieceRows, one a piece of round, compressed at once: the
// first piece by this thread, the others by threads of their own (or this one where none can be
// started). The number of pieces made.
int CompressRound(const unsigned char* rows, int w, int h, int stride, int y0,
                  std::vector<Piece>* round) {
  int n = 0;
  std::vector<std::thread> helpers;
  for (int y = y0; n < int(round->size()) && y < h; ++n, y += kPieceRows) {
    const int y1 = std::min(h, y + kPieceRows);
    Piece* piece = &(*round)[std::size_t(n)];
    *piece = Piece{};
    auto work = [=] { Compress(rows, w, stride, y, y1, y1 == h, piece); };
    if (n == 0) continue;
    try {
      helpers.emplace_back(work);
    } catch (const std::exception&) {
      work();
    }
  }
  Compress(rows, w, stride, y0, std::min(h, y0 + kPieceRows), y0 + kPieceRows >= h, &(*round)[0]);
  for (std::thread& t : helpers) t.join();
  return n;
}

}  // namespace

bool WritePng(FILE* out, const unsigned char* rows, int w, int h, int stride, std::string* error,
              int threads) {
  error->clear();
  // What is held compressed at once, a round of pieces: made before libpng's jump point, whose
  // frame holds no object that frees memory.
  std::vector<Piece> round;
  try {
    round.resize(std::size_t(std::max(threads, 1)));
  } catch (const std::bad_alloc&) {
    *error = "out of memory";
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, error, OnError, OnWarning);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    *error = "out of memory";
    return false;
  }
  // Nothing below changes a local that is read after a jump back here.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, out);
  png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // One zlib stream across the image data chunks: its header, the pieces' blocks in order, and
  // the Adler-32 of all the rows, made of the pieces' own.
  static const unsigned char kHeader[2] = {0x78, 0x01};  // deflate, 32 KB window, fastest
  png_write_chunk(png, reinterpret_cast<png_const_bytep>("IDAT"), kHeader, 2);
  uLong adler = 1;
  for (int y = 0; y < h; y += kPieceRows * int(round.size())) {
    const int n = CompressRound(rows, w, h, stride, y, &round);
    for (int i = 0; i < n; ++i) {
      const Piece& piece = round[std::size_t(i)];
      if (!piece.ok) png_error(png, piece.memory ? "cannot compress the picture" : "out of memory");
      png_write_chunk(png, reinterpret_cast<png_const_bytep>("IDAT"), piece.out.data(),
                      piece.out.size());
      adler = adler32_combine(adler, piece.adler, z_off_t(piece.bytes));
    }
  }
  const unsigned char end[4] = {
      static_cast<unsigned char>(adler >> 24), static_cast<unsigned char>(adler >> 16),
      static_cast<unsigned char>(adler >> 8), static_cast<unsigned char>(adler)};
  png_write_chunk(png, reinterpret_cast<png_const_bytep>("IDAT"), end, 4);
  png_write_chunk(png, reinterpret_cast<png_const_bytep>("IEND"), nullptr, 0);
  png_write_flush(png);
  png_destroy_write_struct(&png, &info);
  if (std::fflush(out) != 0 || std::ferror(out)) {
    *error = "cannot write the file";
    return false;
  }
  return true;
}

}  // namespace dxfview
