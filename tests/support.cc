#include "support.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {
char ChOf(std::int64_t n, int k) {
  return char((n * 7 + k * 31) & 0xff);
}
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
    if (::testing::Test::HasFailure()) break;
  }
  return n;
}

std::int64_t FileSize(const char* path) {
  struct stat st;
  return stat(path, &st) == 0 ? std::int64_t(st.st_size) : -1;
}

std::string FileBytes(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string BaseName(const char* path) {
  std::string p(path);
  return p.substr(p.find_last_of('/') + 1);
}

std::string DirName(const char* path) {
  std::string p(path);
  return p.substr(0, p.find_last_of('/'));
}

EnvVar::EnvVar(const char* name, const char* value) : name_(name) {
  const char* old = std::getenv(name);
  had_ = old != nullptr;
  if (had_) old_ = old;
  if (value != nullptr)
    setenv(name, value, 1);
  else
    unsetenv(name);
}

EnvVar::~EnvVar() {
  if (had_)
    setenv(name_.c_str(), old_.c_str(), 1);
  else
    unsetenv(name_.c_str());
}

ScratchDir::ScratchDir() {
  char tmpl[] = "/tmp/displist-test-XXXXXX";
  const char* p = mkdtemp(tmpl);
  if (p == nullptr) std::abort();
  path_ = p;
}

ScratchDir::~ScratchDir() {
  chmod(path_.c_str(), 0700);
  std::string cmd = "rm -rf '" + path_ + "'";
  if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", path_.c_str());
}

void InChild(const std::function<void()>& body) {
  std::fflush(nullptr);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    body();
    std::fflush(nullptr);
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "child died, status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 0) << "expectations failed in the child (see above)";
}
