// The platform layer: memory blocks, the temporary directory, temporary files and positioned
// transfers. One file per platform implements it (port_posix.cc, port_windows.cc); the build
// picks one. Nothing here is exported.
#ifndef DISPLIST_PORT_H_
#define DISPLIST_PORT_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "displist/displist.h"

namespace displist {
namespace port {

// A zero-filled block of n bytes whose address stays fixed until FreeBlock; null on failure.
void* AllocBlock(std::size_t n, DL_HMEM* handle);
void FreeBlock(DL_HMEM handle);

// The directory for temporary files: the one TMP names when that is an existing directory,
// else the system's. Absolute, with its terminating zero in cap bytes; false when there is
// none, or it does not fit, or a file name made with prefix in it, with the separator and the
// terminating zero, would pass the system's bound on a path: the same rule on every platform,
// so that a directory that is too long is told apart from one that has no free name.
bool TempDir(const char* prefix, char* dir, std::size_t cap);

// Which file a name led to when it was created: device and inode, or volume serial number and
// file index.
struct FileId {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  bool operator==(const FileId& o) const { return volume == o.volume && index == o.index; }
};

// What a name made by CreateTempFile knows of its file besides the path. It is kept in front of
// the path, in the same allocation, so that it goes wherever the name goes (copies, swaps) and
// is released with it, and the class, whose layout derived classes are compiled against, keeps
// its members as they are.
struct NameTag {
  FileId id;             // the file that was created
  std::int64_t creator;  // the process that created it, the only one that deletes it
};

// A name for path (len characters) with its tag; null when there is no memory. FreeName
// releases it.
inline char* MakeName(const char* path, std::size_t len, const NameTag& tag) {
  void* block = std::malloc(sizeof(NameTag) + len + 1);
  if (block == nullptr) return nullptr;
  std::memcpy(block, &tag, sizeof tag);
  char* name = static_cast<char*>(block) + sizeof(NameTag);
  std::memcpy(name, path, len);
  name[len] = '\0';
  return name;
}
// The tag sits at the start of the allocation, so it is aligned as malloc aligns.
inline const NameTag& TagOf(const char* name) {
  return *reinterpret_cast<const NameTag*>(name - sizeof(NameTag));
}
inline void FreeName(char* name) {
  if (name != nullptr) std::free(name - sizeof(NameTag));
}

// Creates a new, empty file whose name begins with prefix, in dir. The file did not exist
// before (it is created exclusively, owner-only, not inherited by child processes) and is
// closed again. On success *name is the absolute path, to be released with FreeName; otherwise
// a DL_ERR_ code.
int CreateTempFile(const char* dir, const char* prefix, char** name);
// Deletes the file, in the process that created it only: a child process that ends, or drops
// its copies of its parent's lists, leaves the files to the parent. One that is already gone
// is passed over.
void RemoveFile(const char* name);

// An open file during one transfer: a descriptor where the platform transfers with its own
// calls, a stream where it uses the runtime's (stream is then the one the list shows).
struct File {
  int fd = -1;
  FILE* stream = nullptr;
  bool open() const { return fd >= 0 || stream != nullptr; }
};

// Opens the file a name made by CreateTempFile leads to, for one transfer: for reading and
// writing, unbuffered, not inherited by child processes. !open() on failure, and when the file
// is not the one created under that name (another was put in its place): then nothing has been
// read or written. Nothing is allocated.
File OpenFile(const char* name);
// Writes all n bytes at off; false when the write fails or is short.
bool WriteAt(File f, std::int64_t off, const void* data, std::size_t n);
// Reads up to n bytes at off into data, stopping at the end of the file; *got is the number
// read. False on a failure other than the end of the file.
bool ReadAt(File f, std::int64_t off, void* data, std::size_t n, std::size_t* got);
// False when the file could not be closed cleanly.
bool CloseFile(File f);

}  // namespace port
}  // namespace displist

#endif  // DISPLIST_PORT_H_
