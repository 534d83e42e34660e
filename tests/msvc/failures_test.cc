// GetErr after transfers that fail for a real cause: the list's file taken away under it, or
// replaced by a directory or by another file. The failure is transient: once the file is back,
// the list goes on.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "host.h"

namespace host {

namespace {

// Moves a file aside for a scope, optionally putting a directory in its place.
class TakenAway {
 public:
  TakenAway(const char* path, bool directory) : directory_(directory) {
    std::snprintf(path_, sizeof path_, "%s", path);
    std::snprintf(away_, sizeof away_, "%s.away", path);
    CHECK(MoveFileA(path_, away_));
    if (directory_) CHECK(CreateDirectoryA(path_, nullptr));
  }
  void PutBack() {
    if (directory_) CHECK(RemoveDirectoryA(path_));
    CHECK(MoveFileA(away_, path_));
  }

 private:
  bool directory_;
  char path_[260], away_[270];
};

// Adds record n with its text; true when the Add stored it (a cut text counts as stored).
bool TryAdd(DISPLIST& list, int n) {
  char t[2401];
  list.ClearErr();
  AddNth(list, n, TextOf(n, t));
  return list.GetErr() == DL_OK || list.GetErr() == DL_ERR_TEXTCUT;
}

void CheckGroupFile(bool directory) {
  View list;
  CHECK(AddRange(list, 0, 1500));  // group 0 in the file, group 1 in the buffer
  TakenAway file(list.GrupFileName, directory);
  CHECK(list.First() == nullptr);
  CHECK_EQ(list.GetErr(), DL_ERR_OPEN);
  CHECK_EQ(list.BufGrup, 1);  // the buffer keeps its group
  list.ReadGrup(9, 0);        // a later failure does not replace the first
  CHECK_EQ(list.GetErr(), DL_ERR_OPEN);
  // The record that fills group 1 cannot be saved: refused, and the list unchanged.
  int n = 1500;
  while (n < 2100 && TryAdd(list, n)) ++n;
  CHECK_EQ(n, 1999);
  CHECK_EQ(list.GetErr(), DL_ERR_OPEN);
  CHECK(!TryAdd(list, n));
  CHECK_EQ(list.NumEnt, GRUP_ENTS - 1);
  list.ClearErr();
  CHECK_EQ(list.GetErr(), DL_OK);

  file.PutBack();
  CHECK(AddRange(list, n, 2100));
  CHECK_EQ(WalkChecked(list), 2100);
  CHECK_EQ(list.GetErr(), DL_OK);
}

void CheckTextFile() {
  View list;
  CHECK(AddRange(list, 0, 200));
  CHECK(list.BufTXBlk > 0);
  ENTITA seventh = list.GrupBuf[7];  // its text is in block 0
  TakenAway file(list.TXFileName, false);
  const char* got = list.GetEntText(&seventh);
  CHECK(got != nullptr && *got == '\0');
  CHECK_EQ(list.GetErr(), DL_ERR_OPEN);
  list.ClearErr();
  file.PutBack();
  CHECK_EQ(std::strlen(list.GetEntText(&seventh)), 917);
  CHECK_EQ(WalkChecked(list), 200);
  CHECK_EQ(list.GetErr(), DL_OK);
}

// Another file at the name of the list's own is refused before a byte of it is read or
// written: a walk does not hand out its bytes, nor a switch write the list's into it.
void CheckAnotherFileInPlace(bool text_file) {
  View list;
  CHECK(AddRange(list, 0, 1500));
  ENTITA seventh = list.GrupBuf[7];  // its text is in block 0, which is not in the buffer
  const char* name = text_file ? list.TXFileName : list.GrupFileName;
  TakenAway file(name, false);
  char stranger[4096];
  for (std::size_t i = 0; i < sizeof stranger; ++i) stranger[i] = char('a' + i % 23);
  std::FILE* f = std::fopen(name, "wb");
  CHECK(f != nullptr);
  if (f == nullptr) return;
  CHECK_EQ(std::fwrite(stranger, 1, sizeof stranger, f), sizeof stranger);
  std::fclose(f);

  if (text_file) {
    const char* got = list.GetEntText(&seventh);
    CHECK(got != nullptr && *got == '\0');
  } else {
    CHECK(list.First() == nullptr);
  }
  CHECK_EQ(list.GetErr(), DL_ERR_OPEN);
  char now[sizeof stranger + 1];
  f = std::fopen(name, "rb");
  CHECK(f != nullptr);
  if (f == nullptr) return;
  CHECK_EQ(std::fread(now, 1, sizeof now, f), sizeof stranger);
  std::fclose(f);
  CHECK(std::memcmp(now, stranger, sizeof stranger) == 0);

  CHECK(DeleteFileA(name));
  file.PutBack();
  list.ClearErr();
  CHECK_EQ(std::strlen(list.GetEntText(&seventh)), 917);
  CHECK_EQ(WalkChecked(list), 1500);
  CHECK_EQ(list.GetErr(), DL_OK);
}

// A copy whose source's files cannot be read is in the failed state and says why; the source
// is unharmed once its file is back.
void CheckCopyOfAListWithoutItsFile() {
  View src;
  CHECK(AddRange(src, 0, 1500));
  TakenAway file(src.GrupFileName, false);
  View copy(src);
  CHECK_EQ(copy.GetErr(), DL_ERR_OPEN);
  CHECK(copy.First() == nullptr);
  CHECK_EQ(copy.GetErr(), DL_ERR_OPEN);
  file.PutBack();
  CHECK_EQ(WalkChecked(src), 1500);
}

}  // namespace

void Failures() {
  CheckGroupFile(false);
  CheckGroupFile(true);
  CheckTextFile();
  CheckAnotherFileInPlace(false);
  CheckAnotherFileInPlace(true);
  CheckCopyOfAListWithoutItsFile();
}

}  // namespace host
