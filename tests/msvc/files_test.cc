// The list's two files as a host sees them: named absolutely in the directory a relative TMP
// gave, still serving after the host changes its working directory, and gone after
// destruction; and the longest directory that serves. The host and the DLL share one C
// runtime, so the host's _putenv_s reaches the list.
#include <windows.h>

#include <direct.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>

#include "host.h"

namespace host {

namespace {

bool IsAbsolute(const char* name) {
  return name[0] != '\0' && name[1] == ':' && name[2] == '\\';
}

// Whether name lies directly in dir (an absolute path).
bool InDir(const char* name, const char* dir) {
  const std::size_t n = std::strlen(dir);
  return _strnicmp(name, dir, n) == 0 && name[n] == '\\' &&
         std::strchr(name + n + 1, '\\') == nullptr;
}

// Makes the directory of length characters in root, through directories of its own.
bool MakeDirOfLength(const char* root, std::size_t length, char* dir) {
  std::size_t n = std::strlen(root);
  std::memcpy(dir, root, n);
  while (length - n > 150) {
    dir[n++] = '\\';
    for (int k = 0; k < 100; ++k) dir[n++] = 'd';
    dir[n] = '\0';
    if (!CreateDirectoryA(dir, nullptr)) return false;
  }
  dir[n++] = '\\';
  while (n < length) dir[n++] = 'e';
  dir[n] = '\0';
  return CreateDirectoryA(dir, nullptr) != 0;
}

// A directory serves when it, a separator, an 11-character name and the terminating zero fit in
// MAX_PATH: 247 characters. A longer one is no directory for the list, never one without a
// free name.
void CheckDirectoryBound() {
  char old_tmp[MAX_PATH] = "";
  if (const char* t = getenv("TMP")) std::snprintf(old_tmp, sizeof old_tmp, "%s", t);
  static const std::size_t kLengths[] = {246, 247, 248, 255, 256};
  for (std::size_t length : kLengths) {
    ScratchDir root;
    char dir[MAX_PATH];
    if (!CHECK(MakeDirOfLength(root.path(), length, dir))) continue;
    CHECK_EQ(_putenv_s("TMP", dir), 0);
    {
      View list;
      if (!CHECK_EQ(list.GetErr(), length <= 247 ? DL_OK : DL_ERR_NOTMPDIR))
        std::fprintf(stderr, "  directory of %u characters\n", unsigned(length));
    }
    CHECK_EQ(_putenv_s("TMP", old_tmp), 0);  // the next scratch directory goes where it did
  }
}

}  // namespace

void Files() {
  ScratchDir root;
  char rel[300], other[300], cwd[MAX_PATH], old_tmp[MAX_PATH] = "";
  std::snprintf(rel, sizeof rel, "%s\\rel", root.path());
  std::snprintf(other, sizeof other, "%s\\other", root.path());
  CHECK(CreateDirectoryA(rel, nullptr) && CreateDirectoryA(other, nullptr));
  CHECK(GetCurrentDirectoryA(sizeof cwd, cwd) != 0);
  if (const char* t = getenv("TMP")) std::snprintf(old_tmp, sizeof old_tmp, "%s", t);

  CHECK_EQ(_chdir(root.path()), 0);
  CHECK_EQ(_putenv_s("TMP", "rel"), 0);
  char g[MAX_PATH] = "", t[MAX_PATH] = "";
  {
    View list;
    CHECK_EQ(list.GetErr(), DL_OK);
    if (list.GrupFileName != nullptr && list.TXFileName != nullptr) {
      std::snprintf(g, sizeof g, "%s", list.GrupFileName);
      std::snprintf(t, sizeof t, "%s", list.TXFileName);
    }
    CHECK(IsAbsolute(g) && IsAbsolute(t));
    CHECK(InDir(g, rel) && InDir(t, rel));
    CHECK(FileExists(g) && FileExists(t));
    CHECK_EQ(_chdir(other), 0);
    CHECK(AddRange(list, 0, 2500));
    CHECK_EQ(WalkChecked(list), 2500);
    CHECK_EQ(list.GetErr(), DL_OK);
  }
  CHECK(!FileExists(g) && !FileExists(t));
  // Nothing else left behind in the directory.
  char pattern[310];
  std::snprintf(pattern, sizeof pattern, "%s\\*", rel);
  WIN32_FIND_DATAA found;
  HANDLE h = FindFirstFileA(pattern, &found);
  int entries = 0;
  if (h != INVALID_HANDLE_VALUE) {
    do entries += found.cFileName[0] != '.';
    while (FindNextFileA(h, &found));
    FindClose(h);
  }
  CHECK_EQ(entries, 0);

  CHECK_EQ(_putenv_s("TMP", old_tmp), 0);
  CHECK_EQ(_chdir(cwd), 0);
  CheckDirectoryBound();
}

}  // namespace host
