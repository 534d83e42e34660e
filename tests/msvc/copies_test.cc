// Copies and assignment through the DLL's exported copy constructor and operator=: each makes
// an independent list with its own buffers and files, carrying the paged groups, the buffer's
// unsaved changes and the walk cursor.
#include <cstring>

#include "host.h"

namespace host {

namespace {

void CheckCopy() {
  View src;
  CHECK(AddRange(src, 0, 2500));
  src.First();
  for (int i = 0; i < 1200; ++i) src.Next();  // cursor in group 1, group 1 in the buffer
  src.First()->IVal = 424242;                 // a change only the buffer holds so far
  View copy(src);
  CHECK_EQ(copy.GetErr(), DL_OK);
  CHECK(std::strcmp(copy.GrupFileName, src.GrupFileName) != 0);
  CHECK(std::strcmp(copy.TXFileName, src.TXFileName) != 0);
  CHECK(IsNth(copy.Next(), 1));  // the cursor came along
  CHECK_EQ(copy.First()->IVal, 424242);
  copy.First()->IVal = 0x5a5a;  // record 0's own value again

  CHECK(AddRange(copy, 2500, 3100));  // the copy grows; the source does not see it
  CHECK_EQ(WalkChecked(copy), 3100);
  src.First()->IVal = 0x5a5a;
  CHECK_EQ(WalkChecked(src), 2500);
  CHECK(src.GetErr() == DL_OK && copy.GetErr() == DL_OK);
}

void CheckAssignment() {
  View src, dst;
  CHECK(AddRange(src, 0, 1500));
  CHECK(AddRange(dst, 0, 7));
  char old_g[260], old_t[260];
  std::strcpy(old_g, dst.GrupFileName);
  std::strcpy(old_t, dst.TXFileName);
  dst = src;
  CHECK_EQ(dst.GetErr(), DL_OK);
  CHECK(!FileExists(old_g) && !FileExists(old_t));
  CHECK(std::strcmp(dst.GrupFileName, src.GrupFileName) != 0);
  CHECK_EQ(WalkChecked(dst), 1500);
  CHECK_EQ(WalkChecked(src), 1500);

  DISPLIST& as_base = dst;  // self-assignment through a reference, as a host would make it
  std::strcpy(old_g, dst.GrupFileName);
  as_base = dst;
  CHECK(std::strcmp(dst.GrupFileName, old_g) == 0);
  CHECK_EQ(WalkChecked(dst), 1500);
  CHECK_EQ(dst.GetErr(), DL_OK);
}

}  // namespace

void Copies() {
  CheckCopy();
  CheckAssignment();
}

}  // namespace host
