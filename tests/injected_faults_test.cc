// Failures that have no handy real cause (no memory, no free name, a failed or short read, a
// failed close), made by the platform layer's fault seam; and a sweep that fails every call of
// each transfer operation in turn.
#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#endif

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "displist/fault.h"
#include "support.h"

namespace fault = displist::fault;

namespace {

struct Disarmed : ::testing::Test {
  void TearDown() override { fault::Disarm(); }
};

std::string TextOf(std::int64_t n) {
  return "t" + std::to_string(n) + std::string(n % 97, '#');
}

}  // namespace

using Construction = Disarmed;

TEST_F(Construction, NoMemoryForEitherBuffer) {
  for (long at : {1, 2}) {
    fault::Arm(fault::kAlloc, at);
    Probe list;
    EXPECT_EQ(list.GetErr(), DL_ERR_NOMEM) << at;
    EXPECT_EQ(list.GrupBuf, nullptr);
    EXPECT_EQ(list.TXBuf, nullptr);
    EXPECT_EQ(list.GrupFileName, nullptr);
    EXPECT_EQ(list.First(), nullptr);
  }
}

TEST_F(Construction, NoNameForEitherFileLeavesNoFileBehind) {
  ScratchDir dir;
  EnvVar tmp("TMP", dir.path().c_str());
  for (long at : {1, 2}) {
    fault::Arm(fault::kCreate, at);
    {
      Probe list;
      EXPECT_EQ(list.GetErr(), DL_ERR_NONAME) << at;
      EXPECT_EQ(list.GrupFileName, nullptr);
      EXPECT_EQ(list.TXFileName, nullptr);
      AddNth(list, 0);
      EXPECT_EQ(list.First(), nullptr);
    }
    EXPECT_EQ(std::system(("rmdir '" + dir.path() + "' && mkdir '" + dir.path() + "'").c_str()), 0)
        << "the first file was left behind";
  }
}

TEST_F(Construction, NoTemporaryDirectory) {
  fault::Arm(fault::kTempDir, 1);
  Probe list;
  EXPECT_EQ(list.GetErr(), DL_ERR_NOTMPDIR);
  EXPECT_EQ(list.GrupBuf, nullptr);
}

namespace {

// Counts the descriptors shown to it that a child process would inherit.
int seen, inherited;
void CountInheritable(int fd) {
  ++seen;
#ifdef _WIN32
  DWORD flags = 0;
  if (!GetHandleInformation(HANDLE(_get_osfhandle(fd)), &flags) ||
      (flags & HANDLE_FLAG_INHERIT) != 0)
    ++inherited;
#else
  if ((fcntl(fd, F_GETFD) & FD_CLOEXEC) == 0) ++inherited;
#endif
}

}  // namespace

// A file the list creates is never inherited by a process that another thread of the host
// starts, not even in the moment between its creation and its close.
TEST_F(Construction, FilesAreNotInheritedFromTheirCreationOn) {
  seen = inherited = 0;
  fault::on_created = CountInheritable;
  {
    Probe list;
    EXPECT_EQ(list.GetErr(), DL_OK);
  }
  fault::on_created = nullptr;
  EXPECT_EQ(seen, 2);
  EXPECT_EQ(inherited, 0);
}

// Nor is a file opened for a transfer, of either half, nor for a copy.
TEST_F(Disarmed, TransfersAreNotInherited) {
  seen = inherited = 0;
  fault::on_opened = CountInheritable;
  {
    Probe list;
    for (int n = 0; n < 1500; ++n) {
      std::string t = TextOf(n);
      AddNth(list, n, &t[0]);
    }
    EXPECT_EQ(WalkChecked(list), 1500);
    EXPECT_EQ(list.GetEntText(list.First()), TextOf(0));
    Probe copy(list);
    EXPECT_EQ(list.GetErr(), DL_OK);
    EXPECT_EQ(copy.GetErr(), DL_OK);
  }
  fault::on_opened = nullptr;
  EXPECT_GT(seen, 10);
  EXPECT_EQ(inherited, 0);
}

