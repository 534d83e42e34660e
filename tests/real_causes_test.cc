// Failed transfers with real causes: a file taken away under a live list, a link or another
// file put in its place, and a file size limit.
// Each fault is transient: once its cause is gone the list goes on, and every record and text
// whose Add reported no failure comes back.
#ifndef _WIN32
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "support.h"

namespace {

std::string TextOf(std::int64_t n) {
  return "text " + std::to_string(n) + std::string(std::size_t(n * 37 % 1200), '.');
}

// Adds record n with or without its text; true when the Add reported no failure.
bool TryAdd(Probe& list, std::int64_t n, bool with_text) {
  list.ClearErr();
  std::string t = TextOf(n);
  const std::int32_t num_ent = list.NumEnt, last_grup = list.LastGrup;
  AddNth(list, n, with_text ? &t[0] : nullptr);
  if (list.GetErr() == DL_OK) return true;
  // A failed Add stores nothing: the record is not counted.
  EXPECT_EQ(list.NumEnt, num_ent) << n;
  EXPECT_EQ(list.LastGrup, last_grup) << n;
  return false;
}

// Adds records from n on until one fails; returns the first that failed.
std::int64_t AddUntilFailure(Probe& list, std::int64_t n, bool with_text, std::int64_t limit) {
  while (n < limit && TryAdd(list, n, with_text)) ++n;
  return n;
}

// Walks the list, expecting records 0 .. count-1 with their texts when with_text.
void ExpectAll(Probe& list, std::int64_t count, bool with_text) {
  list.ClearErr();
  std::int64_t n = 0;
  for (ENTITA* r = list.First(); r != nullptr; r = list.Next(), ++n) {
    ASSERT_TRUE(IsNth(r, n));
    if (with_text) ASSERT_EQ(list.GetEntText(r), TextOf(n)) << n;
  }
  EXPECT_EQ(n, count);
  EXPECT_EQ(list.GetErr(), DL_OK);
}

class MovedAway {
 public:
  explicit MovedAway(const char* path) : path_(path), away_(path_ + ".away") {
    EXPECT_EQ(std::rename(path_.c_str(), away_.c_str()), 0);
  }
  void PutBack() { EXPECT_EQ(std::rename(away_.c_str(), path_.c_str()), 0); }

 private:
  std::string path_, away_;
};

}  // namespace

TEST(Faults, GroupFileTakenAwayUnderTheList) {
  Probe list;
  AddRange(list, 0, 1500);  // group 0 in the file, group 1 in the buffer
  MovedAway file(list.GrupFileName);

  list.ClearErr();
  EXPECT_EQ(list.First(), nullptr);
  EXPECT_EQ(list.GetErr(), DL_ERR_OPEN);
  EXPECT_EQ(list.BufGrup, 1);  // the buffer keeps its group
  EXPECT_EQ(list.IterGrup, 0);

  // Records still go into the resident group; the one that fills it cannot be saved and stays
  // uncounted, every time it is tried.
  std::int64_t n = AddUntilFailure(list, 1500, false, 3000);
  EXPECT_EQ(n, 1999);
  EXPECT_EQ(list.GetErr(), DL_ERR_OPEN);
  EXPECT_FALSE(TryAdd(list, n, false));
  EXPECT_EQ(list.NumEnt, GRUP_ENTS - 1);
  EXPECT_EQ(list.LastGrup, 1);

  file.PutBack();
  EXPECT_EQ(AddUntilFailure(list, n, false, 2600), 2600);
  ExpectAll(list, 2600, false);
}

TEST(Faults, TextFileTakenAwayUnderTheList) {
  Probe list;
  std::int64_t n = AddUntilFailure(list, 0, true, 40);
  ASSERT_EQ(n, 40);
  ASSERT_GT(list.LastTXBlk, 2);
  ENTITA first = list.GrupBuf[0];
  MovedAway file(list.TXFileName);

  list.ClearErr();
  char* t = list.GetEntText(&first);  // block 0 is not in the buffer
  EXPECT_STREQ(t, "");
  EXPECT_EQ(list.GetErr(), DL_ERR_OPEN);
  EXPECT_EQ(list.BufTXBlk, list.LastTXBlk);

  // Texts that fit in the resident last block go in; the first that needs a new block is
  // refused with its whole record, and again when tried again.
  n = AddUntilFailure(list, n, true, 100);
  EXPECT_LT(n, 100);
  EXPECT_EQ(list.GetErr(), DL_ERR_OPEN);
  const std::int32_t num_ent = list.NumEnt;
  EXPECT_FALSE(TryAdd(list, n, true));
  EXPECT_EQ(list.NumEnt, num_ent);
  EXPECT_TRUE(TryAdd(list, n, false));  // a record without a text needs no text file
  list.ClearErr();

  file.PutBack();
  // The record without a text took slot n; go on from n + 1 so the walk knows what to expect.
  std::int64_t count = AddUntilFailure(list, n + 1, true, 200);
  EXPECT_EQ(count, 200);
  list.ClearErr();
  std::int64_t k = 0;
  for (ENTITA* r = list.First(); r != nullptr; r = list.Next(), ++k) {
    ASSERT_TRUE(IsNth(r, k));
    if (k != n) ASSERT_EQ(list.GetEntText(r), TextOf(k)) << k;
  }
  EXPECT_EQ(k, 200);
  EXPECT_EQ(list.GetErr(), DL_OK);
}

