// Helpers shared by the tests.
#ifndef DISPLIST_TESTS_SUPPORT_H_
#define DISPLIST_TESTS_SUPPORT_H_

#include <displist/displist.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

// A list whose protected state the tests can read and set.
class Probe : public DISPLIST {
 public:
  using DISPLIST::BufGrup;
  using DISPLIST::BufTXBlk;
  using DISPLIST::GrupBuf;
  using DISPLIST::GrupFileName;
  using DISPLIST::GrupLoaded;
  using DISPLIST::IterEnt;
  using DISPLIST::IterGrup;
  using DISPLIST::LastGrup;
  using DISPLIST::LastTXBlk;
  using DISPLIST::NumEnt;
  using DISPLIST::TXBuf;
  using DISPLIST::TXFileName;
  using DISPLIST::TXLoaded;
  using DISPLIST::TXUsed;
};

// Record n of the standard sequence: every field derives from n.
void AddNth(DISPLIST& list, std::int64_t n, char* text = nullptr);
void AddRange(DISPLIST& list, std::int64_t from, std::int64_t to);  // [from, to), no texts
// Whether rec holds the ten values of record n; names the first field that differs.
::testing::AssertionResult IsNth(const ENTITA* rec, std::int64_t n);
// Walks the whole list and checks it holds records first, first + 1, ... ; returns the count.
std::int64_t WalkChecked(DISPLIST& list, std::int64_t first = 0);

std::int64_t FileSize(const char* path);  // -1 when missing
std::string FileBytes(const char* path);
std::string BaseName(const char* path);
std::string DirName(const char* path);
bool SameDir(const std::string& a, const std::string& b);

// Sets or clears an environment variable for one scope.
class EnvVar {
 public:
  EnvVar(const char* name, const char* value);
  ~EnvVar();

 private:
  void Set(const char* value);
  std::string name_, old_;
  bool had_;
};

// A fresh directory, removed with what it holds at the end of the scope.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Runs body in a child process (for process-wide limits); fails the test when an expectation
// in the child failed or the child died. POSIX only: tests that need it skip elsewhere.
void InChild(const std::function<void()>& body);
#ifdef _WIN32
#define SKIP_WITHOUT_FORK() GTEST_SKIP() << "needs fork and setrlimit, which Windows lacks"
#else
#define SKIP_WITHOUT_FORK() (void)0
#endif

#endif  // DISPLIST_TESTS_SUPPORT_H_
