// Records: group boundaries, paging, walking, changes in place, dispatch and bounds.
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "support.h"

TEST(Groups, EmptyListWalksToNullRepeatedly) {
  DISPLIST list;
  EXPECT_EQ(list.First(), nullptr);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(list.Next(), nullptr);
  EXPECT_EQ(list.GetErr(), DL_OK);
}

// The file holds only groups that have filled up; the open last group lives in the buffer. For
// 2500 records that is groups 0 and 1, 2 * 56000 = 112000 bytes, with 500 records still in memory.
struct Boundary {
  int records;
  std::int32_t last_grup, num_ent;
  std::int64_t file_bytes;
  friend void PrintTo(const Boundary& b, std::ostream* os) { *os << b.records << " records"; }
};

class GroupBoundary : public ::testing::TestWithParam<Boundary> {};

TEST_P(GroupBoundary, FillPositionFileAndWalk) {
  const Boundary b = GetParam();
  Probe list;
  AddRange(list, 0, b.records);
  EXPECT_EQ(list.LastGrup, b.last_grup);
  EXPECT_EQ(list.NumEnt, b.num_ent);
  EXPECT_EQ(list.BufGrup, b.last_grup);
  // Must be measured before the walk: with a second group open, loading group 0 first writes the
  // open group back and the file grows.
  EXPECT_EQ(FileSize(list.GrupFileName), b.file_bytes);
  EXPECT_EQ(WalkChecked(list), b.records);
  EXPECT_EQ(list.Next(), nullptr);
  EXPECT_EQ(list.GetErr(), DL_OK);
}

// The cases sit on both sides of a fill: record 1000 completes group 0, which is saved at once and
// leaves group 1 open with no records, while 999 leaves the file empty.
INSTANTIATE_TEST_SUITE_P(Records, GroupBoundary,
                         ::testing::Values(Boundary{1, 0, 1, 0}, Boundary{999, 0, 999, 0},
                                           Boundary{1000, 1, 0, 56000}, Boundary{1001, 1, 1, 56000},
                                           Boundary{2500, 2, 500, 112000}),
                         [](const auto& info) { return std::to_string(info.param.records); });

TEST(Groups, ThousandFirstRecordIsSlotZeroOfGroupOne) {
  Probe list;
  AddRange(list, 0, 1001);
  ENTITA* r = list.First();
  for (int i = 1; i < 1001; ++i) r = list.Next();
  EXPECT_TRUE(IsNth(r, 1000));
  EXPECT_EQ(r, list.GrupBuf);
  EXPECT_EQ(list.BufGrup, 1);
}

TEST(Groups, ChangesThroughTheAddressSurviveSwaps) {
  DISPLIST list;
  AddRange(list, 0, 2500);
  int n = 0;
  for (ENTITA* r = list.First(); r != nullptr; r = list.Next(), ++n)
    if (n % 7 == 0) r->Val3 = -n;
  n = 0;
  // Going back to the start pushes group 2 out of the buffer, so changes there, such as to record
  // 2002, come back only if that swap saved them.
  for (ENTITA* r = list.First(); r != nullptr; r = list.Next(), ++n) {
    if (n % 7 == 0)
      ASSERT_EQ(double(r->Val3), -n) << n;  // a packed double: compared by value
    else
      ASSERT_TRUE(IsNth(r, n));
  }
  EXPECT_EQ(n, 2500);
  EXPECT_EQ(list.GetErr(), DL_OK);
}

TEST(Groups, RecordsAddedDuringAWalkAreHandedOutByIt) {
  DISPLIST list;
  AddRange(list, 0, 1500);
  std::int64_t n = 0;
  for (ENTITA* r = list.First(); r != nullptr; r = list.Next(), ++n) {
    ASSERT_TRUE(IsNth(r, n));
    // The Add moves another group into the buffer r points to, so r must not be used after it;
    // Next has to bring group 0 back.
    if (n < 1000) AddNth(list, 1500 + n);  // each Add swaps the last group in
  }
  EXPECT_EQ(n, 2500);
  EXPECT_EQ(list.Next(), nullptr);
  // Reaching the end leaves the cursor just past record 2499, so the walk can resume without a new
  // First.
  AddNth(list, 2500);  // past the end, a new record is the next one
  EXPECT_TRUE(IsNth(list.Next(), 2500));
  EXPECT_EQ(list.GetErr(), DL_OK);
}