struct Case {
  fault::Op op;
  fault::Mode mode;
  int code;
  const char* name;
  friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};

// Every way a transfer can fail, and the code it is reported with.
const Case kTransferFaults[] = {
    {fault::kOpen, fault::kFail, DL_ERR_OPEN, "OpenFails"},
    {fault::kFileId, fault::kFail, DL_ERR_OPEN, "IdentityUnknown"},
    {fault::kWrite, fault::kFail, DL_ERR_WRITE, "WriteFails"},
    {fault::kWrite, fault::kShort, DL_ERR_WRITE, "WriteIsShort"},
    {fault::kRead, fault::kFail, DL_ERR_READ, "ReadFails"},
    {fault::kRead, fault::kShort, DL_ERR_READ, "ReadIsShort"},
    {fault::kClose, fault::kFail, DL_ERR_WRITE, "CloseFails"},
};

class GroupSwitchFault : public Disarmed, public ::testing::WithParamInterface<Case> {};

// The first transfer of a walk over 2500 records (saving group 2, loading group 0) fails.
TEST_P(GroupSwitchFault, LeavesTheListConsistent) {
  const Case c = GetParam();
  Probe list;
  AddRange(list, 0, 2500);
  list.GrupBuf[499].IVal = -1;  // record 2499: a change only the buffer holds
  fault::Arm(c.op, 1, c.mode);
  ENTITA* r = list.First();
  EXPECT_EQ(list.GetErr(), c.code);
  if (c.op == fault::kClose) {
    // Both transfers completed; only the close failed. The walk does not move, but the group
    // that was read is in the buffer.
    EXPECT_EQ(r, nullptr);
    EXPECT_EQ(list.BufGrup, 0);
    EXPECT_TRUE(list.GrupLoaded);
  } else if (c.op == fault::kRead) {
    // The write-back was complete, the read was not: no group is in the buffer, and the next
    // switch writes nothing back.
    EXPECT_EQ(r, nullptr);
    EXPECT_EQ(list.BufGrup, 2);
    EXPECT_FALSE(list.GrupLoaded);
  } else {
    EXPECT_EQ(r, nullptr);
    EXPECT_EQ(list.BufGrup, 2);
    EXPECT_TRUE(list.GrupLoaded);  // the buffer keeps its group
  }
  EXPECT_EQ(list.IterGrup, 0);
  EXPECT_EQ(list.IterEnt, 0);

  fault::Disarm();
  list.ClearErr();
  r = list.First();
  ASSERT_TRUE(IsNth(r, 0));
  if (c.op == fault::kRead) EXPECT_EQ(fault::Calls(fault::kWrite), 0);
  std::int64_t n = 1;
  for (r = list.Next(); r != nullptr; r = list.Next(), ++n)
    if (n == 2499)
      EXPECT_EQ(r->IVal, -1);
    else
      ASSERT_TRUE(IsNth(r, n));
  EXPECT_EQ(n, 2500);
  EXPECT_EQ(list.GetErr(), DL_OK);
  AddNth(list, 2500);  // and the list goes on
  EXPECT_EQ(list.GetErr(), DL_OK);
  EXPECT_EQ(list.LastGrup * GRUP_ENTS + list.NumEnt, 2501);
}

INSTANTIATE_TEST_SUITE_P(Transfers, GroupSwitchFault, ::testing::ValuesIn(kTransferFaults),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Disarmed, TextReadFailureGivesTheEmptyTextAndRecovers) {
  Probe list;
  std::vector<ENTITA> recs;
  for (int i = 0; i < 200; ++i) {
    std::string t = TextOf(i);
    AddNth(list, i, &t[0]);
    recs.push_back(list.GrupBuf[i]);
  }
  const std::int32_t last = list.LastTXBlk;
  fault::Arm(fault::kRead, 1, fault::kShort);
  EXPECT_STREQ(list.GetEntText(&recs[0]), "");
  EXPECT_EQ(list.GetErr(), DL_ERR_READ);
  EXPECT_EQ(list.BufTXBlk, last);
  EXPECT_FALSE(list.TXLoaded);
  fault::Disarm();
  list.ClearErr();
  std::string t = TextOf(200);
  AddNth(list, 200, &t[0]);  // brings the last block back from the file first
  recs.push_back(list.GrupBuf[200]);
  EXPECT_EQ(list.GetErr(), DL_OK);
  for (int i = 0; i <= 200; ++i) ASSERT_EQ(list.GetEntText(&recs[std::size_t(i)]), TextOf(i));
}

