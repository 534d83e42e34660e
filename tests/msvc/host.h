// The MSVC-ABI test host: a program built like a host of Microsoft's compiler, linked with
// displist.lib, that checks what such a host relies on. GoogleTest cannot be built here (it
// needs the compiled C++ library), so a failed check prints where and what, and the section
// run by `displist_msvc_host SECTION` exits non-zero.
#ifndef DISPLIST_TESTS_MSVC_HOST_H_
#define DISPLIST_TESTS_MSVC_HOST_H_

#include <displist/displist.h>

#include <cstdio>

namespace host {

inline int failures = 0;

inline bool That(bool ok, const char* what, const char* file, int line) {
  if (!ok) {
    ++failures;
    std::fprintf(stderr, "%s(%d): failed: %s\n", file, line, what);
  }
  return ok;
}
inline bool Equal(long long got, long long want, const char* what, const char* file, int line) {
  if (got != want) {
    ++failures;
    std::fprintf(stderr, "%s(%d): %s is %lld, expected %lld\n", file, line, what, got, want);
  }
  return got == want;
}

// Record n of the standard sequence: every field derives from n.
void AddNth(DISPLIST& list, int n, char* text = nullptr);
bool IsNth(const ENTITA* rec, int n);  // prints the first field that differs
// The text of record n (lengths up to 2400, some cut by the list), into t of 2401 bytes; null
// for the records that have none.
char* TextOf(int n, char* t);
// Adds records from .. to-1 with their texts; false after the first Add that reported anything
// but DL_ERR_TEXTCUT for a text longer than 2047 bytes (and that one).
bool AddRange(DISPLIST& list, int from, int to);
// Walks the whole list from First, checking records 0, 1, ... and their texts as stored (cut to
// 2047 bytes); returns how many were right before the first that was not or the end.
int WalkChecked(DISPLIST& list);

// A list whose protected state the host can read, as any derived class sees it (declaration
// order).
struct View : DISPLIST {
  using DISPLIST::BufGrup;
  using DISPLIST::BufTXBlk;
  using DISPLIST::GrupBuf;
  using DISPLIST::GrupFile;
  using DISPLIST::GrupFileName;
  using DISPLIST::GrupLoaded;
  using DISPLIST::hGrupMem;
  using DISPLIST::hTXMem;
  using DISPLIST::IterEnt;
  using DISPLIST::IterGrup;
  using DISPLIST::LastGrup;
  using DISPLIST::LastTXBlk;
  using DISPLIST::NumEnt;
  using DISPLIST::TXBuf;
  using DISPLIST::TXFile;
  using DISPLIST::TXFileName;
  using DISPLIST::TXLoaded;
  using DISPLIST::TXUsed;
};

bool FileExists(const char* path);
// A fresh directory under the system's temporary one, for a section's own files; removed with
// what it holds at the end of the scope.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  const char* path() const { return path_; }

 private:
  char path_[260];
};

// The sections, one per behaviour.
void Layout();
void Dispatch();
void Paths();
void Texts();
void Copies();
void Failures();
void Files();

}  // namespace host

#define CHECK(c) host::That((c), #c, __FILE__, __LINE__)
#define CHECK_EQ(got, want) \
  host::Equal((long long)(got), (long long)(want), #got, __FILE__, __LINE__)

#endif  // DISPLIST_TESTS_MSVC_HOST_H_
