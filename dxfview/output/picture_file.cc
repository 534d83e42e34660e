#include "output/picture_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <new>

namespace dxfview {
namespace {

// Static, as the stream's buffer must outlive every path that closes it.
char buffer[std::size_t(1) << 20];

#if defined(__GLIBC__)
struct Picture {
  int fd;
  off_t end = 0;      // bytes written
  off_t started = 0;  // written back up to here, or under way
  off_t dropped = 0;  // given back up to here
};

ssize_t Write(void* cookie, const char* data, std::size_t n) {
  auto* p = static_cast<Picture*>(cookie);
  std::size_t done = 0;
  while (done < n) {
    const ssize_t got = ::write(p->fd, data + done, n - done);
    if (got < 0 && errno == EINTR) continue;
    // Short, with errno set; not -1, which glibc's stream takes for a count of bytes written.
    if (got <= 0) return ssize_t(done);
    done += std::size_t(got);
  }
  p->end += off_t(n);
  // Both calls are advice: on a pipe or a file system without them they fail, and the file is
  // written all the same.
  if (p->end - p->started >= off_t(kPictureStep)) {
#if defined(__linux__)
    sync_file_range(p->fd, p->started, p->end - p->started, SYNC_FILE_RANGE_WRITE);
#endif
    p->started = p->end;
    if (p->started - p->dropped > off_t(kPictureBehind)) {
      // Pages still on their way to disk stay: the step before is asked for again.
      const off_t upto = p->started - off_t(kPictureBehind);
      const off_t from = p->dropped > off_t(kPictureStep) ? p->dropped - off_t(kPictureStep) : 0;
      posix_fadvise(p->fd, from, upto - from, POSIX_FADV_DONTNEED);
      p->dropped = upto;
    }
  }
  return ssize_t(n);
}

int Close(void* cookie) {
  auto* p = static_cast<Picture*>(cookie);
  const int rc = ::close(p->fd);
  delete p;
  return rc;
}
#endif

}  // namespace

FILE* OpenPicture(const char* path) {
#if defined(__GLIBC__)
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  return OpenPicture(fd);
#else
  FILE* f = std::fopen(path, "wb");
  if (f != nullptr) std::setvbuf(f, buffer, _IOFBF, sizeof buffer);
  return f;
#endif
}

FILE* OpenPicture(int fd) {
  FILE* f = nullptr;
#if defined(__GLIBC__)
  auto* p = new (std::nothrow) Picture{fd};
  cookie_io_functions_t io = {nullptr, Write, nullptr, Close};
  if (p != nullptr) f = fopencookie(p, "w", io);
  if (f == nullptr) {
    const int e = p != nullptr ? errno : ENOMEM;
    ::close(fd);
    delete p;
    errno = e;
    return nullptr;
  }
#else
  f = fdopen(fd, "wb");
  if (f == nullptr) {
    const int e = errno;
    ::close(fd);
    errno = e;
    return nullptr;
  }
#endif
  // glibc keeps to a page unless given a buffer.
  std::setvbuf(f, buffer, _IOFBF, sizeof buffer);
  return f;
}

}  // namespace dxfview
