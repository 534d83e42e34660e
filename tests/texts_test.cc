// Texts: packing into blocks, reading back, changes in place, dispatch, copies and mended faults.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "support.h"

namespace {

std::string TextOf(std::int64_t n, std::size_t len) {
  std::string s(len, ' ');
  for (std::size_t i = 0; i < len; ++i) s[i] = char('a' + (n * 13 + std::int64_t(i)) % 26);
  return s;
}

// Adds a record with text s and returns the record's TxtPos and TxtLen as the buffer holds them.
ENTITA AddText(Probe& list, std::int64_t n, std::string s) {
  AddNth(list, n, &s[0]);
  return list.GrupBuf[(list.NumEnt + GRUP_ENTS - 1) % GRUP_ENTS];
}

}  // namespace

TEST(Texts, EmptyTextTakesOneByte) {
  Probe list;
  ENTITA r = AddText(list, 0, "");
  EXPECT_EQ(r.TxtLen, 0u);
  EXPECT_EQ(r.TxtPos, 0);
  EXPECT_EQ(list.TXUsed, 1u);
  EXPECT_STREQ(list.GetEntText(&r), "");
  r = AddText(list, 1, "x");
  EXPECT_EQ(r.TxtPos, 1);
}

struct Packing {
  const char* name;
  std::vector<std::size_t> lens;
  std::vector<std::int32_t> pos;  // TxtPos of each text
  std::int32_t last_blk;
  std::uint32_t used;
  friend void PrintTo(const Packing& p, std::ostream* os) { *os << p.name; }
};

class TextPacking : public ::testing::TestWithParam<Packing> {};

