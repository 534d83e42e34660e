// A host that builds a display list of a million records, walks it, changes every record in
// place, reads the texts back and says what it did.
#include <displist/displist.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct Host : DISPLIST {  // only to show the file sizes; a host needs no derived class
  long long GroupFileBytes() const { return Size(GrupFileName); }
  long long TextFileBytes() const { return Size(TXFileName); }
  // Gives -1 when there is no name or stat fails, which tells a missing file from an empty one.
  static long long Size(const char* p) {
    struct stat st;
    return p != nullptr && stat(p, &st) == 0 ? (long long)st.st_size : -1;
  }
};

// The steady clock does not jump when the system time is set, so the differences are true
// durations.
double Since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
  // An argument that is not a number gives 0; the list then stays empty and the run still
  // succeeds.
  const long n = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 1000000;
  Host list;
  if (list.GetErr() != DL_OK) {
    std::fprintf(stderr, "cannot make the list: error %d\n", list.GetErr());
    return 1;
  }

  auto t0 = std::chrono::steady_clock::now();
  char text[64];
  for (long i = 0; i < n; ++i) {
    char* t = nullptr;
    if (i % 10 == 0) {
      std::snprintf(text, sizeof text, "entity %ld", i);
      t = text;
    }
    // The values are chosen for the checks below: IVal and Val1 both hold the record's number, and
    // Val3 starts at 1.0 so that its change of sign can be recognised.
    list.Add('L', char(i % 16), 7, 0, double(i), double(i) + 0.5, 1.0, 2.0, 3.0, int(i), t);
  }
  const double t_add = Since(t0);

  t0 = std::chrono::steady_clock::now();
  long walked = 0, wrong = 0;
  for (ENTITA* e = list.First(); e != nullptr; e = list.Next(), ++walked) {
    if (e->IVal != walked || e->Val1 != double(walked)) ++wrong;
    // Written through the pointer alone, with no call to store it; the next walk shows whether it
    // was kept.
    e->Val3 = -e->Val3;  // change in place
  }
  const double t_walk = Since(t0);

  t0 = std::chrono::steady_clock::now();
  long texts = 0, changed = 0;
  for (ENTITA* e = list.First(); e != nullptr; e = list.Next()) {
    // Counts the changes that survived a full pass over the list, which should come to n.
    if (e->Val3 == -1.0) ++changed;
    if (e->IVal % 10 != 0) continue;
    std::snprintf(text, sizeof text, "entity %d", e->IVal);
    // Rebuilding the expected text from IVal checks that each text still belongs to its own
    // record.
    if (std::string(list.GetEntText(e)) != text) ++wrong;
    ++texts;
  }
  const double t_text = Since(t0);

  std::printf("records added      %ld in %.3f s\n", n, t_add);
  std::printf("records walked     %ld in %.3f s (changed in place: %ld)\n", walked, t_walk,
              changed);
  std::printf("texts read         %ld in %.3f s\n", texts, t_text);
  std::printf("group file         %lld bytes\n", list.GroupFileBytes());
  std::printf("text file          %lld bytes\n", list.TextFileBytes());
  std::printf("wrong records      %ld\n", wrong);
  std::printf("failure code       %d\n", list.GetErr());
  // The exit status is 0 only if the order, the count, the changes and the error code all hold, so
  // a script can rely on it.
  return wrong == 0 && walked == n && changed == n && list.GetErr() == DL_OK ? 0 : 1;
}