TEST_F(Disarmed, CopyThatCannotReadItsSourceIsBroken) {
  Probe src;
  AddRange(src, 0, 1500);
  fault::Arm(fault::kRead, 1);
  Probe copy(src);
  EXPECT_EQ(copy.GetErr(), DL_ERR_READ);
  EXPECT_EQ(copy.GrupFileName, nullptr);
  fault::Disarm();
  EXPECT_EQ(WalkChecked(src), 1500);
}

// Fails the k-th call of one operation in a mixed workload, for every k the workload reaches,
// and checks the rules: nothing handed out differs from what was stored, and once the fault is
// gone every record and text whose Add reported no failure comes back.
class Sweep : public Disarmed, public ::testing::WithParamInterface<Case> {
 protected:
  struct Stored {
    std::int64_t n;
    bool text;
  };

  // Returns the number of calls of op the workload made.
  long Run(long fail_at) {
    const Case c = GetParam();
    if (fail_at > 0)
      fault::Arm(c.op, fail_at, c.mode);
    else
      fault::Disarm();
    Probe list;
    std::vector<Stored> stored;
    std::vector<ENTITA> picked;
    for (std::int64_t n = 0; n < 2600; ++n) {
      std::string t = TextOf(n);
      const bool text = n % 3 == 0;
      list.ClearErr();
      AddNth(list, n, text ? &t[0] : nullptr);
      if (list.GetErr() == DL_OK) stored.push_back({n, text});
      if (n % 600 == 599) PartWalk(list, stored, &picked);
    }
    for (const ENTITA& p : picked) {
      list.ClearErr();
      const char* got = list.GetEntText(const_cast<ENTITA*>(&p));
      if (list.GetErr() == DL_OK)
        EXPECT_EQ(got, TextOf(p.IVal ^ 0x5a5a));
      else
        EXPECT_STREQ(got, "");
    }
    const long calls = fault::Calls(c.op);
    fault::Disarm();
    list.ClearErr();
    std::size_t i = 0;
    for (ENTITA* r = list.First(); r != nullptr; r = list.Next(), ++i) {
      if (i >= stored.size()) break;
      EXPECT_TRUE(IsNth(r, stored[i].n)) << "fault at " << fail_at;
      if (stored[i].text) EXPECT_EQ(list.GetEntText(r), TextOf(stored[i].n)) << fail_at;
      if (HasFailure()) return 0;
    }
    EXPECT_EQ(i, stored.size()) << "fault at " << fail_at;
    EXPECT_EQ(list.GetErr(), DL_OK) << "fault at " << fail_at;
    return calls;
  }

  // Walks part of the list, checking every record handed out, and keeps copies of some.
  void PartWalk(Probe& list, const std::vector<Stored>& stored, std::vector<ENTITA>* picked) {
    std::size_t i = 0;
    ENTITA* r = list.First();
    for (int steps = 0; steps < 1200 && i < stored.size(); ++steps) {
      if (r != nullptr) {
        EXPECT_TRUE(IsNth(r, stored[i].n));
        if (stored[i].text && i % 50 == 0) picked->push_back(*r);
        ++i;
      }
      r = list.Next();
    }
  }
};

TEST_P(Sweep, EveryCallInTurn) {
  const long calls = Run(0);
  ASSERT_GT(calls, 10);
  for (long k = 1; k <= calls && !HasFailure(); ++k) Run(k);
}

INSTANTIATE_TEST_SUITE_P(Transfers, Sweep, ::testing::ValuesIn(kTransferFaults),
                         [](const auto& info) { return std::string(info.param.name); });