TEST_P(TextPacking, PositionsAndFill) {
  const Packing& p = GetParam();
  Probe list;
  std::vector<ENTITA> recs;
  for (std::size_t i = 0; i < p.lens.size(); ++i)
    recs.push_back(AddText(list, std::int64_t(i), TextOf(std::int64_t(i), p.lens[i])));
  ASSERT_EQ(list.GetErr(), DL_OK);
  for (std::size_t i = 0; i < recs.size(); ++i) {
    EXPECT_EQ(recs[i].TxtPos, p.pos[i]) << i;
    EXPECT_EQ(recs[i].TxtLen, p.lens[i]) << i;
  }
  EXPECT_EQ(list.LastTXBlk, p.last_blk);
  EXPECT_EQ(list.TXUsed, p.used);
  for (std::size_t i = 0; i < recs.size(); ++i)
    EXPECT_EQ(list.GetEntText(&recs[i]), TextOf(std::int64_t(i), p.lens[i])) << i;
  EXPECT_EQ(list.GetErr(), DL_OK);
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, TextPacking,
    ::testing::Values(Packing{"TwoThousandsShareBlockZero", {1000, 1000}, {0, 1001}, 0, 2002},
                      Packing{
                          "ThreeOfFifteenHundred", {1500, 1500, 1500}, {0, 2048, 4096}, 2, 1501},
                      Packing{"LongestFillsABlock", {2047, 0}, {0, 2048}, 1, 1},
                      Packing{"EndsAtTheLastByte", {1999, 47, 5}, {0, 2000, 2048}, 1, 6},
                      Packing{"OneByteTooMany", {1999, 48}, {0, 2048}, 1, 49}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Texts, ReadBackInOrderAndScatteredAcrossManyBlocks) {
  Probe list;
  std::vector<ENTITA> recs;
  for (int i = 0; i < 5000; ++i) recs.push_back(AddText(list, i, TextOf(i, std::size_t(i % 300))));
  ASSERT_EQ(list.GetErr(), DL_OK);
  ASSERT_GT(list.LastTXBlk, 300);
  // In order, through the records the walk hands out.
  int n = 0;
  for (ENTITA* r = list.First(); r != nullptr; r = list.Next(), ++n)
    ASSERT_EQ(list.GetEntText(r), TextOf(n, std::size_t(n % 300))) << n;
  EXPECT_EQ(n, 5000);
  // Scattered, through copies of the records.
  std::mt19937 rng(7);
  for (int k = 0; k < 2000; ++k) {
    int i = int(rng() % recs.size());
    ASSERT_EQ(list.GetEntText(&recs[std::size_t(i)]), TextOf(i, std::size_t(i % 300))) << i;
  }
  EXPECT_EQ(list.GetErr(), DL_OK);
}

TEST(Texts, WritesThroughTheTextAddressSurviveASwap) {
  Probe list;
  ENTITA a = AddText(list, 0, TextOf(0, 1500));
  ENTITA b = AddText(list, 1, TextOf(1, 1500));  // block 1
  char* t = list.GetEntText(&a);                 // block 0 comes back
  t[0] = 'Z';
  t[1499] = 'Y';
  EXPECT_STREQ(list.GetEntText(&b), TextOf(1, 1500).c_str());  // block 0 goes out
  std::string want = TextOf(0, 1500);
  want[0] = 'Z';
  want[1499] = 'Y';
  EXPECT_EQ(list.GetEntText(&a), want);
}

TEST(Texts, RecordWithoutTextKeepsItsSlotsLeftovers) {
  Probe list;
  ENTITA first = AddText(list, 0, "first");
  AddRange(list, 1, GRUP_ENTS);
  AddNth(list, GRUP_ENTS);  // slot 0 of group 1, without a text
  const ENTITA& r = list.GrupBuf[0];
  EXPECT_EQ(r.TxtPos, first.TxtPos);
  EXPECT_EQ(r.TxtLen, first.TxtLen);
  ENTITA copy = r;
  EXPECT_STREQ(list.GetEntText(&copy), "first");  // whatever lies there, not an error
  EXPECT_EQ(list.GetErr(), DL_OK);
}

TEST(Texts, ReadTXBlkIsDispatchedInOrderAfterAnOldBlockCameIn) {
  struct Recorder : Probe {
    std::vector<std::string> calls;
    void ReadTXBlk(long Blk, int SaveOnly) override {
      calls.push_back(std::to_string(Blk) + "," + std::to_string(SaveOnly));
      Probe::ReadTXBlk(Blk, SaveOnly);
    }
  } list;
  ENTITA first = AddText(list, 0, TextOf(0, 1500));
  for (int i = 1; i <= 3; ++i) AddText(list, i, TextOf(i, 1500));  // blocks 1, 2, 3
  ASSERT_EQ(list.LastTXBlk, 3);
  list.GetEntText(&first);
  ASSERT_EQ(list.BufTXBlk, 0);
  list.calls.clear();
  AddText(list, 4, "fits");  // saves block 0, loads block 3
  EXPECT_EQ(list.calls, (std::vector<std::string>{"3,0"}));
  EXPECT_EQ(list.BufTXBlk, 3);
  list.GetEntText(&first);
  list.calls.clear();
  ENTITA r = AddText(list, 5, TextOf(5, 600));  // does not fit: saves block 0, starts block 4
  EXPECT_EQ(list.calls, (std::vector<std::string>{"0,1"}));
  EXPECT_EQ(list.LastTXBlk, 4);
  EXPECT_EQ(list.BufTXBlk, 4);
  EXPECT_EQ(r.TxtPos, 4 * TXBLK_BYTES);
  EXPECT_EQ(list.GetEntText(&first), TextOf(0, 1500));
  EXPECT_EQ(list.GetEntText(&r), TextOf(5, 600));
  EXPECT_EQ(list.GetErr(), DL_OK);
}

// A paging step dispatched by the text step finds the new record's values and its TxtLen in the
// slot already; TxtPos is written only once the text is in place.
TEST(Texts, TextStepFindsTheRecordsValuesInItsSlot) {
  struct Peek : Probe {
    ENTITA seen{};
    void ReadTXBlk(long Blk, int SaveOnly) override {
      seen = GrupBuf[NumEnt];
      Probe::ReadTXBlk(Blk, SaveOnly);
    }
  };
  struct Case {
    std::size_t before, len;  // a text of `before` bytes first, then one of `len`
    std::int32_t pos;         // where the second lands
  };
  for (Case c : {Case{100, 50, 101}, Case{1500, 1000, TXBLK_BYTES}}) {
    Peek list;
    AddRange(list, 0, GRUP_ENTS + 1);
    AddText(list, GRUP_ENTS + 1, TextOf(0, c.before));
    const ENTITA old = list.GrupBuf[2];  // leftovers of record 2
    ENTITA r = AddText(list, GRUP_ENTS + 2, TextOf(1, c.len));
    EXPECT_TRUE(IsNth(&list.seen, GRUP_ENTS + 2)) << c.len;
    EXPECT_EQ(list.seen.TxtLen, c.len);
    EXPECT_EQ(list.seen.TxtPos, old.TxtPos) << "TxtPos before the text is placed";
    EXPECT_EQ(r.TxtPos, c.pos);
    EXPECT_EQ(list.GetEntText(&r), TextOf(1, c.len));
    EXPECT_EQ(list.GetErr(), DL_OK);
  }
}

TEST(Texts, CopiesAndAssignmentCarryTexts) {
  Probe src;
  std::vector<ENTITA> recs;
  for (int i = 0; i < 1200; ++i) recs.push_back(AddText(src, i, TextOf(i, std::size_t(i % 90))));
  src.GetEntText(&recs[0]);  // an old block in the buffer
  Probe copy(src);
  Probe assigned;
  AddText(assigned, 0, "old");
  assigned = src;
  for (Probe* l : {&copy, &assigned}) {
    ASSERT_EQ(l->GetErr(), DL_OK);
    for (int i = 0; i < 1200; i += 7)
      ASSERT_EQ(l->GetEntText(&recs[std::size_t(i)]), TextOf(i, std::size_t(i % 90))) << i;
  }
  // New texts in the copy go behind the source's, independently of it.
  ENTITA r = AddText(copy, 2000, "copy only");
  EXPECT_STREQ(copy.GetEntText(&r), "copy only");
  EXPECT_EQ(src.TXUsed + 10, copy.TXUsed);
}

TEST(Texts, LongTextIsCutTo2047BytesAndSaysSo) {
  Probe list;
  AddText(list, 0, "abc");
  std::string longer = TextOf(1, 5000);
  ENTITA r = AddText(list, 1, longer);
  EXPECT_EQ(list.GetErr(), DL_ERR_TEXTCUT);
  EXPECT_EQ(list.NumEnt, 2);  // the record is stored
  EXPECT_EQ(r.TxtLen, 2047u);
  EXPECT_EQ(r.TxtPos, TXBLK_BYTES);
  EXPECT_EQ(list.TXUsed, 2048u);
  EXPECT_EQ(list.GetEntText(&r), longer.substr(0, 2047));
  EXPECT_TRUE(IsNth(&r, 1));
}

TEST(Texts, ReaddingATextFromTheBufferCopiesItBeforeTheSwitch) {
  Probe list;
  ENTITA a = AddText(list, 0, TextOf(0, 300));   // block 0
  ENTITA f = AddText(list, 1, TextOf(1, 1800));  // block 1
  ENTITA g = AddText(list, 2, TextOf(2, 1000));  // block 2, the last, with room left
  // Copy entity a the natural way: its text is in block 0, which is in the buffer; it fits in
  // block 2, which the list loads over the buffer before copying.
  list.Add(a.Ch1, a.Ch2, a.Ch3, a.Ch4, a.Val1, a.Val2, a.Val3, a.Val4, a.Val5, a.IVal,
           list.GetEntText(&a));
  ENTITA a2 = list.GrupBuf[list.NumEnt - 1];
  EXPECT_EQ(list.GetErr(), DL_OK);
  EXPECT_EQ(a2.TxtPos, 2 * TXBLK_BYTES + 1001);
  EXPECT_EQ(list.GetEntText(&a2), TextOf(0, 300));
  // And one that does not fit in the last block.
  list.Add(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, list.GetEntText(&f));
  ENTITA f2 = list.GrupBuf[list.NumEnt - 1];
  EXPECT_EQ(f2.TxtPos, 3 * TXBLK_BYTES);
  EXPECT_EQ(list.GetEntText(&f2), TextOf(1, 1800));
  EXPECT_EQ(list.GetEntText(&g), TextOf(2, 1000));
  EXPECT_EQ(list.GetEntText(&f), TextOf(1, 1800));
  EXPECT_EQ(list.GetErr(), DL_OK);
}

TEST(Texts, PositionsThisListNeverWroteGiveAnOwnedEmptyText) {
  Probe list;
  ENTITA r = AddText(list, 0, "text");
  // Past the used bytes of the last block lies no text: 5 is where the next text would go.
  for (std::int32_t pos : {-1, std::numeric_limits<std::int32_t>::min(), 5, TXBLK_BYTES - 1,
                           TXBLK_BYTES, 1 << 30}) {
    ENTITA bad = r;
    bad.TxtPos = pos;
    list.ClearErr();
    char* t = list.GetEntText(&bad);
    EXPECT_EQ(list.GetErr(), DL_ERR_RANGE) << pos;
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t, "");
    EXPECT_FALSE(t >= list.TXBuf && t < list.TXBuf + TXBLK_BYTES);
    *t = '\0';  // writable
  }
  list.ClearErr();
  EXPECT_STREQ(list.GetEntText(nullptr), "");
  EXPECT_EQ(list.GetErr(), DL_ERR_RANGE);
  for (long blk : {-1L, 1L}) {
    list.ClearErr();
    list.ReadTXBlk(blk, 0);
    EXPECT_EQ(list.GetErr(), DL_ERR_RANGE);
    EXPECT_EQ(list.BufTXBlk, 0);
  }
  EXPECT_EQ(FileSize(list.TXFileName), 0);  // no transfer happened
  list.ClearErr();
  EXPECT_STREQ(list.GetEntText(&r), "text");
  EXPECT_EQ(list.GetErr(), DL_OK);
}

