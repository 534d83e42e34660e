// A host that runs one fixed sequence of calls (adds with and without texts, walks, changes in
// place, texts read and changed, entities copied with their texts) and then saves the list's
// two files under the names it is given, so that runs on different platforms can be compared
// byte for byte.
#include <displist/displist.h>

#include <cstdio>
#include <cstring>

namespace {

// Only to reach the file names; the sequence itself uses the public interface.
struct Host : DISPLIST {
  bool Save(const char* grp, const char* txt) {
    ReadGrup(0, 1);  // both buffers into their files first
    ReadTXBlk(0, 1);
    return Copy(GrupFileName, grp) && Copy(TXFileName, txt);
  }
  static bool Copy(const char* from, const char* to) {
    FILE* in = std::fopen(from, "rb");
    FILE* out = std::fopen(to, "wb");
    bool ok = in != nullptr && out != nullptr;
    char buf[8192];
    for (std::size_t n; ok && (n = std::fread(buf, 1, sizeof buf, in)) > 0;)
      ok = std::fwrite(buf, 1, n, out) == n;
    if (in != nullptr) std::fclose(in);
    if (out != nullptr && std::fclose(out) != 0) ok = false;
    return ok;
  }
};

// The text of record i, into t (room for 2501 bytes). Plain characters rather than std::string:
// the MSVC-ABI build here has no compiled C++ library.
char* TextFor(int i, char* t) {
  static const std::size_t lens[] = {0, 1, 17, 300, 2047, 2500, 999, 48};
  const std::size_t len = lens[i % 8];
  for (std::size_t k = 0; k < len; ++k) t[k] = char('A' + (i + int(k)) % 26);
  t[len] = '\0';
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s GROUP-FILE-COPY TEXT-FILE-COPY\n", argv[0]);
    return 2;
  }
  Host list;
  int cut = 0;
  static char t[2501];
  for (int i = 0; i < 2600; ++i) {
    list.ClearErr();
    list.Add(char('A' + i % 26), char(i % 7), char(i % 256), char(-1), i * 0.5, -i * 0.25, 1e300,
             -0.0, i / 3.0, i * 1000, i % 3 == 0 ? TextFor(i, t) : nullptr);
    if (list.GetErr() == DL_ERR_TEXTCUT)
      ++cut;
    else if (list.GetErr() != DL_OK)
      return 1;
  }
  list.ClearErr();
  long walked = 0;
  double sum = 0;
  for (ENTITA* e = list.First(); e != nullptr; e = list.Next(), ++walked) {
    sum += e->Val1 + e->Val5;
    if (walked % 7 == 0) e->Val5 = -e->Val5;
    if (walked % 15 == 0) {
      char* t = list.GetEntText(e);
      if (*t != '\0') t[0] = '#';
    }
    if (walked % 250 == 0 && walked < 1500) {  // copy an entity with its text, mid-walk
      ENTITA c = *e;
      list.Add(c.Ch1, c.Ch2, c.Ch3, c.Ch4, c.Val1, c.Val2, c.Val3, c.Val4, c.Val5, c.IVal,
               list.GetEntText(e));
    }
  }
  long text_bytes = 0;
  for (ENTITA* e = list.First(); e != nullptr; e = list.Next())
    if (e->IVal % 3000 == 0) text_bytes += long(std::strlen(list.GetEntText(e)));
  if (!list.Save(argv[1], argv[2]) || list.GetErr() != DL_OK) return 1;
  std::printf("walked %ld, cut %d, text bytes %ld, sum %.6f\n", walked, cut, text_bytes, sum);
  return 0;
}
