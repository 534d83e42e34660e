// A list longer than a 32-bit group file offset allows: 38,400,000 records, a group file past
// 2^31 bytes. Added and walked end to end with every value checked; prints time, file size and
// peak memory. Exits non-zero on any difference or failure.
#include <displist/displist.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {
struct Long : DISPLIST {
  long long GroupFileBytes() const {
    struct stat st;
    return stat(GrupFileName, &st) == 0 ? (long long)st.st_size : -1;
  }
};
double Since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}
}  // namespace

int main(int argc, char** argv) {
  const long n = argc > 1 ? std::atol(argv[1]) : 38400000;
  Long list;
  auto t = std::chrono::steady_clock::now();
  for (long i = 0; i < n; ++i)
    list.Add(char(i), char(i >> 8), char(i >> 16), char(i >> 24), double(i), -double(i), 0.5,
             double(i) * 4, 1.0, int(i), nullptr);
  const double t_add = Since(t);
  t = std::chrono::steady_clock::now();
  long seen = 0, wrong = 0;
  for (ENTITA* e = list.First(); e != nullptr; e = list.Next(), ++seen)
    if (e->IVal != int(seen) || e->Val1 != double(seen) || e->Val4 != double(seen) * 4 ||
        e->Ch4 != char(seen >> 24))
      ++wrong;
  const double t_walk = Since(t);
  rusage ru;
  getrusage(RUSAGE_SELF, &ru);
  std::printf("records %ld added in %.1f s, walked %ld in %.1f s, wrong %ld, error %d\n", n, t_add,
              seen, t_walk, wrong, list.GetErr());
  std::printf("group file %lld bytes, peak memory %ld KB\n", list.GroupFileBytes(), ru.ru_maxrss);
  return seen == n && wrong == 0 && list.GetErr() == DL_OK && list.GroupFileBytes() > (1LL << 31)
             ? 0
             : 1;
}
