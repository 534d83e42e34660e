// Texts as a host hands them over and gets them back: the bound of 2047 bytes, positions the
// list never wrote, and a text re-added from the list's own buffer.
#include <cstdio>
#include <cstring>

#include "host.h"

namespace host {

namespace {

void CheckLengths() {
  static const struct {
    int len, stored, err;
  } cases[] = {{0, 0, DL_OK},
               {1, 1, DL_OK},
               {2046, 2046, DL_OK},
               {2047, 2047, DL_OK},
               {2048, 2047, DL_ERR_TEXTCUT},
               {2500, 2047, DL_ERR_TEXTCUT}};
  static char text[2501];
  for (const auto& c : cases) {
    View list;
    AddNth(list, 0);
    std::memset(text, 0, sizeof text);
    for (int k = 0; k < c.len; ++k) text[k] = char('a' + k % 26);
    AddNth(list, 1, text);
    const bool ok = CHECK_EQ(list.GetErr(), c.err) && CHECK_EQ(list.NumEnt, 2);
    ENTITA* e = list.First();
    e = list.Next();
    const char* got = list.GetEntText(e);
    if (!(ok && CHECK(IsNth(e, 1)) && CHECK_EQ(e->TxtLen, c.stored) &&
          CHECK_EQ(std::strlen(got), c.stored) && CHECK(std::strncmp(got, text, c.stored) == 0)))
      std::fprintf(stderr, "  a text of %d bytes\n", c.len);
  }
}

// GetErr keeps the first failure: a cut text is still reported after later Adds that went well.
void CheckFirstFailureKept() {
  View list;
  static char text[3000];
  std::memset(text, 'c', sizeof text - 1);
  AddNth(list, 0, text);
  char small[] = "small";
  AddNth(list, 1, small);
  CHECK_EQ(list.GetErr(), DL_ERR_TEXTCUT);
  CHECK_EQ(list.NumEnt, 2);
  list.ClearErr();
  CHECK_EQ(list.GetErr(), DL_OK);
}

// Positions the list never wrote give the empty text the list owns, with DL_ERR_RANGE;
// position 0 is valid in every list.
void CheckPositions() {
  View list;
  ENTITA rec = {};
  CHECK(std::strcmp(list.GetEntText(&rec), "") == 0);
  CHECK_EQ(list.GetErr(), DL_OK);
  char text[] = "door";
  AddNth(list, 0, text);
  const std::int32_t positions[] = {-1, 5, TXBLK_BYTES, 7 * TXBLK_BYTES + 3};
  for (std::int32_t pos : positions) {
    list.ClearErr();
    rec.TxtPos = pos;
    rec.TxtLen = 1;
    const char* got = list.GetEntText(&rec);
    if (!(CHECK(got != nullptr && *got == '\0') && CHECK_EQ(list.GetErr(), DL_ERR_RANGE)))
      std::fprintf(stderr, "  position %ld\n", long(pos));
  }
}

// A text re-added from the address GetEntText gave, when it needs a new block: the buffer
// switches under it, and the list still stores the text as it was.
void CheckReAddFromTheBuffer() {
  View list;
  static char text[1501];
  std::memset(text, 'r', 1500);
  text[0] = 'R';
  AddNth(list, 0, text);
  ENTITA first = *list.First();
  AddNth(list, 1, list.GetEntText(&first));
  CHECK_EQ(list.GetErr(), DL_OK);
  CHECK_EQ(list.LastTXBlk, 1);
  ENTITA* e = list.First();
  e = list.Next();
  CHECK(std::strcmp(list.GetEntText(e), text) == 0);
  CHECK(std::strcmp(list.GetEntText(&first), text) == 0);
}

}  // namespace

void Texts() {
  CheckLengths();
  CheckFirstFailureKept();
  CheckPositions();
  CheckReAddFromTheBuffer();
}

}  // namespace host
