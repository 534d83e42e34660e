// The list's two files as a host sees them: named absolutely in the directory a relative TMP
// gave, still serving after the host changes its working directory, and gone after
// destruction. The host and the DLL share one C runtime, so the host's _putenv_s reaches the
// list.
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
}

}  // namespace host
