// Windows platform layer: global memory for the buffers, the system's temporary directory, the
// runtime's temporary names, and unbuffered streams with 64-bit seeks for the transfers.
#include <windows.h>

#include <errno.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "displist/fault.h"
#include "displist/port.h"

namespace displist {
namespace port {

void* AllocBlock(std::size_t n, DL_HMEM* handle) {
  *handle = nullptr;
  if (fault::Hit(fault::kAlloc)) return nullptr;
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, n);
  if (h == nullptr) return nullptr;
  void* p = GlobalLock(h);  // locked for the list's whole life, so the address stays fixed
  if (p == nullptr) {
    GlobalFree(h);
    return nullptr;
  }
  *handle = h;
  return p;
}

void FreeBlock(DL_HMEM handle) {
  GlobalUnlock(static_cast<HGLOBAL>(handle));
  GlobalFree(static_cast<HGLOBAL>(handle));
}

namespace {
bool IsDir(const char* path) {
  if (path == nullptr || *path == '\0') return false;
  DWORD attr = GetFileAttributesA(path);
  return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY) != 0;
}
}  // namespace

namespace {
// The last part of a name _tempnam makes: the prefix (at most 3 characters of it), up to four
// hex digits and ".tmp".
std::size_t NameChars(const char* prefix) {
  const std::size_t plen = std::strlen(prefix);
  return (plen < 3 ? plen : 3) + 4 + 4;
}
}  // namespace

bool TempDir(const char* prefix, char* dir, std::size_t cap) {
  if (fault::Hit(fault::kTempDir)) return false;
  // TMP when it names an existing directory, as _tempnam will prefer it; else the system's,
  // which GetTempPathA takes from TMP or TEMP without checking that the directory exists. The
  // result counts no terminator when it fits; a larger one is the size it would need.
  const char* tmp = std::getenv("TMP");
  DWORD len = IsDir(tmp) ? GetFullPathNameA(tmp, DWORD(cap), dir, nullptr)
                         : GetTempPathA(DWORD(cap), dir);
  if (len == 0 || len >= cap || !IsDir(dir)) return false;
  // The directory, a separator, the name and its terminating zero within MAX_PATH: a longer
  // directory would leave _tempnam no name to give, and is no directory for the list.
  const std::size_t sep = dir[len - 1] == '\\' || dir[len - 1] == '/' ? 0 : 1;
  return len + sep + NameChars(prefix) + 1 <= MAX_PATH;
}

namespace {

bool IdOf(int fd, FileId* id) {
  BY_HANDLE_FILE_INFORMATION info;
  HANDLE h = HANDLE(_get_osfhandle(fd));
  if (h == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(h, &info)) return false;
  id->volume = info.dwVolumeSerialNumber;
  id->index = std::uint64_t(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
  return true;
}

}  // namespace

int CreateTempFile(const char* dir, const char* prefix, char** name) {
  // _tempnam prefers the directory TMP names when it exists, and builds on it as it stands, so
  // a relative TMP gives a relative name: _fullpath makes it absolute, so that it still leads
  // to the file after the host changes its working directory. A name it returns was free only
  // when it was chosen, so the file is created exclusively and a taken name is chosen anew.
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (fault::Hit(fault::kCreate)) return DL_ERR_NONAME;
    char* given = _tempnam(dir, prefix);
    if (given == nullptr) return DL_ERR_NONAME;
    char* path = _fullpath(nullptr, given, 0);
    std::free(given);
    if (path == nullptr) return DL_ERR_NONAME;
    // Not inherited by a process that another thread of the host starts meanwhile.
    int fd = _open(path, _O_CREAT | _O_EXCL | _O_RDWR | _O_BINARY | _O_NOINHERIT,
                   _S_IREAD | _S_IWRITE);
    if (fd < 0) {
      int err = errno;
      std::free(path);
      if (err != EEXIST) return DL_ERR_CREATE;
      continue;
    }
    fault::Created(fd);
    // The identity of the file, so that each transfer can tell it from one put in its place.
    NameTag tag;
    int rc = IdOf(fd, &tag.id) ? DL_OK : DL_ERR_CREATE;
    tag.creator = std::int64_t(GetCurrentProcessId());
    char* made = rc == DL_OK ? MakeName(path, std::strlen(path), tag) : nullptr;
    if (rc == DL_OK && made == nullptr) rc = DL_ERR_NOMEM;
    if (_close(fd) != 0 && rc == DL_OK) rc = DL_ERR_CREATE;
    if (rc != DL_OK) {
      std::remove(path);
      FreeName(made);
    } else {
      *name = made;
    }
    std::free(path);
    return rc;
  }
  return DL_ERR_NONAME;
}

void RemoveFile(const char* name) {
  if (TagOf(name).creator == std::int64_t(GetCurrentProcessId())) std::remove(name);
}

File OpenFile(const char* name) {
  File f;
  if (fault::Hit(fault::kOpen)) return f;
  // Not inherited, as at creation; the stream on top of the descriptor is what the list shows.
  const int fd = _open(name, _O_RDWR | _O_BINARY | _O_NOINHERIT);
  if (fd < 0) return f;
  fault::Opened(fd);
  // The name may lead to another file than the one created (one put in its place): such a
  // file is refused before a byte moves, as a missing one is.
  FileId id;
  if (fault::Hit(fault::kFileId) || !IdOf(fd, &id) || !(id == TagOf(name).id)) {
    _close(fd);
    return f;
  }
  f.stream = _fdopen(fd, "r+b");
  if (f.stream == nullptr) {
    _close(fd);
    return f;
  }
  // Unbuffered: each write and read goes to the file in one call, and close cannot fail on a
  // flush of data the list believes written.
  if (std::setvbuf(f.stream, nullptr, _IONBF, 0) != 0) {
    std::fclose(f.stream);
    f.stream = nullptr;
  }
  return f;
}

namespace {
bool Seek(FILE* f, std::int64_t off) {
  return !fault::Hit(fault::kSeek) && _fseeki64(f, off, SEEK_SET) == 0;
}
}  // namespace

bool WriteAt(File file, std::int64_t off, const void* data, std::size_t n) {
  FILE* f = file.stream;
  if (!Seek(f, off)) return false;
  fault::Mode how;
  if (fault::Hit(fault::kWrite, &how)) {
    if (how == fault::kShort) std::fwrite(data, 1, n / 2, f);
    return false;
  }
  return std::fwrite(data, 1, n, f) == n;
}

bool ReadAt(File file, std::int64_t off, void* data, std::size_t n, std::size_t* got) {
  FILE* f = file.stream;
  *got = 0;
  if (!Seek(f, off)) return false;
  fault::Mode how;
  if (fault::Hit(fault::kRead, &how)) {
    if (how != fault::kShort) return false;
    n /= 2;
  }
  *got = std::fread(data, 1, n, f);
  return std::ferror(f) == 0;
}

bool CloseFile(File f) {
  bool closed = std::fclose(f.stream) == 0;
  return !fault::Hit(fault::kClose) && closed;
}

}  // namespace port
}  // namespace displist
