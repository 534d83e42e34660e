// Runs one section of the MSVC-ABI test host, named by the first argument.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "host.h"

namespace host {

namespace {
// The mask keeps the low byte, so the value wraps as n grows: n = 100, k = 1 gives 731 & 0xff =
// 219. AddNth and IsNth both come through here, so they agree whether char is signed or not.
char ChOf(int n, int k) {
  return char((n * 7 + k * 31) & 0xff);
}
// Every value is a multiple of 1/8, which a double holds exactly, so IsNth can compare with != and
// no tolerance.
double ValOf(int n, int k) {
  return n * 1.5 + k * 0.125;
}
}  // namespace

void AddNth(DISPLIST& list, int n, char* text) {
  list.Add(ChOf(n, 1), ChOf(n, 2), ChOf(n, 3), ChOf(n, 4), ValOf(n, 1), ValOf(n, 2), ValOf(n, 3),
           ValOf(n, 4), ValOf(n, 5), n ^ 0x5a5a, text);
}

// A mismatch is printed but not added to failures; the caller has to check the result.
bool IsNth(const ENTITA* rec, int n) {
  const char* bad = nullptr;
  if (rec == nullptr)
    bad = "no record";
  else if (rec->Ch1 != ChOf(n, 1) || rec->Ch2 != ChOf(n, 2) || rec->Ch3 != ChOf(n, 3) ||
           rec->Ch4 != ChOf(n, 4))
    bad = "Ch1..Ch4";
  else if (rec->Val1 != ValOf(n, 1) || rec->Val2 != ValOf(n, 2) || rec->Val3 != ValOf(n, 3) ||
           rec->Val4 != ValOf(n, 4) || rec->Val5 != ValOf(n, 5))
    bad = "Val1..Val5";
  else if (rec->IVal != (n ^ 0x5a5a))
    bad = "IVal";
  if (bad != nullptr) std::fprintf(stderr, "record %d: %s differs\n", n, bad);
  return bad == nullptr;
}

// Record 0 gets an empty text, not null. Record 7 gets 917 bytes; record 35 gets 4585 % 2401 =
// 2184, which the list cuts.
char* TextOf(int n, char* t) {
  if (n % 7 != 0) return nullptr;
  const int len = n * 131 % 2401;
  for (int k = 0; k < len; ++k) t[k] = char('a' + (n + k) % 26);
  t[len] = '\0';
  return t;
}

bool AddRange(DISPLIST& list, int from, int to) {
  char t[2401];
  for (int n = from; n < to; ++n) {
    char* text = TextOf(n, t);
    // GetErr keeps the first failure, so an earlier cut text would otherwise be blamed on this
    // record.
    list.ClearErr();
    AddNth(list, n, text);
    const int want = text != nullptr && std::strlen(text) > 2047 ? DL_ERR_TEXTCUT : DL_OK;
    if (!CHECK_EQ(list.GetErr(), want)) {
      std::fprintf(stderr, "  adding record %d\n", n);
      return false;
    }
  }
  // Drops a cut reported by the last record, so callers can expect DL_OK afterwards.
  list.ClearErr();
  return true;
}

int WalkChecked(DISPLIST& list) {
  char t[2401];
  int n = 0;
  for (ENTITA* e = list.First(); e != nullptr; e = list.Next(), ++n) {
    if (!IsNth(e, n)) break;
    // The continue still runs the loop's ++n, while a break skips it, so n counts only records
    // that were right.
    if (TextOf(n, t) == nullptr) continue;
    t[2047] = '\0';  // as the list stores it
    if (std::strcmp(list.GetEntText(e), t) != 0) {
      std::fprintf(stderr, "record %d: text differs\n", n);
      break;
    }
  }
  return n;
}

bool FileExists(const char* path) {
  return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

namespace {
void RemoveTree(const char* dir) {
  char pattern[MAX_PATH], path[MAX_PATH];
  std::snprintf(pattern, sizeof pattern, "%s\\*", dir);
  WIN32_FIND_DATAA found;
  HANDLE h = FindFirstFileA(pattern, &found);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      // Following ".." would climb out of dir and delete its siblings.
      if (std::strcmp(found.cFileName, ".") == 0 || std::strcmp(found.cFileName, "..") == 0)
        continue;
      std::snprintf(path, sizeof path, "%s\\%s", dir, found.cFileName);
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveTree(path);
      else
        DeleteFileA(path);
    } while (FindNextFileA(h, &found));
    FindClose(h);
  }
  // Succeeds only on an empty directory, hence the contents go first and the search handle is
  // closed.
  RemoveDirectoryA(dir);
}
}  // namespace

ScratchDir::ScratchDir() {
  static int made = 0;
  char base[MAX_PATH];
  const DWORD len = GetTempPathA(sizeof base, base);
  // GetTempPathA ends its result with a backslash, so the format adds none. Process id and counter
  // keep names apart between runs and within one.
  std::snprintf(path_, sizeof path_, "%sdisplist-msvc-%lu-%d", len != 0 ? base : ".\\",
                GetCurrentProcessId(), made++);
  CHECK(CreateDirectoryA(path_, nullptr));
}

ScratchDir::~ScratchDir() {
  RemoveTree(path_);
}

}  // namespace host

int main(int argc, char** argv) {
  static const struct {
    const char* name;
    void (*run)();
  } sections[] = {{"layout", host::Layout}, {"dispatch", host::Dispatch},
                  {"paths", host::Paths},   {"texts", host::Texts},
                  {"copies", host::Copies}, {"failures", host::Failures},
                  {"files", host::Files}};
  for (const auto& s : sections) {
    // Testing argc first keeps argv[1] from being read when it is absent; such calls fall through
    // to the usage text and exit code 2.
    if (argc != 2 || std::strcmp(argv[1], s.name) != 0) continue;
    s.run();
    if (host::failures == 0) std::printf("%s: ok\n", s.name);
    return host::failures == 0 ? 0 : 1;
  }
  std::fprintf(stderr, "usage: %s layout|dispatch|paths|texts|copies|failures|files\n", argv[0]);
  return 2;
}
