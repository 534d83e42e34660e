// The record layout is a file format: check it in bytes, not only through the compiler.
#include <cstring>

#include "support.h"

TEST(Record, ValuesReadBackExactlyAfterTheirGroupWasPagedOut) {
  Probe list;
  list.Add(1, 2, 3, 4, 1.5, 2.5, 3.5, 4.5, 5.5, 7, nullptr);
  AddRange(list, 1, GRUP_ENTS + 1);  // group 0 goes to the file, group 1 is in the buffer
  ASSERT_EQ(list.BufGrup, 1);

  ENTITA* r = list.First();  // brings group 0 back from the file
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(list.GetErr(), DL_OK);
  unsigned char want[56] = {1, 2, 3, 4};
  const double vals[5] = {1.5, 2.5, 3.5, 4.5, 5.5};
  std::memcpy(want + 4, vals, sizeof vals);
  const std::int32_t ival = 7;
  std::memcpy(want + 44, &ival, 4);  // TxtPos and TxtLen: zero, the first group was never used
  EXPECT_EQ(std::memcmp(r, want, 56), 0);

  // The same bytes are at offset 0 of the group file.
  EXPECT_EQ(FileBytes(list.GrupFileName).substr(0, 56),
            std::string(reinterpret_cast<char*>(want), 56));
}
