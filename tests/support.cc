/*
 * Fills lists with records computed from their number and later recomputes the same values to
 * check them, so no expected data is stored. AddNth and IsNth must therefore use the same formulas
 * for the ten values; the text is passed through and not checked. The remaining helpers inspect
 * files, and change the environment, a directory or the process for the length of a scope or a
 * call.
 */
#include "support.h"

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace fs = std::filesystem;

namespace {
char ChOf(std::int64_t n, int k) {
  return char((n * 7 + k * 31) & 0xff);
}
// Multiples of 1/8 are exact in a double, so IsNth can compare with !=: n = 2, k = 3 gives 3.375.
double ValOf(std::int64_t n, int k) {
  return double(n) * 1.5 + k * 0.125;
}
}  // namespace

void AddNth(DISPLIST& list, std::int64_t n, char* text) {
  list.Add(ChOf(n, 1), ChOf(n, 2), ChOf(n, 3), ChOf(n, 4), ValOf(n, 1), ValOf(n, 2), ValOf(n, 3),
           ValOf(n, 4), ValOf(n, 5), int(n ^ 0x5a5a), text);
}

void AddRange(DISPLIST& list, std::int64_t from, std::int64_t to) {
  for (std::int64_t n = from; n < to; ++n) AddNth(list, n);
}

::testing::AssertionResult IsNth(const ENTITA* rec, std::int64_t n) {
  if (rec == nullptr) return ::testing::AssertionFailure() << "null record, wanted " << n;
  const char chs[4] = {rec->Ch1, rec->Ch2, rec->Ch3, rec->Ch4};
  for (int k = 0; k < 4; ++k)
    if (chs[k] != ChOf(n, k + 1))
      return ::testing::AssertionFailure() << "record " << n << ": Ch" << k + 1 << " differs";
  const double vals[5] = {rec->Val1, rec->Val2, rec->Val3, rec->Val4, rec->Val5};
  for (int k = 0; k < 5; ++k)
    if (vals[k] != ValOf(n, k + 1))
      return ::testing::AssertionFailure()
             << "record " << n << ": Val" << k + 1 << " is " << vals[k];
  if (rec->IVal != int(n ^ 0x5a5a))
    return ::testing::AssertionFailure() << "record " << n << ": IVal is " << rec->IVal;
  return ::testing::AssertionSuccess();
}

std::int64_t WalkChecked(DISPLIST& list, std::int64_t first) {
  std::int64_t n = 0;
  for (ENTITA* r = list.First(); r != nullptr; r = list.Next(), ++n) {
    EXPECT_TRUE(IsNth(r, first + n));
    // HasFailure covers the whole test so far, so one mismatch ends the walk and the count leaves
    // that record out.
    if (::testing::Test::HasFailure()) break;
  }
  return n;
}

std::int64_t FileSize(const char* path) {
  std::error_code ec;
  auto n = fs::file_size(path, ec);
  return ec ? -1 : std::int64_t(n);
}

std::string FileBytes(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string BaseName(const char* path) {
  return fs::path(path).filename().string();
}
std::string DirName(const char* path) {
  return fs::path(path).parent_path().string();
}

bool SameDir(const std::string& a, const std::string& b) {
  // Compares the directories themselves, so different spellings of one path match; an error gives
  // false.
  std::error_code ec;
  return fs::equivalent(a, b, ec);
}

EnvVar::EnvVar(const char* name, const char* value) : name_(name) {
  const char* old = std::getenv(name);
  had_ = old != nullptr;
  // Copied before Set, which may invalidate the pointer getenv returned; had_ tells an unset
  // variable from an empty one.
  if (had_) old_ = old;
  Set(value);
}

EnvVar::~EnvVar() {
  Set(had_ ? old_.c_str() : nullptr);
}

void EnvVar::Set(const char* value) {
#ifdef _WIN32
  _putenv_s(name_.c_str(), value != nullptr ? value : "");
#else
  if (value != nullptr)
    setenv(name_.c_str(), value, 1);
  else
    unsetenv(name_.c_str());
#endif
}

ScratchDir::ScratchDir() {
  static std::mt19937_64 rng(std::random_device{}());
  for (;;) {
    fs::path p =
        fs::temp_directory_path() / ("displist-test-" + std::to_string(rng() % 1000000007));
    // False means the name is already taken, so another is drawn; other failures throw.
    if (fs::create_directory(p)) {
      path_ = p.string();
      return;
    }
  }
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  // A test may have taken away its own access, which would block the removal.
  fs::permissions(path_, fs::perms::owner_all, ec);
  fs::remove_all(path_, ec);
}

void InChild(const std::function<void()>& body) {
#ifdef _WIN32
  (void)body;
  FAIL() << "no fork on Windows: the caller should have skipped";
#else
  // Output still buffered at the fork would be printed by both processes.
  std::fflush(nullptr);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    body();
    std::fflush(nullptr);
    // Skips the exit handlers and static destructors inherited from the parent, and does not
    // flush, hence the fflush before it.
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "child died, status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 0) << "expectations failed in the child (see above)";
#endif
}
