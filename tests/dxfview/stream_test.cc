// The stream between a drawing and dxflib: what dxflib gets to read, and what the stream says
// about the drawing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <istream>
#include <iterator>
#include <string>
#include <vector>

#include "reading/dxf_stream.h"
#include "utf8.h"

using namespace dxfview;

namespace {

// Reads to the end through the stream buffer. The tests ask for outcome() after this, when the
// whole input has been judged.
std::string Drain(DxfStream& s) {
  std::istream in(&s);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What dxflib reads of a file, read through a file descriptor read_size bytes at a time.
std::string DrainFile(const std::string& bytes, std::size_t read_size, Outcome* outcome) {
  // An array and not a pointer to a literal, because mkstemp writes the name it chose over the
  // X's.
  char name[] = "/tmp/dxfview-stream-XXXXXX";
  const int fd = mkstemp(name);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
  // The write left the offset at the end of the file. Without this the first read would find no
  // bytes and the drawing would look empty.
  lseek(fd, 0, SEEK_SET);
  // The descriptor keeps the file alive after its name is gone, so nothing stays in /tmp even when
  // a later check fails.
  unlink(name);
  // The bound on an entity is passed at its usual value just to reach the third parameter, the
  // read size.
  DxfStream s(fd, DxfStream::kMaxUnit, read_size);
  std::string out = Drain(s);
  *outcome = s.outcome();
  // The stream has been drained and its outcome taken by now, so no read is left that needs the
  // descriptor.
  close(fd);
  return out;
}

// A std::string, so that a literal before or after it joins with +. Neighbouring literals in the
// tables merge first, then kEnd is appended.
const std::string kEnd = "0\nEOF\n";

}  // namespace

// Each row gives an input, the exact bytes that must come out and the verdict. A counted entity's
// own counts are replaced by what is counted: the first LWPOLYLINE claims 1073741825 vertices in
// its 90 group, two 10 groups follow, and 2 comes out, padded to ten characters. The SPLINE has
// two 40 groups, one 10 and three 11s, so 72, 73 and 74 become 2, 1 and 3. These go directly after
// the entity's name, wherever the drawing had its own.
TEST(DxfStream, HandsDxflibOnlyWhatIsSafe) {
  struct Case {
    const char* what;
    // Strings with a length, since some inputs hold zero bytes: a plain char pointer would end the
    // UTF-16 row after its third byte. Rows with such bytes give the length or build the byte
    // separately.
    std::string in, out;
    // Output and outcome are independent: a drawing that ends early or is damaged still hands on
    // its complete leading part, while one that is not DXF or is binary hands on nothing.
    Outcome outcome;
  } cases[] = {
      {"a whole drawing", "0\nSECTION\n2\nENTITIES\n0\nENDSEC\n" + kEnd,
       "0\nSECTION\n2\nENTITIES\n0\nENDSEC\n" + kEnd, Outcome::kWhole},
      {"nothing after EOF", "0\nSECTION\n" + kEnd + "0\nLINE\n", "0\nSECTION\n" + kEnd,
       Outcome::kWhole},
      {"comments dropped, dxflib's own among them",
       "999\nmade by hand\n0\nSECTION\n999\ndxflib\n999\ndxflib 1.1.77569148\n" + kEnd,
       "0\nSECTION\n" + kEnd, Outcome::kWhole},
      {"codes and values as dxflib reads them",
       "  0 \nSECTION\r\n010\n\t1.5  \n1\nab" + std::string(1, '\0') + "cd\n" + kEnd,
       "0\nSECTION\n10\n\t1.5  \n1\nab\n" + kEnd, Outcome::kWhole},
      {"a blank number is 0, a blank text stays", "0\nLINE\n10\n\n20\n \t\n1\n\n" + kEnd,
       "0\nLINE\n10\n0\n20\n0\n1\n\n" + kEnd, Outcome::kWhole},
      {"CR line ends", "0\rSECTION\r0\rEOF\r", "0\nSECTION\n" + kEnd, Outcome::kWhole},
      {"a stray LF in a CR file ends a line", "0\rSECTION\r1\ra\n0\nEOF\r",
       "0\nSECTION\n1\na\n" + kEnd, Outcome::kWhole},
      {"a byte-order mark",
       "\xef\xbb\xbf"
       "0\r\nSECTION\r\n" +
           kEnd,
       "0\nSECTION\n" + kEnd, Outcome::kWhole},
      {"an LWPOLYLINE's count is what follows",
       "0\nLWPOLYLINE\n90\n1073741825\n10\n0\n20\n0\n10\n1\n20\n1\n90\n-1\n" + kEnd,
       "0\nLWPOLYLINE\n90\n         2\n10\n0\n20\n0\n10\n1\n20\n1\n" + kEnd, Outcome::kWhole},
      {"a count code with blanks and a zero", "0\nLWPOLYLINE\n 090 \n2147483647\n10\n0\n" + kEnd,
       "0\nLWPOLYLINE\n90\n         1\n10\n0\n" + kEnd, Outcome::kWhole},
      {"a kind with blanks is not dxflib's: passed as it is",
       "0\n LWPOLYLINE\n90\n2147483647\n" + kEnd, "0\n LWPOLYLINE\n90\n2147483647\n" + kEnd,
       Outcome::kWhole},
      {"an LWPOLYLINE's bulge before its first vertex",
       "0\nLWPOLYLINE\n42\n1\n20\n5\n10\n0\n42\n1\n" + kEnd,
       "0\nLWPOLYLINE\n90\n         1\n10\n0\n42\n1\n" + kEnd, Outcome::kWhole},
      {"a SPLINE's three counts",
       "0\nSPLINE\n73\n10000000\n72\n-2147483648\n40\n0\n40\n1\n10\n0\n11\n0\n11\n1\n11\n2\n" +
           kEnd,
       "0\nSPLINE\n72\n         2\n73\n         1\n74\n         3\n40\n0\n40\n1\n10\n0\n11\n0\n"
       "11\n1\n11\n2\n" +
           kEnd,
       Outcome::kWhole},
      {"a LEADER's count", "0\nLEADER\n76\n333333333\n" + kEnd,
       "0\nLEADER\n76\n         0\n" + kEnd, Outcome::kWhole},
      {"handles, subclass markers and owners left out of entities only",
       "0\nSECTION\n2\nTABLES\n0\nLAYER\n5\n10\n100\nAcDbLayerTableRecord\n0\nENDSEC\n"
       "0\nSECTION\n2\nENTITIES\n0\nLINE\n5\n2A\n330\n1F\n100\nAcDbEntity\n102\n{ACAD\n"
       "360\n3B\n102\n}\n8\n0\n0\nARCALIGNEDTEXT\n5\n2B\n330\n2C\n0\nENDSEC\n" +
           kEnd,
       "0\nSECTION\n2\nTABLES\n0\nLAYER\n5\n10\n100\nAcDbLayerTableRecord\n0\nENDSEC\n"
       "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n0\nARCALIGNEDTEXT\n330\n2C\n0\nENDSEC\n" +
           kEnd,
       Outcome::kWhole},
      {"values dxflib takes for absent groups left out while no other of the code has gone",
       "0\nSECTION\n2\nENTITIES\n0\nLINE\n30\n0.0\n31\n0\n30\n +00.\n210\n0\n220\n0\n230\n1\n"
       "0\nCIRCLE\n30\n2\n30\n0\n230\n-1\n"
       "0\nTEXT\n30\n-0.0\n31\n0\n41\n1.0\n50\n0\n0\nPOINT\n30\n0e0\n0\nINSERT\n41\n+001.\n42\n10\n"
       "43\n1.01\n44\n0.1\n45\n1\n50\n0\n0\nENDSEC\n" +
           kEnd,
       "0\nSECTION\n2\nENTITIES\n0\nLINE\n0\nCIRCLE\n30\n2\n30\n0\n230\n-1\n0\nTEXT\n30\n-0."
       "0\n31\n0\n"
       "0\nPOINT\n30\n0e0\n0\nINSERT\n42\n10\n43\n1.01\n44\n0.1\n45\n1\n0\nENDSEC\n" +
           kEnd,
       Outcome::kWhole},
      {"zero elevations kept outside entities and in settings",
       "0\nSECTION\n2\nHEADER\n9\n$INSBASE\n10\n0\n30\n0\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n"
       "9\n$X\n30\n0\n0\n $Y\n30\n0\n0\nENDSEC\n" +
           kEnd,
       "0\nSECTION\n2\nHEADER\n9\n$INSBASE\n10\n0\n30\n0\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n"
       "9\n$X\n30\n0\n0\n $Y\n30\n0\n0\nENDSEC\n" +
           kEnd,
       Outcome::kWhole},
      {"an LWPOLYLINE's constant width left out, an INSERT's Z scale kept",
       "0\nLWPOLYLINE\n43\n0.5\n10\n0\n0\nINSERT\n43\n2\n" + kEnd,
       "0\nLWPOLYLINE\n90\n         1\n10\n0\n0\nINSERT\n43\n2\n" + kEnd, Outcome::kWhole},
      {"a 9 group begins an entity too", "0\nSECTION\n9\nLWPOLYLINE\n90\n5\n" + kEnd,
       "0\nSECTION\n9\nLWPOLYLINE\n90\n         0\n" + kEnd, Outcome::kWhole},
      {"not DXF: empty", "", "", Outcome::kNotDxf},
      {"not DXF: text", "Dear all,\nthe plan.\n", "", Outcome::kNotDxf},
      {"not DXF: a 0 group without a name", "0\nthe plan\n", "", Outcome::kNotDxf},
      {"not DXF: UTF-16",
       std::string("\xff\xfe"
                   "0\0\n\0",
                   6),
       "", Outcome::kNotDxf},
      {"a binary drawing", std::string("AutoCAD Binary DXF\r\n\x1a\0", 22), "", Outcome::kBinary},
      {"ends early: what is complete goes on", "0\nSECTION\n0\nLINE\n10\n1\n20",
       "0\nSECTION\n0\nLINE\n10\n1\n", Outcome::kEndedEarly},
      {"ends early in a counted entity: not passed on", "0\nSECTION\n0\nSPLINE\n73\n4\n10\n1\n",
       "0\nSECTION\n0\nSPLINE\n", Outcome::kEndedEarly},
      {"damaged", "0\nSECTION\n0\nLINE\n1O\n1\n0\nLINE\n" + kEnd, "0\nSECTION\n0\nLINE\n",
       Outcome::kDamaged},
  };
  // In the CIRCLE row the second 30 group, a zero, must stay: the 2 before it has already gone
  // out, and leaving the zero out would let that 2 stand. The LINE's zeros follow no such value
  // and can go.
  for (const Case& c : cases) {
    DxfStream s(c.in.data(), c.in.size());
    // A failed EXPECT does not stop the loop, so the row's name is what tells the failures apart.
    EXPECT_EQ(Drain(s), c.out) << c.what;
    EXPECT_EQ(s.outcome(), c.outcome) << c.what;
    // Compares two truth values, so it fails both when a whole drawing reports a problem and when
    // any other outcome gives no message.
    EXPECT_EQ(s.Problem().empty(), c.outcome == Outcome::kWhole) << c.what;
  }
}

TEST(DxfStream, CutsLongValuesAtACharacterBoundary) {
  const std::string e = "\xc3\xa9";  // 2 bytes
  std::string text;
  // 600 characters of 2 bytes make 1200 bytes, more than a value may keep. The 1022 bytes expected
  // below are 511 whole characters.
  for (int i = 0; i < 600; ++i) text += e;
  // The short value between the two long ones shows that a cut does not carry over to the next
  // value.
  const std::string in = "0\nSECTION\n1\n" + text + "\n1\nshort\n1\n" + text + "\n" + kEnd;
  DxfStream s(in.data(), in.size());
  const std::string out = Drain(s);
  EXPECT_EQ(out, "0\nSECTION\n1\n" + text.substr(0, 1022) + "\n1\nshort\n1\n" +
                     text.substr(0, 1022) + "\n" + kEnd);
  // Counts the values that were cut, not the bytes lost.
  EXPECT_EQ(s.values_cut(), 2);
  EXPECT_EQ(s.first_cut_line(), 4);
}

TEST(DxfStream, EndsAnEntityLargerThanItHolds) {
  // The LINE before the large entity must come out whole. Of the LWPOLYLINE just its name does,
  // because its vertices are held back until they can be counted.
  std::string in = "0\nSECTION\n0\nLINE\n10\n1\n0\nLWPOLYLINE\n";
  for (int i = 0; i < 100; ++i) in += "10\n1\n20\n2\n";
  in += kEnd;
  // Each vertex takes 10 bytes, so the hundred make 1000 against a bound of 200.
  DxfStream s(in.data(), in.size(), 200);
  EXPECT_EQ(Drain(s), "0\nSECTION\n0\nLINE\n10\n1\n0\nLWPOLYLINE\n");
  EXPECT_EQ(s.outcome(), Outcome::kTooLarge);
  EXPECT_NE(s.Problem().find("the LWPOLYLINE that begins at line 7"), std::string::npos);
}

TEST(DxfStream, SaysWhenTheFileCannotBeRead) {
  char name[] = "/tmp/dxfview-stream-XXXXXX";
  const int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  // mkstemp's own descriptor can read, so the file is opened a second time for writing alone, on
  // which read fails. This has to come before unlink, while the name still exists.
  const int write_only = open(name, O_WRONLY);
  unlink(name);
  close(fd);
  DxfStream s(write_only);
  EXPECT_EQ(Drain(s), "");
  EXPECT_EQ(s.outcome(), Outcome::kUnreadable);
  EXPECT_NE(s.Problem().find("cannot read it: "), std::string::npos) << s.Problem();
  close(write_only);
}

// Read through a file in pieces, the lines and their ends may fall across any boundary.
TEST(DxfStream, AFileReadsAsTheSameBytesInMemory) {
  const char* ends[] = {"\n", "\r\n", "\r"};
  for (const char* eol : ends) {
    // The sweep moves the line end after the x's across the 4096-byte read. With CR LF, 17 bytes
    // precede the x's, so at a pad of 4078 the CR is the last byte of the first read and the LF
    // the first of the second. Taken as two line ends, they would add an empty line. The 9000 y's
    // are longer than two whole reads, so one value also spans several.
    for (std::size_t pad = 4070; pad < 4110; ++pad) {
      std::string in = std::string("0") + eol + "SECTION" + eol + "999" + eol +
                       std::string(pad, 'x') + eol + "1" + eol + std::string(9000, 'y') + eol +
                       "0" + eol + "LWPOLYLINE" + eol + "10" + eol + "1" + eol + "0" + eol + "EOF" +
                       eol;
      DxfStream mem(in.data(), in.size());
      // Memory gives the expected text, so this test finds differences between the two ways of
      // reading. What the text should be is checked by the table above.
      const std::string want = Drain(mem);
      Outcome outcome;
      EXPECT_EQ(DrainFile(in, 4096, &outcome), want) << pad;
      EXPECT_EQ(outcome, Outcome::kWhole) << pad;
    }
  }
}

// When the limit falls inside a character the cut moves back to its first byte: with a, then a
// 3-byte character, and a limit of 3, the result is 1. In the last row the continuation bytes
// belong to no character, so the cut stays at the limit.
TEST(Utf8, CutsBeforeAPartCharacter) {
  struct Case {
    const char* s;
    std::size_t max, want;
  } cases[] = {
      {"abcdef", 4, 4},
      {"ab\xc3\xa9", 3, 2},     // in a 2-byte character
      {"ab\xc3\xa9", 4, 4},     // after it
      {"a\xe2\x82\xac", 2, 1},  // in a 3-byte one
      {"a\xe2\x82\xac", 3, 1},
      {"a\xf0\x9f\x99\x82z", 4, 1},  // in a 4-byte one
      {"a\xf0\x9f\x99\x82z", 5, 5},
      {"ab\xe9\xe9\xe9", 3, 3},  // Latin-1: cut anywhere
      {"ab\x80\x80\x80\x80\x80", 4, 4},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Utf8Cut(c.s, std::strlen(c.s), c.max), c.want) << c.s << " " << c.max;
}

// The pairs the stream shows a reader: each once the reader has read its value line, the
// counts an entity gets in place of its own before its items, the items of an entity cut off
// never.
TEST(DxfStream, ShowsEachPairOnceReadPast) {
  // Both streams below report into this one list, through the reference that show holds.
  std::vector<std::string> shown;
  auto show = [&](unsigned code, const std::string& v) {  // a count's value is padded
    // A value that is empty or all blanks would make substr throw, so the drawings used with this
    // must have something in each value shown.
    shown.push_back(std::to_string(code) + " " + v.substr(v.find_first_not_of(' ')));
  };
  // The SPLINE claims 99 control points and has two, so 73 is shown as 2. It has no 40 or 11
  // groups, which makes 72 and 74 zero.
  const std::string drawing =
      "0\nSECTION\n2\nENTITIES\n0\nSPLINE\n73\n99\n10\n1\n20\n2\n10\n3\n"
      "20\n4\n0\nLWPOLYLINE\n43\n0.5\n10\n5\n0\nENDSEC\n" +
      kEnd;
  DxfStream s(drawing.data(), drawing.size());
  // Code 20 is refused here, which is why the Y values are missing from the expected list although
  // the reader does get them.
  s.Watch(show, [](unsigned code) { return code != 20; });
  std::istream in(&s);
  std::vector<std::string> at_each_line;
  for (std::string line; std::getline(in, line);) {
    // Syncing after each line ties an index in at_each_line to a line of output: entry i is the
    // last pair shown once line i, counted from 0, was read.
    s.Sync();
    at_each_line.push_back(shown.empty() ? "" : shown.back());
  }
  // An LWPOLYLINE's width, which dxflib does not get, is shown after its count.
  EXPECT_EQ(shown, (std::vector<std::string>{"0 SECTION", "2 ENTITIES", "0 SPLINE", "72 0", "73 2",
                                             "74 0", "10 1", "10 3", "0 LWPOLYLINE", "90 1",
                                             "43 0.5", "10 5", "0 ENDSEC", "0 EOF"}));
  // The counts go first in the entity, where dxflib reads them.
  ASSERT_GE(at_each_line.size(), 10u);
  EXPECT_EQ(at_each_line[6], "0 SPLINE");  // the first count's code line
  EXPECT_EQ(at_each_line[7], "72 0");
  EXPECT_EQ(at_each_line[9], "73 2");

  // Ends on a code without its value, so the SPLINE never completes. Its finished pairs, 10 and
  // 20, must not be shown either.
  const std::string cut = "0\nSECTION\n2\nENTITIES\n0\nSPLINE\n10\n1\n20\n2\n10\n";
  DxfStream t(cut.data(), cut.size());
  shown.clear();
  // Accepts all codes, so the filter cannot be what keeps the vertex out of the list.
  t.Watch(show, [](unsigned) { return true; });
  Drain(t);
  t.Sync();
  EXPECT_EQ(shown, (std::vector<std::string>{"0 SECTION", "2 ENTITIES", "0 SPLINE"}));
}

// What dxflib reads past with no Sync (the OBJECTS section, entities of unknown kinds) is not
// kept for one but for what a Sync then needs: the pairs from the 0 group before the last one
// read. A VERTEX stays, and the 0 group after it, at which the reader acts on the VERTEX.
TEST(DxfStream, ForgetsThePairsNoSyncNeeds) {
  std::string drawing = "0\nSECTION\n2\nENTITIES\n0\nVERTEX\n70\n128\n";
  // Each ACME has its own value, so a pair kept by mistake can be told from the rest in the
  // failure message.
  for (int i = 0; i < 100000; ++i) drawing += "0\nACME\n10\n" + std::to_string(i) + "\n";
  drawing += "0\nLINE\n10\n1\n0\nENDSEC\n" + kEnd;
  DxfStream s(drawing.data(), drawing.size());
  std::vector<std::string> shown;
  // Code 10 is accepted on purpose: the ACME and LINE values are absent because they were
  // forgotten, not because they were filtered. Code 2 is refused, so ENTITIES would not appear in
  // any case.
  s.Watch(
      [&](unsigned code, const std::string& v) { shown.push_back(std::to_string(code) + " " + v); },
      [](unsigned code) { return code == 0 || code == 10 || code == 70; });
  Drain(s);
  // The one Sync of the whole run, so the list holds exactly what the stream had kept until now.
  s.Sync();
  // Since the last two 0 groups are all read, no Sync needs the LINE before them.
  EXPECT_EQ(shown, (std::vector<std::string>{"0 VERTEX", "70 128", "0 ACME", "0 ENDSEC", "0 EOF"}));
}