TEST(Faults, ALinkPutInPlaceOfAFileIsNotFollowed) {
#ifdef _WIN32
  GTEST_SKIP() << "symbolic links in place of a file are a POSIX matter";
#else
  ScratchDir dir;
  const std::string victim = dir.path() + "/victim";
  {
    std::FILE* f = std::fopen(victim.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("not the list's", f);
    std::fclose(f);
  }
  for (bool text_file : {false, true}) {
    Probe list;
    std::string big(2000, 'b'), small(100, 's');
    AddRange(list, 0, GRUP_ENTS - 2);
    AddNth(list, GRUP_ENTS - 2, &big[0]);  // fills text block 0 without a transfer
    ASSERT_EQ(list.GetErr(), DL_OK);
    const char* name = text_file ? list.TXFileName : list.GrupFileName;
    MovedAway file(name);
    ASSERT_EQ(symlink(victim.c_str(), name), 0);
    // The 1000th record saves group 0; its text needs block 1, which saves block 0.
    list.ClearErr();
    AddNth(list, GRUP_ENTS - 1, text_file ? &small[0] : nullptr);
    EXPECT_EQ(list.GetErr(), DL_ERR_OPEN) << text_file;
    EXPECT_EQ(list.NumEnt, GRUP_ENTS - 1) << text_file;
    EXPECT_EQ(FileBytes(victim.c_str()), "not the list's") << text_file;

    ASSERT_EQ(unlink(name), 0);
    file.PutBack();
    list.ClearErr();
    AddNth(list, GRUP_ENTS - 1, text_file ? &small[0] : nullptr);
    AddRange(list, GRUP_ENTS, 1500);
    EXPECT_EQ(list.GetErr(), DL_OK);
    EXPECT_EQ(WalkChecked(list), 1500);
    ENTITA* r = list.First();
    for (int i = 0; i < GRUP_ENTS - 2; ++i) r = list.Next();
    EXPECT_EQ(list.GetEntText(r), big);
    if (text_file) EXPECT_EQ(list.GetEntText(list.Next()), small);
    EXPECT_EQ(list.GetErr(), DL_OK);
  }
#endif
}

namespace {

// How another file comes to stand at a list file's name.
enum class Stranger { kNewFile, kHardLink };

// Puts a file of its own bytes (or a hard link to one kept elsewhere) at path, whose own file
// has been moved away, and takes it away again.
class InPlace {
 public:
  InPlace(const std::string& path, const std::string& elsewhere, Stranger how)
      : path_(path), elsewhere_(elsewhere) {
    bytes_.assign(3 * std::size_t(GRUP_BYTES), '\0');
    for (std::size_t i = 0; i < bytes_.size(); ++i) bytes_[i] = char('a' + i % 23);
    const std::string& first = how == Stranger::kHardLink ? elsewhere_ : path_;
    std::FILE* f = std::fopen(first.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    if (f == nullptr) return;
    EXPECT_EQ(std::fwrite(bytes_.data(), 1, bytes_.size(), f), bytes_.size());
    std::fclose(f);
#ifndef _WIN32
    if (how == Stranger::kHardLink) EXPECT_EQ(link(elsewhere_.c_str(), path_.c_str()), 0);
#endif
  }
  bool Untouched() const {
    return FileBytes(path_.c_str()) == bytes_;
  }
  void TakeAway() {
    EXPECT_EQ(std::remove(path_.c_str()), 0);
    std::remove(elsewhere_.c_str());
  }

 private:
  std::string path_, elsewhere_, bytes_;
};

}  // namespace

// A file put at the name of the list's own is not the list's: a transfer refuses it before it
// reads or writes a byte, whatever the file holds, and the list goes on once its own is back.
TEST(Faults, AnotherFileAtTheNameOfTheListsOwnIsRefused) {
  ScratchDir dir;
  std::vector<Stranger> hows{Stranger::kNewFile};
#ifndef _WIN32
  hows.push_back(Stranger::kHardLink);
#endif
  for (Stranger how : hows) {
    for (bool text_file : {false, true}) {
      SCOPED_TRACE(std::string(how == Stranger::kNewFile ? "new file" : "hard link") +
                   (text_file ? " for the text file" : " for the group file"));
      Probe list;
      ASSERT_EQ(AddUntilFailure(list, 0, true, 3500), 3500);
      ENTITA last = list.GrupBuf[list.NumEnt - 1];
      ENTITA first = *list.First();  // group 0 in the buffer, then the last block
      ASSERT_EQ(list.GetEntText(&first), TextOf(0));
      ASSERT_EQ(list.GetEntText(&last), TextOf(3499));
      const char* name = text_file ? list.TXFileName : list.GrupFileName;
      MovedAway own(name);
      InPlace stranger(name, dir.path() + "/elsewhere", how);

      list.ClearErr();
      if (text_file) {
        // Block 0 must be read: the switch saves the last block first.
        EXPECT_STREQ(list.GetEntText(&first), "");
        EXPECT_NE(list.BufTXBlk, 0);
      } else {
        // The walk's switch to group 1 saves group 0 first.
        for (int i = 1; i < GRUP_ENTS; ++i) ASSERT_TRUE(IsNth(list.Next(), i));
        EXPECT_EQ(list.Next(), nullptr);
        EXPECT_EQ(list.BufGrup, 0);
      }
      EXPECT_EQ(list.GetErr(), DL_ERR_OPEN);
      // Adding runs into the same refusal once it needs the file, and stores nothing then.
      const std::int64_t n = AddUntilFailure(list, 3500, true, 6000);
      EXPECT_LT(n, 6000);
      EXPECT_EQ(list.GetErr(), DL_ERR_OPEN);
      EXPECT_TRUE(stranger.Untouched()) << "the list wrote into a file not its own";

      stranger.TakeAway();
      own.PutBack();
      ExpectAll(list, n, true);
    }
  }
}

namespace {

// Runs body with the file size limitnamespace {

// Runs body with the file size limit of this (child) process at bytes, then raised again.
void WithFileLimit(long bytes, const std::function<void(const std::function<void()>&)>& body) {
#ifdef _WIN32
  (void)bytes;
  (void)body;
#else
  InChild([&] {
    std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails with EFBIG instead
    rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit lim = old;
    lim.rlim_cur = rlim_t(bytes);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lim), 0);
    body([&] { ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0); });
  });
#endif
}

}  // namespace

