// The platform layer: memory blocks, the temporary directory, temporary files and positioned
// transfers. One file per platform implements it (port_posix.cc, port_windows.cc); the build
// picks one. Nothing here is exported.
#ifndef DISPLIST_PORT_H_
#define DISPLIST_PORT_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "displist/displist.h"

namespace displist {
namespace port {

// A zero-filled block of n bytes whose address stays fixed until FreeBlock; null on failure.
void* AllocBlock(std::size_t n, DL_HMEM* handle);
void FreeBlock(DL_HMEM handle);

// The directory for temporary files: the one TMP names when that is an existing directory,
// else the system's. Absolute, with its terminating zero in cap bytes; false when there is
// none or it does not fit.
bool TempDir(char* dir, std::size_t cap);

// Creates a new, empty file whose name begins with prefix, in dir. The file did not exist
// before (it is created exclusively, owner-only, not inherited by child processes) and is
// closed again. On success *name is the absolute path, to be released with FreeName; otherwise
// a DL_ERR_ code.
int CreateTempFile(const char* dir, const char* prefix, char** name);
void FreeName(char* name);
// Deletes the file; one that is already gone is passed over.
void RemoveFile(const char* name);

// An open file during one transfer: a descriptor where the platform transfers with its own
// calls, a stream where it uses the runtime's (stream is then the one the list shows).
struct File {
  int fd = -1;
  FILE* stream = nullptr;
  bool open() const { return fd >= 0 || stream != nullptr; }
};

// Opens an existing file for one transfer, for reading and writing, unbuffered; !open() on
// failure. Nothing is allocated.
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