TEST(Texts, PositionZeroIsValidInEveryList) {
  // Records without a text in the first group hold position 0, before any text was added too.
  Probe empty;
  AddNth(empty, 0);
  EXPECT_STREQ(empty.GetEntText(empty.First()), "");
  EXPECT_EQ(empty.GetErr(), DL_OK);
  // A new block starts empty; positions past its used bytes are refused.
  Probe list;
  ENTITA a = AddText(list, 0, TextOf(0, 1500));
  ENTITA b = AddText(list, 1, TextOf(1, 1000));  // block 1, begun while block 0 was in the buffer
  ENTITA leftover = b;
  leftover.TxtPos = b.TxtPos + 1001;
  ASSERT_EQ(list.TXBuf[1001], '\0');
  EXPECT_STREQ(list.GetEntText(&leftover), "");
  EXPECT_EQ(list.GetErr(), DL_ERR_RANGE);
  list.ClearErr();
  ENTITA zero = a;
  zero.TxtPos = 0;
  EXPECT_EQ(list.GetEntText(&zero), TextOf(0, 1500));
  EXPECT_EQ(list.GetErr(), DL_OK);
}

// Past its last text a block holds nothing: the bytes read as empty, in the buffer and in the
// file, whichever block the buffer held when the block was begun.
TEST(Texts, TheUnusedTailOfEveryBlockReadsAsEmpty) {
  Probe list;
  auto text = [](int i) { return TextOf(i, std::size_t(i * 389 % 1700 + 1)); };
  std::vector<ENTITA> recs;
  for (int i = 0; i < 60; ++i) {
    recs.push_back(AddText(list, i, text(i)));
    // An older block in the buffer, so that later blocks begin over its bytes.
    if (i % 5 == 4) ASSERT_EQ(list.GetEntText(&recs[std::size_t(i / 2)]), text(i / 2));
  }
  ASSERT_EQ(list.GetErr(), DL_OK);
  ASSERT_GT(list.LastTXBlk, 20);
  std::vector<std::int32_t> end(std::size_t(list.LastTXBlk) + 1, 0);  // used bytes of each block
  for (const ENTITA& r : recs) {
    std::int32_t& e = end[std::size_t(r.TxtPos / TXBLK_BYTES)];
    e = std::max(e, r.TxtPos % TXBLK_BYTES + std::int32_t(r.TxtLen) + 1);
  }
  ENTITA tail = recs[0];
  for (std::int32_t b = 0; b < list.LastTXBlk; ++b) {
    if (end[std::size_t(b)] == TXBLK_BYTES) continue;
    for (std::int32_t off : {end[std::size_t(b)], TXBLK_BYTES - 1}) {
      tail.TxtPos = b * TXBLK_BYTES + off;
      EXPECT_STREQ(list.GetEntText(&tail), "") << "block " << b << " at " << off;
    }
  }
  EXPECT_EQ(list.GetErr(), DL_OK);
  list.ReadTXBlk(0, 1);  // the file then holds every block
  const std::string file = FileBytes(list.TXFileName);
  ASSERT_EQ(file.size(), std::size_t(list.LastTXBlk + 1) * TXBLK_BYTES);
  for (std::size_t b = 0; b < end.size(); ++b) {
    const auto from = file.begin() + std::ptrdiff_t(b * TXBLK_BYTES) + end[b];
    const auto to = file.begin() + std::ptrdiff_t((b + 1) * TXBLK_BYTES);
    EXPECT_EQ(std::count(from, to, '\0'), to - from) << "block " << b;
  }
}

