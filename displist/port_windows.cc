// Windows platform layer: global memory for the buffers, the system's temporary directory, the
// runtime's temporary names, and unbuffered streams with 64-bit seeks for the transfers.
#include <windows.h>

#include <errno.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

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

bool TempDir(char* dir, std::size_t cap) {
  if (fault::Hit(fault::kTempDir)) return false;
  // TMP when it names an existing directory, as _tempnam will prefer it; else the system's,
  // which GetTempPathA takes from TMP or TEMP without checking that the directory exists. The
  // result counts no terminator when it fits; a larger one is the size it would need.
  const char* tmp = std::getenv("TMP");
  DWORD len = IsDir(tmp) ? GetFullPathNameA(tmp, DWORD(cap), dir, nullptr)
                         : GetTempPathA(DWORD(cap), dir);
  return len != 0 && len < cap && IsDir(dir);
}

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
    if (fd >= 0) {
      fault::Created(fd);
      if (_close(fd) == 0) {
        *name = path;
        return DL_OK;
      }
      std::remove(path);
      std::free(path);
      return DL_ERR_CREATE;
    }
    int err = errno;
    std::free(path);
    if (err != EEXIST) return DL_ERR_CREATE;
  }
  return DL_ERR_NONAME;
}

void FreeName(char* name) {
  std::free(name);
}

void RemoveFile(const char* name) {
  std::remove(name);
}

File OpenFile(const char* name) {
  File f;
  if (fault::Hit(fault::kOpen)) return f;
  f.stream = std::fopen(name, "r+b");
  // Unbuffered: each write and read goes to the file in one call, and close cannot fail on a
  // flush of data the list believes written.
  if (f.stream != nullptr && std::setvbuf(f.stream, nullptr, _IONBF, 0) != 0) {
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
