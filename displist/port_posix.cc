// POSIX platform layer.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "displist/fault.h"
#include "displist/port.h"

namespace displist {
namespace port {
namespace {

bool IsDir(const char* path) {
  struct stat st;
  return path != nullptr && *path != '\0' && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

void* AllocBlock(std::size_t n, DL_HMEM* handle) {
  void* p = fault::Hit(fault::kAlloc) ? nullptr : new (std::nothrow) unsigned char[n]();
  *handle = p;
  return p;
}

void FreeBlock(DL_HMEM handle) {
  delete[] static_cast<unsigned char*>(handle);
}

namespace {
constexpr char kSuffix[] = "XXXXXX";  // what mkostemp makes unique
}  // namespace

bool TempDir(const char* prefix, char* dir, std::size_t cap) {
  if (fault::Hit(fault::kTempDir)) return false;
  const char* d = std::getenv("TMP");
  if (!IsDir(d)) d = std::getenv("TMPDIR");
  if (!IsDir(d)) d = "/tmp";
  // Absolute, so that the names still lead to the files after the host changes its working
  // directory; the bound applies to the path the names are made from.
  char abs[PATH_MAX];
  if (realpath(d, abs) == nullptr || !IsDir(abs)) return false;
  const std::size_t len = std::strlen(abs);
  if (len + 1 > cap) return false;
  const std::size_t sep = abs[len - 1] == '/' ? 0 : 1;
  if (len + sep + std::strlen(prefix) + sizeof kSuffix > std::size_t(PATH_MAX)) return false;
  std::memcpy(dir, abs, len + 1);
  return true;
}

namespace {
FileId IdOf(const struct stat& st) {
  FileId id;
  id.volume = std::uint64_t(st.st_dev);
  id.index = std::uint64_t(st.st_ino);
  return id;
}
}  // namespace

int CreateTempFile(const char* dir, const char* prefix, char** name) {
  const std::size_t dlen = std::strlen(dir), plen = std::strlen(prefix);
  char path[PATH_MAX];
  if (dlen + 1 + plen + sizeof kSuffix > sizeof path) return DL_ERR_NOTMPDIR;
  std::memcpy(path, dir, dlen);
  std::size_t at = dlen;
  if (at == 0 || path[at - 1] != '/') path[at++] = '/';
  std::memcpy(path + at, prefix, plen);
  std::memcpy(path + at + plen, kSuffix, sizeof kSuffix);
  // mkostemp creates with O_EXCL and mode 0600 and picks another name on a collision;
  // close-on-exec from the start, so that a fork and exec in another thread of the host never
  // inherits the file.
  int fd = fault::Hit(fault::kCreate) ? (errno = EEXIST, -1) : mkostemp(path, O_CLOEXEC);
  if (fd < 0) return errno == EEXIST ? DL_ERR_NONAME : DL_ERR_CREATE;
  fault::Created(fd);
  // The identity of the file, so that each transfer can tell it from one put in its place.
  struct stat st;
  int rc = fstat(fd, &st) == 0 ? DL_OK : DL_ERR_CREATE;
  char* made = nullptr;
  if (rc == DL_OK) {
    NameTag tag;
    tag.id = IdOf(st);
    tag.creator = std::int64_t(getpid());
    made = MakeName(path, at + plen + sizeof kSuffix - 1, tag);
    if (made == nullptr) rc = DL_ERR_NOMEM;
  }
  if (close(fd) != 0 && rc == DL_OK) rc = DL_ERR_CREATE;
  if (rc != DL_OK) {
    unlink(path);
    FreeName(made);
    return rc;
  }
  *name = made;
  return DL_OK;
}

void RemoveFile(const char* name) {
  // A child of the host that forked has the parent's lists, names and tags included, but not
  // their files.
  if (TagOf(name).creator == std::int64_t(getpid())) unlink(name);
}

namespace {

int OpenRetrying(const char* name, int flags) {
  int fd;
  do {
    fd = open(name, flags);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace

File OpenFile(const char* name) {
  File f;
  if (fault::Hit(fault::kOpen)) return f;
  // A symbolic link put in place of a list's file is not followed: the transfer fails instead
  // of writing into whatever the link names, and goes on once the file is back.
  const int flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW;
#ifdef O_NOATIME
  // Nothing else reads these files, and after the write-back of a switch every read would
  // otherwise stamp the inode again. Only the file's owner may ask; anyone else opens plainly.
  f.fd = OpenRetrying(name, flags | O_NOATIME);
  if (f.fd < 0 && errno == EPERM)
#endif
    f.fd = OpenRetrying(name, flags);
  if (f.fd < 0) return f;
  fault::Opened(f.fd);
  // The name may lead to another file than the one created (re-created, or a hard link put in
  // its place): such a file is refused before a byte moves, as a missing one is.
  struct stat st;
  if (fault::Hit(fault::kFileId) || fstat(f.fd, &st) != 0 || !(IdOf(st) == TagOf(name).id)) {
    close(f.fd);
    f.fd = -1;
  }
  return f;
}

namespace {

bool WriteAll(int fd, std::int64_t off, const char* p, std::size_t n) {
  while (n > 0) {
    ssize_t w = pwrite(fd, p, n, off_t(off));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    off += w;
    n -= std::size_t(w);
  }
  return true;
}

bool ReadAll(int fd, std::int64_t off, char* p, std::size_t n, std::size_t* got) {
  *got = 0;
  while (n > 0) {
    ssize_t r = pread(fd, p, n, off_t(off));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return false;
    if (r == 0) break;
    p += r;
    off += r;
    n -= std::size_t(r);
    *got += std::size_t(r);
  }
  return true;
}

}  // namespace

bool WriteAt(File f, std::int64_t off, const void* data, std::size_t n) {
  const char* p = static_cast<const char*>(data);
  fault::Mode how;
  if (fault::Hit(fault::kWrite, &how)) {
    if (how == fault::kShort) WriteAll(f.fd, off, p, n / 2);
    return false;
  }
  return WriteAll(f.fd, off, p, n);
}

bool ReadAt(File f, std::int64_t off, void* data, std::size_t n, std::size_t* got) {
  char* p = static_cast<char*>(data);
  fault::Mode how;
  if (fault::Hit(fault::kRead, &how)) {
    *got = 0;
    return how == fault::kShort && ReadAll(f.fd, off, p, n / 2, got);
  }
  return ReadAll(f.fd, off, p, n, got);
}

bool CloseFile(File f) {
  bool closed = close(f.fd) == 0;
  return !fault::Hit(fault::kClose) && closed;
}

}  // namespace port
}  // namespace displist
