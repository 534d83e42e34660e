// The main paths as a host walks them: records and texts added across group and text-block
// boundaries come back in order with their values, changes made in place are saved with their
// group or block, and a record added after the walk ended is handed out by the next Next.
#include <cstring>

#include "host.h"

namespace host {

namespace {

void CheckAcrossBoundaries() {
  View list;
  CHECK(list.First() == nullptr);
  CHECK_EQ(list.GetErr(), DL_OK);
  CHECK(AddRange(list, 0, 2600));
  CHECK_EQ(list.LastGrup, 2);
  CHECK_EQ(list.NumEnt, 600);
  CHECK_EQ(WalkChecked(list), 2600);
  CHECK_EQ(list.GetErr(), DL_OK);
  // A text and its terminating zero never span two blocks.
  int n = 0, spanning = 0;
  for (ENTITA* e = list.First(); e != nullptr; e = list.Next(), ++n)
    if (n % 7 == 0 && e->TxtPos % TXBLK_BYTES + std::int64_t(e->TxtLen) >= TXBLK_BYTES) ++spanning;
  CHECK_EQ(spanning, 0);
}

void CheckChangesInPlace() {
  View list;
  CHECK(AddRange(list, 0, 2500));
  int n = 0;
  for (ENTITA* e = list.First(); e != nullptr; e = list.Next(), ++n) e->IVal = -n;
  int same = 0;
  n = 0;
  for (ENTITA* e = list.First(); e != nullptr; e = list.Next(), ++n) same += e->IVal == -n;
  CHECK_EQ(same, 2500);

  // Record 7's text (917 bytes) changed in place, then its block switched out and back.
  ENTITA* e = list.First();
  for (int k = 0; k < 7; ++k) e = list.Next();
  const ENTITA seventh = *e;
  list.GetEntText(const_cast<ENTITA*>(&seventh))[0] = '#';
  ENTITA last = list.GrupBuf[0];
  for (e = list.First(); e != nullptr; e = list.Next()) last = *e;  // record 2499, 833 bytes
  CHECK_EQ(std::strlen(list.GetEntText(&last)), 833);
  CHECK(list.BufTXBlk != seventh.TxtPos / TXBLK_BYTES);
  const char* again = list.GetEntText(const_cast<ENTITA*>(&seventh));
  CHECK(again[0] == '#' && std::strlen(again) == 917);
  CHECK_EQ(list.GetErr(), DL_OK);
}

void CheckAddAfterTheEnd() {
  View list;
  CHECK(AddRange(list, 0, 999));
  int n = 0;
  for (ENTITA* e = list.First(); e != nullptr; e = list.Next()) ++n;
  CHECK_EQ(n, 999);
  AddNth(list, 999);  // fills group 0: the buffer moves on to group 1
  CHECK(IsNth(list.Next(), 999));
  CHECK(list.Next() == nullptr);
  AddNth(list, 1000);
  CHECK(IsNth(list.Next(), 1000));
  CHECK(list.Next() == nullptr);
  CHECK_EQ(list.GetErr(), DL_OK);
}

}  // namespace

void Paths() {
  CheckAcrossBoundaries();
  CheckChangesInPlace();
  CheckAddAfterTheEnd();
}

}  // namespace host