TEST(Groups, AddAfterAWalkStoppedInGroupZeroSavesItAndLoadsTheLastGroup) {
  Probe list;
  AddRange(list, 0, 2500);
  ENTITA* r = list.First();
  r->IVal = -1;  // changed in group 0, which is now in the buffer
  ASSERT_EQ(list.BufGrup, 0);
  AddNth(list, 2500);
  EXPECT_EQ(list.BufGrup, 2);
  std::int32_t saved;
  // Group 0 starts at offset 0 of the file, so byte 44 lies in record 0, at its IVal.
  std::memcpy(&saved, FileBytes(list.GrupFileName).data() + 44, 4);
  EXPECT_EQ(saved, -1);
  r = list.First();
  EXPECT_EQ(r->IVal, -1);
  std::int64_t n = 1;
  for (r = list.Next(); r != nullptr; r = list.Next(), ++n) ASSERT_TRUE(IsNth(r, n));
  EXPECT_EQ(n, 2501);
}

// Records the paging steps as the list dispatches them.
class Recorder : public DISPLIST {
 public:
  std::vector<std::string> calls;
  void Incre() override {
    calls.push_back("Incre");
    DISPLIST::Incre();
  }
  void ReadGrup(long Grup, int SaveOnly) override {
    calls.push_back("ReadGrup(" + std::to_string(Grup) + "," + std::to_string(SaveOnly) + ")");
    DISPLIST::ReadGrup(Grup, SaveOnly);
  }
  void ReadTXBlk(long Blk, int SaveOnly) override {
    calls.push_back("ReadTXBlk(" + std::to_string(Blk) + "," + std::to_string(SaveOnly) + ")");
    DISPLIST::ReadTXBlk(Blk, SaveOnly);
  }
  // Moving the vector out leaves it empty, so each expectation sees only the calls made since the
  // last Take.
  std::vector<std::string> Take() { return std::move(calls); }
};

using Calls = std::vector<std::string>;

TEST(Groups, PagingStepsAreDispatchedInOrder) {
  Recorder list;
  AddNth(list, 0);
  EXPECT_EQ(list.Take(), (Calls{"ReadGrup(0,0)", "Incre"}));
  AddRange(list, 1, 999);
  list.Take();
  AddNth(list, 999);  // fills group 0
  // The trailing call has SaveOnly set: the full group is written out but nothing is loaded in its
  // place.
  EXPECT_EQ(list.Take(), (Calls{"ReadGrup(0,0)", "Incre", "ReadGrup(0,1)"}));
  list.First();
  list.Next();
  // Each step of a walk asks for its group, even when the buffer already holds it.
  EXPECT_EQ(list.Take(), (Calls{"ReadGrup(0,0)", "ReadGrup(0,0)"}));
  AddNth(list, 1000);
  EXPECT_EQ(list.Take(), (Calls{"ReadGrup(1,0)", "Incre"}));
}

// Overrides that leave group 0 in the buffer without reporting a failure: through ReadGrup
// itself, or through the text step.
class Wayward : public Probe {
 public:
  bool by_grup = false, by_text = false;
  void ReadGrup(long Grup, int SaveOnly) override {
    // Only loads are redirected; a save keeps its own group number, so the file stays correct.
    Probe::ReadGrup(by_grup && !SaveOnly ? 0 : Grup, SaveOnly);
  }
  void ReadTXBlk(long Blk, int SaveOnly) override {
    Probe::ReadTXBlk(Blk, SaveOnly);
    // The qualified call bypasses the override above, so this swap works with by_grup off.
    if (by_text) Probe::ReadGrup(0, 0);
  }
};

// With 1500 records the next free place is slot 500 of group 1. If Add trusted the buffer after
// either override, it would overwrite record 500, so it must check which group is there and leave
// the count alone.
TEST(Groups, AddPlacesNothingInAGroupAnOverrideLeftInTheBuffer) {
  for (bool text_step : {false, true}) {
    Wayward list;
    AddRange(list, 0, 1500);
    (text_step ? list.by_text : list.by_grup) = true;
    // A text is needed to reach ReadTXBlk; records without one never dispatch it.
    char text[] = "wayward";
    AddNth(list, 1500, text);
    EXPECT_EQ(list.GetErr(), DL_ERR_READ) << text_step;
    EXPECT_EQ(list.NumEnt, 500) << text_step;
    // Both flags go off before the walk, or by_grup would serve group 0 in place of group 1.
    list.by_grup = list.by_text = false;
    list.ClearErr();
    EXPECT_EQ(WalkChecked(list), 1500) << text_step;  // slot 500 of group 0 is record 500
    EXPECT_EQ(list.GetErr(), DL_OK);
  }
}

