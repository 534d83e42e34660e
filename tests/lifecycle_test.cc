// Construction, destruction, copies, assignment and the choice of directory.
#include <sys/stat.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include "support.h"

TEST(Lifecycle, NewListHasTwoEmptyPrivateFilesAndNoRecords) {
  Probe list;
  ASSERT_EQ(list.GetErr(), DL_OK);
  for (const char* name : {list.GrupFileName, list.TXFileName}) {
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(BaseName(name).rfind("TAV", 0), 0u) << name;
    EXPECT_EQ(FileSize(name), 0);
#ifndef _WIN32
    struct stat st;
    ASSERT_EQ(stat(name, &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
#endif
  }
  EXPECT_EQ(list.First(), nullptr);
  EXPECT_EQ(list.Next(), nullptr);
  EXPECT_EQ(list.GetErr(), DL_OK);
}

TEST(Lifecycle, LiveListsNeverShareAName) {
  Probe a, b;
  std::set<std::string> names{a.GrupFileName, a.TXFileName, b.GrupFileName, b.TXFileName};
  EXPECT_EQ(names.size(), 4u);
}

TEST(Lifecycle, DestructionDeletesBothFilesWhateverTheyHold) {
  std::string g, t;
  {
    Probe list;
    char text[] = "abc";
    for (int i = 0; i < 2 * GRUP_ENTS + 5; ++i) AddNth(list, i, text);
    list.First();
    list.GetEntText(list.First());
    g = list.GrupFileName;
    t = list.TXFileName;
    ASSERT_GT(FileSize(g.c_str()), 0);
  }
  EXPECT_EQ(FileSize(g.c_str()), -1);
  EXPECT_EQ(FileSize(t.c_str()), -1);
}

TEST(Lifecycle, DestructionCompletesWhenTheFilesAreAlreadyGone) {
  // Under the sanitizers and valgrind this also shows that buffers and names are released.
  Probe list;
  AddRange(list, 0, 10);
  ASSERT_EQ(std::remove(list.GrupFileName), 0);
  ASSERT_EQ(std::remove(list.TXFileName), 0);
}

TEST(Lifecycle, TmpNamingAnExistingDirectoryTakesPrecedence) {
  ScratchDir tmp, tmpdir;
  {
    EnvVar a("TMP", tmp.path().c_str()), b("TMPDIR", tmpdir.path().c_str());
    Probe list;
    ASSERT_EQ(list.GetErr(), DL_OK);
    EXPECT_TRUE(SameDir(DirName(list.GrupFileName), tmp.path())) << list.GrupFileName;
    EXPECT_TRUE(SameDir(DirName(list.TXFileName), tmp.path())) << list.TXFileName;
  }
  {
    // A TMP that names no directory is passed over for the system's directory.
    EnvVar a("TMP", (tmp.path() + "/missing").c_str()), b("TMPDIR", tmpdir.path().c_str());
    Probe list;
#ifdef _WIN32
    // Windows takes its own directory from TMP too, so there is then no directory at all.
    EXPECT_EQ(list.GetErr(), DL_ERR_NOTMPDIR);
#else
    ASSERT_EQ(list.GetErr(), DL_OK);
    EXPECT_TRUE(SameDir(DirName(list.GrupFileName), tmpdir.path())) << list.GrupFileName;
#endif
  }
}

// A list that could not be constructed stores nothing, hands out nothing, and says why each
// time it is used.
void ExpectBroken(DISPLIST& list, int why) {
  EXPECT_EQ(list.GetErr(), why);
  list.ClearErr();
  AddNth(list, 0);
  EXPECT_EQ(list.GetErr(), why);
  EXPECT_EQ(list.First(), nullptr);
  EXPECT_EQ(list.Next(), nullptr);
  ENTITA rec{};
  char* t = list.GetEntText(&rec);
  ASSERT_NE(t, nullptr);
  EXPECT_STREQ(t, "");
  list.ClearErr();
  list.ReadGrup(0, 0);
  EXPECT_EQ(list.GetErr(), why);
}

// A directory of more than 255 characters, made in root.
std::string DeepDir(const ScratchDir& root) {
  std::string deep = root.path();
  while (deep.size() < 300) {
    deep += "/" + std::string(40, 'd');
    EXPECT_TRUE(std::filesystem::create_directory(deep));
  }
  return deep;
}

#ifdef _WIN32
constexpr const char* kSystemTmp = "TEMP";  // the system's directory, when TMP is not one
#else
constexpr const char* kSystemTmp = "TMPDIR";
#endif

TEST(Lifecycle, NoTemporaryDirectoryLeavesTheListBroken) {
  // A directory whose path does not fit in 256 characters counts as none.
  ScratchDir root;
  const std::string deep = DeepDir(root);
#ifdef _WIN32
  EnvVar a("TMP", deep.c_str()), b("TEMP", deep.c_str());  // the system's directory comes from TMP
#else
  EnvVar a("TMP", nullptr), b("TMPDIR", deep.c_str());
#endif
  Probe list;
  EXPECT_EQ(list.GrupFileName, nullptr);
  ExpectBroken(list, DL_ERR_NOTMPDIR);
}

TEST(Lifecycle, TheLengthBoundAppliesToTheDirectoryChosen) {
  ScratchDir root, shallow;
  const std::string deep = DeepDir(root);
  {
    // An overlong TMP is the directory chosen, so there is none that fits.
    EnvVar a("TMP", deep.c_str()), b(kSystemTmp, shallow.path().c_str());
    Probe list;
    ExpectBroken(list, DL_ERR_NOTMPDIR);
  }
  {
    // A short TMP is chosen; the overlong one that would come after it does not matter.
    EnvVar a("TMP", shallow.path().c_str()), b(kSystemTmp, deep.c_str());
    Probe list;
    ASSERT_EQ(list.GetErr(), DL_OK);
    EXPECT_TRUE(SameDir(DirName(list.GrupFileName), shallow.path())) << list.GrupFileName;
  }
}

// The directory of length chars (no trailing separator), made in root; its path is canonical.
std::string DirOfLength(const ScratchDir& root, std::size_t length) {
  namespace fs = std::filesystem;
  std::string dir = fs::canonical(root.path()).string();
  while (length - dir.size() > 150) {
    dir += char(fs::path::preferred_separator) + std::string(100, 'd');
    EXPECT_TRUE(fs::create_directory(dir));
  }
  dir += char(fs::path::preferred_separator) + std::string(length - dir.size() - 1, 'e');
  EXPECT_TRUE(fs::create_directory(dir));
  EXPECT_EQ(dir.size(), length);
  return dir;
}

// The longest directory whose path, a separator, a file name and the terminating zero fit in
// the system's bound for a path: 260 characters on Windows, where a name is "TAV", four hex
// digits and ".tmp"; on POSIX the path bound is far off, and the 256-character buffer for the
// directory binds first.
#ifdef _WIN32
constexpr std::size_t kLongestDir = 260 - 1 - 11 - 1;
#else
constexpr std::size_t kLongestDir = 255;
#endif

TEST(Lifecycle, ADirectoryTooLongForTheFilesNamesIsNoDirectory) {
  for (std::size_t length : {kLongestDir - 1, kLongestDir, kLongestDir + 1, std::size_t(255),
                             std::size_t(256), std::size_t(259)}) {
    ScratchDir root;
    const std::string dir = DirOfLength(root, length);
    EnvVar a("TMP", dir.c_str()), b(kSystemTmp, dir.c_str());
    Probe list;
    if (length <= kLongestDir) {
      EXPECT_EQ(list.GetErr(), DL_OK) << length;
      if (list.GrupFileName != nullptr)
        EXPECT_TRUE(SameDir(DirName(list.GrupFileName), dir)) << list.GrupFileName;
    } else {
      EXPECT_EQ(list.GetErr(), DL_ERR_NOTMPDIR) << length;
    }
  }
}

// Puts the working directory back at the end of the scope.
class WorkingDir {
 public:
  explicit WorkingDir(const std::filesystem::path& to) : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(to);
  }
  ~WorkingDir() { std::filesystem::current_path(old_); }

 private:
  std::filesystem::path old_;
};

TEST(Lifecycle, ARelativeTmpStillServesAfterTheWorkingDirectoryChanges) {
  namespace fs = std::filesystem;
  ScratchDir root;
  const fs::path rel = fs::path(root.path()) / "rel", other = fs::path(root.path()) / "other";
  ASSERT_TRUE(fs::create_directory(rel));
  ASSERT_TRUE(fs::create_directory(other));
  WorkingDir at(root.path());
  std::string g, t;
  {
    EnvVar a("TMP", "rel"), b(kSystemTmp, "rel");
    Probe list;
    ASSERT_EQ(list.GetErr(), DL_OK);
    g = list.GrupFileName;
    t = list.TXFileName;
    for (const std::string& name : {g, t}) {
      EXPECT_TRUE(fs::path(name).is_absolute()) << name;
      EXPECT_TRUE(SameDir(DirName(name.c_str()), rel.string())) << name;
    }
    fs::current_path(other);
    auto text = [](int i) { return "text of " + std::to_string(i); };
    for (int i = 0; i < 2500; ++i) {
      std::string s = text(i);
      AddNth(list, i, &s[0]);
    }
    EXPECT_EQ(list.GetErr(), DL_OK);
    EXPECT_EQ(WalkChecked(list), 2500);
    int i = 0;
    for (ENTITA* r = list.First(); r != nullptr; r = list.Next(), ++i)
      ASSERT_EQ(list.GetEntText(r), text(i)) << i;
    EXPECT_EQ(list.GetErr(), DL_OK);
    EXPECT_GT(FileSize(g.c_str()), 0);
  }
  EXPECT_EQ(FileSize(g.c_str()), -1);
  EXPECT_EQ(FileSize(t.c_str()), -1);
  EXPECT_TRUE(fs::is_empty(rel));
}

// A directory in which nothing can be created: /proc refuses new files even to root, a
// read-only directory does for anyone else. Under Wine, /proc is the drive Z: path; on Windows
// itself there is none to hand, and the caller skips.
std::string Unwritable(const ScratchDir& dir) {
#ifdef _WIN32
  (void)dir;
  return std::filesystem::is_directory("Z:\\proc\\self") ? "Z:\\proc" : "";
#else
  if (geteuid() == 0) return "/proc";
  EXPECT_EQ(chmod(dir.path().c_str(), 0500), 0);
  return dir.path();
#endif
}

#define SKIP_WITHOUT(dir) \
  if ((dir).empty()) GTEST_SKIP() << "no directory that refuses new files here"

TEST(Lifecycle, TmpWhereNothingCanBeCreatedLeavesTheListBroken) {
  ScratchDir ro;
  const std::string dir = Unwritable(ro);
  SKIP_WITHOUT(dir);
  EnvVar a("TMP", dir.c_str());
  Probe list;
  EXPECT_EQ(list.GrupFileName, nullptr);
  EXPECT_EQ(list.TXFileName, nullptr);
  ExpectBroken(list, DL_ERR_CREATE);
}

TEST(Lifecycle, CopyIsAnIndependentListWithItsOwnFiles) {
  Probe src;
  AddRange(src, 0, 3);
  Probe copy(src);
  ASSERT_EQ(copy.GetErr(), DL_OK);
  EXPECT_STRNE(copy.GrupFileName, src.GrupFileName);
  EXPECT_STRNE(copy.TXFileName, src.TXFileName);
  EXPECT_EQ(WalkChecked(copy), 3);

  AddRange(copy, 3, 2 * GRUP_ENTS + 10);  // the copy grows and pages; the source does not see it
  EXPECT_EQ(WalkChecked(src), 3);
  EXPECT_EQ(WalkChecked(copy), 2 * GRUP_ENTS + 10);
  EXPECT_EQ(src.GetErr(), DL_OK);
  EXPECT_EQ(copy.GetErr(), DL_OK);
}

TEST(Lifecycle, CopyCarriesPagedGroupsTheBufferAndTheCursor) {
  Probe src;
  AddRange(src, 0, 2500);
  src.First();
  for (int i = 0; i < 1200; ++i) src.Next();  // cursor in group 1, group 1 in the buffer
  src.First()->IVal = 424242;                 // a change only the buffer holds so far
  Probe copy(src);
  ASSERT_EQ(copy.GetErr(), DL_OK);
  EXPECT_EQ(copy.BufGrup, src.BufGrup);
  EXPECT_TRUE(IsNth(copy.Next(), 1));  // the cursor came along
  EXPECT_EQ(copy.First()->IVal, 424242);
  std::int64_t n = 1;
  for (ENTITA* r = copy.Next(); r != nullptr; r = copy.Next(), ++n) ASSERT_TRUE(IsNth(r, n));
  EXPECT_EQ(n, 2500);
}

TEST(Lifecycle, AssignmentReplacesTheTargetAndDeletesItsFormerFiles) {
  Probe src, dst;
  AddRange(src, 0, 1500);
  AddRange(dst, 0, 7);
  const std::string old_g = dst.GrupFileName, old_t = dst.TXFileName;
  dst = src;
  EXPECT_EQ(dst.GetErr(), DL_OK);
  EXPECT_EQ(FileSize(old_g.c_str()), -1);
  EXPECT_EQ(FileSize(old_t.c_str()), -1);
  EXPECT_STRNE(dst.GrupFileName, src.GrupFileName);
  EXPECT_EQ(WalkChecked(dst), 1500);
  EXPECT_EQ(WalkChecked(src), 1500);
}

TEST(Lifecycle, SelfAssignmentChangesNothing) {
  Probe list;
  AddRange(list, 0, 1500);
  const std::string g = list.GrupFileName;
  Probe& same = list;  // through a reference, as a host would
  list = same;
  EXPECT_EQ(list.GrupFileName, g);
  EXPECT_EQ(list.GetErr(), DL_OK);
  EXPECT_EQ(WalkChecked(list), 1500);
}

TEST(Lifecycle, ACopyThatCannotBeMadeIsBrokenAndSaysSo) {
  Probe src;
  AddRange(src, 0, 1500);
  const std::string g = src.GrupFileName;
  ASSERT_EQ(rename(g.c_str(), (g + ".away").c_str()), 0);

  Probe copy(src);
  EXPECT_EQ(copy.GrupFileName, nullptr);
  ExpectBroken(copy, DL_ERR_OPEN);

  Probe dst;
  AddRange(dst, 0, 5);
  const std::string old_g = dst.GrupFileName;
  dst = src;
  EXPECT_EQ(dst.GetErr(), DL_ERR_OPEN);
  EXPECT_EQ(FileSize(old_g.c_str()), -1);
  EXPECT_EQ(dst.First(), nullptr);

  ASSERT_EQ(rename((g + ".away").c_str(), g.c_str()), 0);  // the source itself is unharmed
  EXPECT_EQ(WalkChecked(src), 1500);
}

// The target of an assignment is a new list: it reports the assignment's own failure, not an
// older one of its own, and a later assignment that succeeds leaves it working.
TEST(Lifecycle, AFailedAssignmentReportsItsOwnFailureAndALaterOneWorks) {
  Probe src;
  AddRange(src, 0, 1500);
  const std::string g = src.GrupFileName;
  Probe dst;
  std::string long_text(3000, 'l');
  AddNth(dst, 0, &long_text[0]);
  ASSERT_EQ(dst.GetErr(), DL_ERR_TEXTCUT);  // what a host takes for success

  ASSERT_EQ(rename(g.c_str(), (g + ".away").c_str()), 0);
  dst = src;
  EXPECT_EQ(dst.GetErr(), DL_ERR_OPEN);
  EXPECT_EQ(dst.First(), nullptr);

  ASSERT_EQ(rename((g + ".away").c_str(), g.c_str()), 0);
  dst = src;
  EXPECT_EQ(dst.GetErr(), DL_OK);
  EXPECT_EQ(WalkChecked(dst), 1500);
  AddRange(dst, 1500, 2600);
  EXPECT_EQ(WalkChecked(dst), 2600);
  EXPECT_EQ(dst.GetErr(), DL_OK);
}

// A child process shares its parent's files through its copies of the parent's lists: when the
// child ends (exit runs the destructors of static lists) or assigns over them, the files stay
// for the parent. The lists the child makes itself are its own to delete.
TEST(Lifecycle, AChildProcessDeletesNoneOfItsParentsFiles) {
  SKIP_WITHOUT_FORK();
#ifndef _WIN32
  Probe* destroyed = new Probe;
  Probe assigned;
  AddRange(*destroyed, 0, 1500);
  AddRange(assigned, 0, 1500);
  const std::string names[] = {destroyed->GrupFileName, destroyed->TXFileName,
                               assigned.GrupFileName, assigned.TXFileName};
  InChild([&] {
    delete destroyed;
    Probe other;
    assigned = other;
    // The child never destroys what it assigned (it ends with _exit): its files go by hand.
    std::remove(assigned.GrupFileName);
    std::remove(assigned.TXFileName);
    std::string own;
    {
      Probe mine;
      own = mine.GrupFileName;
      EXPECT_EQ(FileSize(own.c_str()), 0);
    }
    EXPECT_EQ(FileSize(own.c_str()), -1) << "the child's own list left its file";
  });
  for (const std::string& name : names) EXPECT_GE(FileSize(name.c_str()), 0) << name;
  EXPECT_EQ(WalkChecked(*destroyed), 1500);
  EXPECT_EQ(WalkChecked(assigned), 1500);
  EXPECT_EQ(destroyed->GetErr(), DL_OK);
  EXPECT_EQ(assigned.GetErr(), DL_OK);
  delete destroyed;
  for (const std::string& name : {names[0], names[1]}) EXPECT_EQ(FileSize(name.c_str()), -1);
#endif
}

TEST(Lifecycle, CopyOfABrokenListIsAnEmptyWorkingList) {
  ScratchDir ro;
  const std::string dir = Unwritable(ro);
  SKIP_WITHOUT(dir);
  Probe* broken;
  {
    EnvVar a("TMP", dir.c_str());
    broken = new Probe;
  }
  ASSERT_EQ(broken->GetErr(), DL_ERR_CREATE);
  Probe copy(*broken);
  delete broken;
  EXPECT_EQ(copy.GetErr(), DL_OK);
  EXPECT_EQ(copy.First(), nullptr);
  AddRange(copy, 0, 3);
  EXPECT_EQ(WalkChecked(copy), 3);
}
