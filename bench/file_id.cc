// What the check of a file's identity costs a transfer: the open and close that every transfer
// makes, with and without the fstat that compares the file with the one the list created, and
// whole group and text block switches of a list for scale. Prints figures; asserts nothing.
//
//   file_id [--rounds N]   (in the directory TMP names, else /tmp)
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <displist/displist.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// The flags a transfer opens with.
constexpr int kFlags = O_RDWR | O_CLOEXEC | O_NOFOLLOW
#ifdef O_NOATIME
                       | O_NOATIME
#endif
    ;

// Best of five runs of rounds calls of body, in ns per call: noise only ever adds time.
template <class Body>
double NsPer(long rounds, Body body) {
  double best = 1e300;
  for (int run = 0; run < 5; ++run) {
    auto t0 = Clock::now();
    for (long i = 0; i < rounds; ++i) body();
    double ns = std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
    best = std::min(best, ns / double(rounds));
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  long rounds = 200000;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::atol(argv[++i]);
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(0, &one);
  sched_setaffinity(0, sizeof one, &one);

  const char* dir = std::getenv("TMP");
  std::string path = std::string(dir != nullptr ? dir : "/tmp") + "/displist-file-id-XXXXXX";
  int made = mkstemp(&path[0]);
  if (made < 0) {
    std::perror("mkstemp");
    return 1;
  }
  struct stat created;
  fstat(made, &created);
  close(made);

  long mismatches = 0;
  const double open_close = NsPer(rounds, [&] { close(open(path.c_str(), kFlags)); });
  const double open_check_close = NsPer(rounds, [&] {
    int fd = open(path.c_str(), kFlags);
    struct stat st;
    if (fstat(fd, &st) != 0 || st.st_dev != created.st_dev || st.st_ino != created.st_ino)
      ++mismatches;
    close(fd);
  });
  int fd = open(path.c_str(), kFlags);
  const double check = NsPer(rounds, [&] {
    struct stat st;
    if (fstat(fd, &st) != 0 || st.st_ino != created.st_ino) ++mismatches;
  });
  close(fd);
  unlink(path.c_str());

  // A whole group switch of a list (open, check, write and read 56,000 bytes, close).
  DISPLIST list;
  for (int n = 0; n < 2 * GRUP_ENTS; ++n) list.Add('a', 0, 0, 0, n, 0, 0, 0, 0, n, nullptr);
  long grup = 0;
  const double a_switch = NsPer(rounds / 10, [&] { list.ReadGrup(grup ^= 1, 0); });
  // And a text block switch (2048 bytes each way), where the check weighs more.
  std::string text(1500, 't');
  for (int n = 0; n < 2; ++n) list.Add('t', 0, 0, 0, 0, 0, 0, 0, 0, n, &text[0]);
  long blk = 0;
  const double a_block = NsPer(rounds / 10, [&] { list.ReadTXBlk(blk ^= 1, 0); });
  if (list.GetErr() != DL_OK) mismatches += 1;

  std::printf("open + close                %8.0f ns\n", open_close);
  std::printf("open + fstat + close        %8.0f ns\n", open_check_close);
  std::printf("the check, as a difference  %8.0f ns  (%.0f%% of open + close)\n",
              open_check_close - open_close, 100 * (open_check_close - open_close) / open_close);
  std::printf("fstat alone                 %8.0f ns  (%.0f%% of open + close)\n", check,
              100 * check / open_close);
  std::printf("a group switch of a list    %8.0f ns  (the check %.1f%% of it)\n", a_switch,
              100 * (open_check_close - open_close) / a_switch);
  std::printf("a text block switch         %8.0f ns  (the check %.1f%% of it)\n", a_block,
              100 * (open_check_close - open_close) / a_block);
  if (mismatches != 0) std::printf("%ld checks failed\n", mismatches);
  return mismatches != 0;
}