// A list whose text store begins at a given block, so that the bound costs no disk.
class FarText : public Probe {
 public:
  explicit FarText(std::int32_t blk) { LastTXBlk = BufTXBlk = blk; }
};

TEST(Texts, StoreEndsAtTheLastBlockTxtPosCanName) {
  const std::int32_t last = 1048575;
  FarText list(last - 1);
  ENTITA a = AddText(list, 0, TextOf(0, 1500));
  ENTITA b = AddText(list, 1, TextOf(1, 1500));  // the last block
  ASSERT_EQ(list.GetErr(), DL_OK);
  EXPECT_EQ(b.TxtPos, last * TXBLK_BYTES);
  ENTITA c = AddText(list, 2, TextOf(2, 546));  // still fits: ends at the last byte
  EXPECT_EQ(list.GetErr(), DL_OK);
  EXPECT_EQ(c.TxtPos, std::numeric_limits<std::int32_t>::max() - 546);
  const std::int32_t num_ent = list.NumEnt;
  AddText(list, 3, "");
  EXPECT_EQ(list.GetErr(), DL_ERR_FULL);
  EXPECT_EQ(list.NumEnt, num_ent);  // stored nothing
  list.ClearErr();
  AddNth(list, 3);  // records without a text still go in
  EXPECT_EQ(list.GetErr(), DL_OK);
  EXPECT_EQ(list.GetEntText(&a), TextOf(0, 1500));
  EXPECT_EQ(list.GetEntText(&c), TextOf(2, 546));
  EXPECT_EQ(FileSize(list.TXFileName), std::int64_t(1) << 31);
}
