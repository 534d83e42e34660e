// Uses the installed library through its public header only.
#include <displist/displist.h>

#include <cstdio>
#include <cstring>

int main() {
  DISPLIST list;
  char text[] = "hello";
  // Odd records get the text and even ones null, so 1250 of the 2500 have one.
  for (int i = 0; i < 2500; ++i) list.Add('A', 0, 0, 0, i, 0, 0, 0, 0, i, i % 2 ? text : nullptr);
  int n = 0, bad = 0;
  for (ENTITA* e = list.First(); e != nullptr; e = list.Next(), ++n) {
    if (e->IVal != n) ++bad;
    if (n % 2 && std::strcmp(list.GetEntText(e), "hello") != 0) ++bad;
  }
  // Exercises the copy constructor; of the copy, only the presence of a first record is checked.
  DISPLIST copy(list);
  if (copy.First() == nullptr) ++bad;
  std::printf("%d records, %d wrong, error %d\n", n, bad, list.GetErr());
  return n == 2500 && bad == 0 && list.GetErr() == DL_OK ? 0 : 1;
}