TEST(Faults, GroupFileSizeLimitThenRaised) {
  SKIP_WITHOUT_FORK();
  // Group 1 does not fit under the limit: its save is short and then fails.
  WithFileLimit(100000, [](const std::function<void()>& raise) {
    Probe list;
    std::int64_t n = AddUntilFailure(list, 0, false, 3000);
    EXPECT_EQ(n, 1999);
    EXPECT_EQ(list.GetErr(), DL_ERR_WRITE);
    EXPECT_EQ(list.NumEnt, GRUP_ENTS - 1);

    list.ClearErr();
    EXPECT_EQ(list.First(), nullptr);  // walking would have to save group 1 first
    EXPECT_EQ(list.GetErr(), DL_ERR_WRITE);
    EXPECT_EQ(list.BufGrup, 1);

    raise();
    EXPECT_EQ(AddUntilFailure(list, n, false, 3500), 3500);
    ExpectAll(list, 3500, false);
  });
}

TEST(Faults, TextFileSizeLimitThenRaised) {
  SKIP_WITHOUT_FORK();
  WithFileLimit(100000, [](const std::function<void()>& raise) {
    Probe list;
    std::int64_t n = AddUntilFailure(list, 0, true, 5000);
    EXPECT_LT(n, 5000);
    EXPECT_EQ(list.GetErr(), DL_ERR_WRITE);
    EXPECT_LE(std::int64_t(list.LastTXBlk + 1) * TXBLK_BYTES, 100000 + TXBLK_BYTES);
    EXPECT_FALSE(TryAdd(list, n, true));

    raise();
    EXPECT_EQ(AddUntilFailure(list, n, true, 3000), 3000);
    ExpectAll(list, 3000, true);
  });
}