TEST(Groups, ReadGrupOutsideTheListIsRefusedWithoutTransfer) {
  Probe list;
  AddRange(list, 0, 1500);
  const std::string before = FileBytes(list.GrupFileName);
  for (long g : {-1L, 2L, long(std::numeric_limits<std::int32_t>::min())}) {
    list.ClearErr();
    list.ReadGrup(g, 0);
    EXPECT_EQ(list.GetErr(), DL_ERR_RANGE) << g;
    EXPECT_EQ(list.BufGrup, 1);
  }
  EXPECT_EQ(FileBytes(list.GrupFileName), before);
  list.ClearErr();
  list.ReadGrup(0, 0);  // in range: group 1 is saved, group 0 loaded
  EXPECT_EQ(list.GetErr(), DL_OK);
  EXPECT_EQ(list.BufGrup, 0);
  // Groups are written whole: group 1 holds 500 records but still takes its full 56000 bytes.
  EXPECT_EQ(FileSize(list.GrupFileName), 2 * GRUP_BYTES);
}

TEST(Groups, IncreFromOutsideCountsTheSlot) {
  Probe list;
  AddRange(list, 0, 2);
  list.Incre();
  EXPECT_EQ(list.NumEnt, 3);
  ENTITA* r = list.First();
  for (int i = 0; i < 2; ++i) r = list.Next();
  ASSERT_NE(r, nullptr);  // the counted slot holds its leftovers: zero in a new list
  EXPECT_EQ(r->IVal, 0);
}

// A list whose groups begin at a given number, so that far offsets cost no disk.
class FarList : public Probe {
 public:
  explicit FarList(std::int32_t grup) { LastGrup = BufGrup = IterGrup = grup; }
  // Sets the cursor by hand because First would start at group 0, which was never written here.
  // Returns how many records matched before the first mismatch or the end.
  std::int64_t Walk(std::int64_t first) {
    IterGrup = first / GRUP_ENTS;
    IterEnt = std::int32_t(first % GRUP_ENTS);
    std::int64_t n = 0;
    for (ENTITA* r = Next(); r != nullptr; r = Next(), ++n)
      if (!IsNth(r, first + n)) break;
    return n;
  }
};

TEST(Groups, GroupsPastTwoGigabytesOfFile) {
  // Group 38347 starts at byte 2147432000, just below 2^31; group 38348 starts at 2147488000,
  // beyond it, so the 2500 records straddle the limit.
  const std::int32_t start = 38347;  // the last group a 32-bit offset can reach
  FarList list(start);
  const std::int64_t first = std::int64_t(start) * GRUP_ENTS;
  AddRange(list, first, first + 2500);
  ASSERT_EQ(list.GetErr(), DL_OK);
  EXPECT_EQ(list.LastGrup, start + 2);
  EXPECT_EQ(FileSize(list.GrupFileName), std::int64_t(start + 2) * GRUP_BYTES);
  EXPECT_EQ(list.Walk(first), 2500);
  EXPECT_EQ(list.GetErr(), DL_OK);
}

// Filling the last slot would open a group numbered one above the 32-bit maximum, so that slot
// stays unused: the count stops at 999, whether the request comes through Add or straight through
// Incre.
TEST(Groups, AddRefusesWhenNoFurtherGroupCanBeNumbered) {
  FarList list(std::numeric_limits<std::int32_t>::max());
  list.NumEnt = GRUP_ENTS - 2;
  AddNth(list, 1);
  EXPECT_EQ(list.GetErr(), DL_OK);
  EXPECT_EQ(list.NumEnt, GRUP_ENTS - 1);
  AddNth(list, 2);
  EXPECT_EQ(list.GetErr(), DL_ERR_FULL);
  EXPECT_EQ(list.NumEnt, GRUP_ENTS - 1);
  list.ClearErr();
  list.Incre();
  EXPECT_EQ(list.GetErr(), DL_ERR_FULL);
  EXPECT_EQ(list.NumEnt, GRUP_ENTS - 1);
  // The first accepted record went into slot 998; the walk hands it out and then ends, showing the
  // refused one left no trace.
  list.IterEnt = GRUP_ENTS - 2;
  EXPECT_TRUE(IsNth(list.Next(), 1));
  EXPECT_EQ(list.Next(), nullptr);
}
