// dxfview's own DXF reader: the pairs its tokenizer reads (ASCII and binary, from memory, a
// file or a pipe), and the objects its parser makes of them, with DXF's defaults.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "reading/dxf/parser.h"
#include "reading/dxf/tokenizer.h"
#include "reading/reader.h"

using namespace dxfview;
using namespace dxfview::dxf;

namespace {

// Every object handed over, one line each: its kind, its numbers, its texts.
class Log : public Handler {
 public:
  // Numbers go out at the stream's default six significant digits, so the expected logs hold
  // rounded values: a full turn in radians reads 6.28319 and a quarter turn 1.5708.
  std::ostringstream out;
  // Objects the parser gave up because of a bad value. They are kept apart from the log, so a test
  // can check both what was handed over and what was not.
  std::vector<std::string> left_out;

  // Builds one log line: the kind, each number after a blank, then the text in quotes. An empty
  // text adds nothing, not even quotes, so Put("ENDBLK", {}) gives just "ENDBLK".
  void Put(const char* kind, std::initializer_list<double> v, const std::string& text = "") {
    out << kind;
    for (double d : v) out << ' ' << d;
    if (!text.empty()) out << " '" << text << "'";
    out << '\n';
  }
  // The three variable callbacks write the name, the group code and the value, and only this one
  // quotes the value. The quotes show which callback the parser chose: $INSUNITS in group 70 logs
  // as 4, but $LWDISPLAY in group 290 comes as a string and logs as '1'.
  void setVariableString(const std::string& k, const std::string& v, int c) override {
    out << k << ' ' << c << " '" << v << "'\n";
  }
  void setVariableInt(const std::string& k, int v, int c) override {
    out << k << ' ' << c << ' ' << v << '\n';
  }
  void setVariableDouble(const std::string& k, double v, int c) override {
    out << k << ' ' << c << ' ' << v << '\n';
  }
  // Colour, width and linetype are not read from LayerData but from the inherited attributes,
  // which the parser must have set for this layer before it calls. A layer "walls" of colour -3,
  // width 25 and flags 1 logs as LAYER 1 -3 25 'walls/DASHED'.
  void addLayer(const LayerData& d) override {
    Put("LAYER", {double(d.flags), double(attributes.color), double(attributes.width)},
        d.name + "/" + attributes.linetype);
  }
  // The dashes of a linetype arrive before the linetype itself, so in the log the DASH lines stand
  // above the LTYPE line they belong to.
  void addLinetypeDash(double l) override { Put("DASH", {l}); }
  void addLinetype(const LinetypeData& d) override { Put("LTYPE", {}, d.name); }
  void addTextStyle(const StyleData& d) override { Put("STYLE", {d.height, d.width}, d.name); }
  void addBlockRecord(const BlockRecordData& d) override { Put("BLOCK_RECORD", {}, d.name); }
  void addDimStyle(const DimStyleData& d) override {
    Put("DIMSTYLE", {d.scale, d.arrow_size}, d.name);
  }
  void addBlock(const BlockData& d) override { Put("BLOCK", {d.bpx, d.bpy}, d.name); }
  void endBlock() override { Put("ENDBLK", {}); }
  void addPoint(const PointData& d) override { Put("POINT", {d.x, d.y, d.z}); }
  void addLine(const LineData& d) override {
    Put("LINE", {d.x1, d.y1, d.z1, d.x2, d.y2, d.z2}, attributes.layer);
  }
  // The angles stay in degrees here, unlike those of TEXT. The last number is the z of the
  // extrusion direction: 1 when the drawing gives none, -1 for an arc seen from behind.
  void addArc(const ArcData& d) override {
    Put("ARC", {d.cx, d.cy, d.radius, d.angle1, d.angle2, extrusion.direction[2]});
  }
  void addCircle(const CircleData& d) override { Put("CIRCLE", {d.cx, d.cy, d.radius}); }
  void addEllipse(const EllipseData& d) override {
    Put("ELLIPSE", {d.mx, d.my, d.ratio, d.angle1, d.angle2});
  }
  // One coordinate from each of the last two corners is enough to show that the corners are not
  // mixed up: group 12 must land in x[2] and group 23 in y[3].
  void addSolid(const SolidData& d) override { Put("SOLID", {d.x[2], d.y[3]}); }
  // The hidden-edge flags are taken from the object's raw groups by their code, 70, so the groups
  // must still be those of this face while the callback runs.
  void add3dFace(const FaceData& d) override {
    Put("3DFACE", {d.x[3], double(groups->integer(70))});
  }
  // For an LWPOLYLINE the number is that of the vertices found, not the one the file claims. An
  // old-style POLYLINE logs 0, as its vertices follow as entities of their own.
  void addPolyline(const PolylineData& d) override {
    Put("POLYLINE", {double(d.number), double(d.flags), extrusion.elevation});
  }
  void addVertex(const VertexData& d) override { Put("VERTEX", {d.x, d.y, d.bulge}); }
  // The callback carries no data, so the first corner is read from group 71 of the VERTEX being
  // handled.
  void addFaceRecord() override { Put("FACE", {double(groups->integer(71))}); }
  // Knots, control points and fit points are logged as the parser counted them. The tests give
  // false values in groups 72 to 74 to show that those do not get through.
  void addSpline(const SplineData& d) override {
    Put("SPLINE", {double(d.degree), double(d.nKnots), double(d.nControl), double(d.nFit)});
  }
  void addControlPoint(const ControlPointData& d) override { Put("CONTROL", {d.x, d.y, d.w}); }
  void addFitPoint(const FitPointData& d) override { Put("FIT", {d.x, d.y}); }
  void addKnot(const KnotData& d) override { Put("KNOT", {d.k}); }
  // The arrow size comes from the entity's extended data, through an inherited member, and reads 0
  // when the leader overrides nothing.
  void addLeader(const LeaderData& d) override {
    Put("LEADER", {double(d.arrowHeadFlag), double(d.number), xdata_arrow}, d.style);
  }
  void addLeaderVertex(const LeaderVertexData& d) override { Put("LVERTEX", {d.x, d.y}); }
  // The second number is the x of the alignment point, which is NaN when the entity has none and
  // so logs as "nan". The angle is in radians.
  void addText(const TextData& d) override {
    Put("TEXT", {d.ipx, d.apx, d.height, d.xScaleFactor, d.angle, double(d.vJustification)},
        d.text);
  }
  void addAttribute(const AttributeData& d) override {
    Put("ATTRIB", {d.apx, d.height, double(d.vJustification)}, d.tag + "=" + d.text);
  }
  void addMTextChunk(const std::string& c) override { Put("CHUNK", {}, c); }
  // The text here is just the last part, from group 1. The earlier parts, from group 3, have
  // already come through addMTextChunk, so a receiver must join them in that order: 'ab', 'cd',
  // then 'ef'.
  void addMText(const MTextData& d) override {
    Put("MTEXT", {d.ipx, d.height, d.width, double(d.attachmentPoint)}, d.text);
  }
  void addInsert(const InsertData& d) override {
    Put("INSERT", {d.sx, d.sy, d.angle, double(d.cols), double(d.rows)}, d.name);
  }
  // The type comes without the higher bits of group 70: a file's 33, which is 32 + 1, logs as 1.
  void addDimension(const DimensionData& d) override {
    Put("DIMENSION", {double(d.type)}, d.block);
  }
  void addHatch(const HatchData& d) override { Put("HATCH", {double(d.solid)}, d.pattern); }
  void addHatchLoop(const HatchLoopData& d) override { Put("LOOP", {double(d.numEdges)}); }
  // The fields logged tell the kinds of edge apart: a polyline path (0) shows its vertices, a line
  // (1) its end x, an arc (2) its radius and a spline (4) its control points. The fields that do
  // not belong to a kind read 0 in the tests.
  void addHatchEdge(const HatchEdgeData& d) override {
    Put("EDGE", {double(d.type), double(d.vertices.size()), d.x2, d.radius,
                 double(d.controlPoints.size())});
  }
  void leftOut(const std::string& kind, long line, long bad_line, std::string_view text) override {
    left_out.push_back(kind + "@" + std::to_string(line) + ":" + std::to_string(bad_line) + ":" +
                       std::string(text));
  }
};

// A drawing that lacks this last pair is reported as ended early, so each text that should read as
// whole must close with it.
const std::string kEnd = "0\nEOF\n";

std::string Entities(const std::string& body) {
  return "0\nSECTION\n2\nENTITIES\n" + body + "0\nENDSEC\n" + kEnd;
}

// What is left of a reading once its parser and log are gone. ReadAll fills it by position, so a
// field added or moved here must be added or moved there too.
struct Read {
  std::string log;
  std::vector<std::string> left_out;
  Outcome outcome;
  std::string problem;
  // How many values were shortened for being too long, and the line of the first of them.
  long cut = 0, first_cut = 0;
};

// Runs the parser to its end before asking for anything: the outcome, the problem and the cut
// values describe the whole reading. The tokenizer stays the caller's, so one over memory, a file
// or a pipe can be passed alike.
Read ReadAll(Tokenizer& t, std::size_t max_object = Parser::kMaxObject) {
  Log log;
  Parser p(t, log, max_object);
  p.Run();
  return Read{log.out.str(), log.left_out,   t.outcome(),
              p.Problem(),   t.values_cut(), t.first_cut_line()};
}

// The length is passed along with the pointer, so zero bytes inside the text reach the tokenizer.
// That lets the same helper read binary drawings.
Read ReadText(const std::string& dxf, std::size_t max_object = Parser::kMaxObject) {
  Tokenizer t(dxf.data(), dxf.size());
  return ReadAll(t, max_object);
}

// A drawing's pairs as binary DXF of R13 or later: 2-byte codes, values by the codes' types.
std::string Binary(const std::vector<std::pair<int, std::string>>& pairs) {
  // The length has to be given, because the mark itself ends in a zero byte that a plain C string
  // would drop: 18 letters and blanks, CR, LF, 0x1A and 0 make 22.
  std::string b("AutoCAD Binary DXF\r\n\x1a\0", 22);
  for (const auto& [code, text] : pairs) {
    // Low byte first: code 1071 is 0x042F and is written as 2F 04.
    b += char(code & 0xff), b += char(code >> 8);
    const Type type = TypeOf(code);
    if (type == Type::kReal) {
      // The double is copied as it lies in memory, which matches the file's low-byte-first order
      // on a little-endian machine.
      const double v = std::stod(text);
      b.append(reinterpret_cast<const char*>(&v), 8);
    } else if (type == Type::kInt) {
      const long long v = std::stoll(text);
      // The width of an integer depends on its code alone: one byte for the flags from 290, four
      // for such codes as 90 and 1071, eight from 160 to 169, two for the others. A wrong width
      // here would shift each pair after it.
      const int size = code >= 290 && code <= 299 ? 1
                       : (code >= 90 && code <= 99) || (code >= 420 && code <= 429) ||
                               (code >= 440 && code <= 459) || code == 1071
                           ? 4
                       : code >= 160 && code <= 169 ? 8
                                                    : 2;
      // Takes the low bytes of the wider integer, which come first on a little-endian machine: "4"
      // under code 70 gives 04 00.
      b.append(reinterpret_cast<const char*>(&v), std::size_t(size));
    } else {
      // A string carries no length; the zero byte ends it, so the text itself must not hold one.
      b += text, b += '\0';
    }
  }
  return b;
}

// Writes the same pairs as Binary does, but as two text lines each, so that one list can feed both
// forms and the logs can be compared.
std::string Ascii(const std::vector<std::pair<int, std::string>>& pairs) {
  std::string a;
  for (const auto& [code, text] : pairs) a += std::to_string(code) + "\n" + text + "\n";
  return a;
}

}  // namespace

// Each kind of object from its groups, and what it is when groups are left out.
TEST(DxfReader, EachKindFromItsGroupsWithDxfDefaults) {
  // The body goes into an ENTITIES section, and the log is compared whole, so an extra or missing
  // callback fails as surely as a wrong number.
  struct Case {
    const char* what;
    std::string body;
    std::string log;
  } cases[] = {
      {"line", "0\nLINE\n8\nwalls\n10\n1\n20\n2\n30\n3\n11\n4\n21\n5\n31\n6\n",
       "LINE 1 2 3 4 5 6 'walls'\n"},
      {"line: defaults", "0\nLINE\n", "LINE 0 0 0 0 0 0 '0'\n"},
      {"line: the last of a repeated code", "0\nLINE\n10\n1\n10\n7\n", "LINE 7 0 0 0 0 0 '0'\n"},
      {"arc and its extrusion", "0\nARC\n10\n1\n20\n2\n40\n3\n50\n10\n51\n20\n230\n-1\n",
       "ARC 1 2 3 10 20 -1\n"},
      {"arc: defaults", "0\nARC\n", "ARC 0 0 0 0 0 1\n"},
      {"circle", "0\nCIRCLE\n10\n1\n20\n2\n40\n3\n", "CIRCLE 1 2 3\n"},
      {"ellipse: defaults", "0\nELLIPSE\n11\n2\n", "ELLIPSE 2 0 1 0 6.28319\n"},
      {"point", "0\nPOINT\n10\n1\n20\n2\n30\n3\n", "POINT 1 2 3\n"},
      {"solid", "0\nSOLID\n12\n5\n23\n6\n", "SOLID 5 6\n"},
      {"3dface and its hidden edges", "0\n3DFACE\n13\n4\n70\n5\n", "3DFACE 4 5\n"},
      {"lwpolyline: vertices as they come, the count ignored",
       "0\nLWPOLYLINE\n90\n7\n70\n1\n38\n2\n10\n0\n20\n1\n42\n0.5\n10\n2\n20\n3\n",
       "POLYLINE 2 1 2\nVERTEX 0 1 0.5\nVERTEX 2 3 0\n"},
      {"polyline: vertices, a polyface's face record and its end",
       "0\nPOLYLINE\n70\n64\n30\n4\n0\nVERTEX\n10\n1\n20\n2\n42\n1\n70\n192\n"
       "0\nVERTEX\n70\n128\n71\n3\n0\nSEQEND\n",
       "POLYLINE 0 64 4\nVERTEX 1 2 1\nFACE 3\n"},
      {"spline: its points, fit points and knots, the counts ignored",
       "0\nSPLINE\n71\n2\n72\n99\n73\n99\n74\n0\n40\n0\n40\n1\n10\n1\n20\n2\n41\n0.5\n10\n3\n"
       "20\n4\n11\n5\n21\n6\n",
       "SPLINE 2 2 2 1\nCONTROL 1 2 0.5\nCONTROL 3 4 1\nFIT 5 6\nKNOT 0\nKNOT 1\n"},
      {"spline: more weights than points replace the last", "0\nSPLINE\n10\n1\n41\n2\n41\n3\n",
       "SPLINE 3 0 1 0\nCONTROL 1 0 3\n"},
      {"leader, its style and its arrow overridden in extended data",
       "0\nLEADER\n3\nISO\n76\n5\n10\n1\n20\n2\n10\n3\n20\n4\n1001\nACAD\n1070\n41\n1040\n2.5\n",
       "LEADER 1 2 2.5 'ISO'\nLVERTEX 1 2\nLVERTEX 3 4\n"},
      {"text: justification, its angle in radians",
       "0\nTEXT\n10\n1\n11\n9\n50\n90\n73\n2\n1\nhello\n", "TEXT 1 9 2.5 1 1.5708 2 'hello'\n"},
      {"text: no alignment point", "0\nTEXT\n", "TEXT 0 nan 2.5 1 0 0\n"},
      {"attrib: its vertical justification is 74", "0\nATTRIB\n2\nTAG\n1\nv\n73\n9\n74\n3\n",
       "ATTRIB 0 2.5 3 'TAG=v'\n"},
      {"mtext: its chunks first", "0\nMTEXT\n3\nab\n3\ncd\n1\nef\n41\n7\n",
       "CHUNK 'ab'\nCHUNK 'cd'\nMTEXT 0 2.5 7 1 'ef'\n"},
      {"insert: defaults", "0\nINSERT\n2\nB\n", "INSERT 1 1 0 1 1 'B'\n"},
      {"insert without a block name: none", "0\nINSERT\n10\n1\n", ""},
      {"dimension: its block, the first of code 2", "0\nDIMENSION\n2\n*D1\n2\n*D2\n70\n33\n",
       "DIMENSION 1 '*D1'\n"},
      {"dimension of no type", "0\nDIMENSION\n2\n*D1\n70\n7\n", ""},
      {"hatch: a polyline path and an edge path",
       "0\nHATCH\n2\nSOLID\n70\n1\n91\n2\n92\n2\n72\n0\n73\n1\n93\n2\n10\n0\n20\n0\n10\n1\n20\n0\n"
       "92\n1\n93\n2\n72\n1\n10\n0\n20\n0\n11\n1\n21\n1\n72\n2\n10\n0\n20\n0\n40\n3\n50\n0\n51\n90"
       "\n"
       "73\n1\n",
       // A polyline path begins a loop at its flags (92) and another at its count (93).
       "HATCH 1 'SOLID'\nLOOP 0\nLOOP 1\nEDGE 0 2 0 0 0\nLOOP 2\nEDGE 1 0 1 0 0\nEDGE 2 0 0 3 0\n"},
      {"hatch: a spline edge's counts bound its points",
       "0\nHATCH\n92\n1\n93\n1\n72\n4\n94\n3\n95\n0\n96\n1\n10\n1\n20\n2\n10\n3\n20\n4\n",
       "HATCH 0\nLOOP 1\nEDGE 4 0 0 0 1\n"},
      {"a block and its end", "0\nBLOCK\n2\nB\n10\n5\n0\nLINE\n0\nENDBLK\n",
       "BLOCK 5 0 'B'\nLINE 0 0 0 0 0 0 '0'\nENDBLK\n"},
  };
  // Left_out must stay empty even where the log is empty: an INSERT without a name or a DIMENSION
  // of type 7 is passed over without being reported, unlike an object with a bad number.
  for (const Case& c : cases) {
    const Read r = ReadText(Entities(c.body));
    EXPECT_EQ(r.log, c.log) << c.what;
    EXPECT_EQ(r.outcome, Outcome::kWhole) << c.what;
    EXPECT_TRUE(r.left_out.empty()) << c.what;
  }
}

// The second layer has an empty name and must leave no line in the log. The groups that open a
// table give none either, and values not in the file show their defaults, such as the scale of 1
// for the dimension style.
TEST(DxfReader, SettingsAndTables) {
  const std::string dxf =
      "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n9\n$DIMASZ\n40\n0.25\n9\n$LWDISPLAY\n"
      "290\n1\n9\n$INSUNITS\n70\n4\n0\nENDSEC\n0\nSECTION\n2\nTABLES\n"
      "0\nTABLE\n2\nLTYPE\n0\nLTYPE\n2\nDASHED\n49\n0.5\n49\n-0.25\n0\nENDTAB\n"
      "0\nTABLE\n2\nLAYER\n0\nLAYER\n2\nwalls\n62\n-3\n6\nDASHED\n370\n25\n70\n1\n0\nLAYER\n2\n\n"
      "0\nENDTAB\n0\nTABLE\n2\nSTYLE\n0\nSTYLE\n2\nStandard\n40\n0\n0\nENDTAB\n"
      "0\nTABLE\n2\nBLOCK_RECORD\n0\nBLOCK_RECORD\n2\n*Model_Space\n0\nENDTAB\n"
      "0\nTABLE\n2\nDIMSTYLE\n0\nDIMSTYLE\n105\n27\n2\nISO\n41\n2.5\n0\nENDTAB\n0\nENDSEC\n" +
      kEnd;
  EXPECT_EQ(ReadText(dxf).log,
            "$ACADVER 1 'AC1015'\n$DIMASZ 40 0.25\n$LWDISPLAY 290 '1'\n$INSUNITS 70 4\n"
            "DASH 0.5\nDASH -0.25\nLTYPE 'DASHED'\nLAYER 1 -3 25 'walls/DASHED'\n"
            "STYLE 0 1 'Standard'\nBLOCK_RECORD '*Model_Space'\nDIMSTYLE 1 2.5 'ISO'\n");
}

// Strict numbers: a value that is not one, where DXF wants one, leaves its object out, said
// with its line; what follows is read.
TEST(DxfReader, AValueThatIsNotANumberLeavesItsObjectOut) {
  // Each value is put in group 10 of a LINE, and the flag says whether it must pass as a number.
  // The literal with the zero byte is split in two because "\05" in one piece would be a single
  // octal escape, not a zero and a 5.
  struct Case {
    const char* what;
    std::string value;
    bool number;
  } cases[] = {
      {"letters", "xyz", false},
      {"empty", "", false},
      {"blanks", "  ", false},
      {"a zero byte inside",
       std::string("1\0"
                   "5",
                   3),
       false},
      {"trailing letters", "1.5abc", false},
      {"hexadecimal", "0x10", false},
      {"infinity", "inf", false},
      {"two signs", "+-1", false},
      {"blanks around", "\t 1.5  ", true},
      {"a decimal comma", "1,5", true},
      {"an exponent", "-1.5E+2", true},
      {"a plus", "+2", true},
  };
  for (const Case& c : cases) {
    // The CIRCLE after the LINE shows that reading goes on: whatever becomes of the line, the
    // circle must not be lost with it.
    const Read r = ReadText(Entities("0\nLINE\n10\n" + c.value + "\n0\nCIRCLE\n40\n1\n"));
    if (c.number) {
      EXPECT_TRUE(r.left_out.empty()) << c.what;
      EXPECT_EQ(r.log.substr(0, 5), "LINE ") << c.what;
    } else {
      // This has to stop the test on failure, since the next line reads the first element.
      ASSERT_EQ(r.left_out.size(), 1u) << c.what;
      EXPECT_EQ(r.left_out[0].substr(0, 9), "LINE@5:8:") << c.what;
      EXPECT_EQ(r.log, "CIRCLE 0 0 1\n") << c.what;
    }
    // A bad value costs one object but does not make the drawing damaged; a bad group code does,
    // since the pairs can no longer be told apart.
    EXPECT_EQ(r.outcome, Outcome::kWhole) << c.what;
  }
  double v = 0;
  EXPECT_TRUE(ParseReal("1,5", &v));
  EXPECT_EQ(v, 1.5);
  // A number too large for a double is still a number and becomes infinity, while the word "inf"
  // is refused above.
  EXPECT_TRUE(ParseReal("1e400", &v));
  EXPECT_TRUE(std::isinf(v));
  std::int64_t i = 0;
  // An integer may have blanks around it and a fraction of zero.
  EXPECT_TRUE(ParseInt(" 1.0 ", &i));
  EXPECT_EQ(i, 1);
}

// No count in a file sizes anything: each lie reads as the items that are there.
TEST(DxfReader, CountsThatLie) {
  // The counts are too large, negative or beyond 32 bits. 4294967297 is 2^32 + 1 and would become
  // 1 if cut to 32 bits, yet with no vertices in the file the polyline must report 0.
  struct Case {
    const char* what;
    std::string body;
    std::string log;
  } cases[] = {
      {"lwpolyline: 2^31 - 1", "0\nLWPOLYLINE\n90\n2147483647\n10\n1\n20\n2\n",
       "POLYLINE 1 0 0\nVERTEX 1 2 0\n"},
      {"lwpolyline: negative", "0\nLWPOLYLINE\n90\n-5\n10\n1\n20\n2\n",
       "POLYLINE 1 0 0\nVERTEX 1 2 0\n"},
      {"lwpolyline: wraps", "0\nLWPOLYLINE\n90\n4294967297\n", "POLYLINE 0 0 0\n"},
      {"spline", "0\nSPLINE\n72\n-1\n73\n1000000000\n74\n3\n10\n1\n",
       "SPLINE 3 0 1 0\nCONTROL 1 0 1\n"},
      {"leader", "0\nLEADER\n76\n1000000000\n", "LEADER 1 0 0 'Standard'\n"},
      {"hatch: loops and edges", "0\nHATCH\n91\n100000\n92\n1\n93\n100000\n72\n1\n11\n1\n21\n1\n",
       "HATCH 0\nLOOP 1\nEDGE 1 0 1 0 0\n"},
      {"hatch: a spline edge's control points",
       "0\nHATCH\n92\n1\n93\n1\n72\n4\n96\n-1\n10\n1\n"
       "20\n2\n",
       "HATCH 0\nLOOP 1\nEDGE 4 0 0 0 1\n"},
  };
  for (const Case& c : cases) {
    const Read r = ReadText(Entities(c.body));
    EXPECT_EQ(r.log, c.log) << c.what;
  }
}

// The é takes bytes 1023 and 1024 of the value. It must be dropped whole, leaving 1022 letters,
// because keeping its first byte alone would leave broken UTF-8.
TEST(DxfReader, CutsALongLineAtACharacterBoundary) {
  std::string text(1022, 'a');
  text += "\xc3\xa9" + std::string(100, 'b');  // é across the limit
  const Read r = ReadText(Entities("0\nTEXT\n1\n" + text + "\n0\nTEXT\n1\n" + text + "\n"));
  EXPECT_EQ(r.cut, 2);
  EXPECT_EQ(r.first_cut, 8);
  EXPECT_EQ(r.log, "TEXT 0 nan 2.5 1 0 0 '" + std::string(1022, 'a') + "'\n" +
                       "TEXT 0 nan 2.5 1 0 0 '" + std::string(1022, 'a') + "'\n");
}

// Forty vertices of 10 bytes each make 400 bytes, past the limit of 200 given here. The LINE
// before the polyline is handed over, the one after it is not, and the limit shows as 0 MiB
// because it is far below one.
TEST(DxfReader, StopsAtAnEntityTooLarge) {
  std::string big = "0\nLWPOLYLINE\n";
  for (int i = 0; i < 40; ++i) big += "10\n1\n20\n2\n";
  const Read r = ReadText(Entities("0\nLINE\n" + big + "0\nLINE\n"), 200);
  EXPECT_EQ(r.outcome, Outcome::kTooLarge);
  EXPECT_EQ(r.log, "LINE 0 0 0 0 0 0 '0'\n");
  EXPECT_EQ(r.problem,
            "the LWPOLYLINE that begins at line 7 is larger than 0 MiB: dxfview reads no further; "
            "what comes before it is drawn");
}

// Input that never looked like a drawing is kNotDxf. Once a section has begun, a missing end is
// kEndedEarly and an unreadable code is kDamaged, and the message then names the section, the
// entity and the line where it begins.
TEST(DxfReader, SaysWhereADrawingEndsOrIsDamaged) {
  struct Case {
    std::string in;
    Outcome outcome;
    std::string problem;
  } cases[] = {
      {"", Outcome::kNotDxf, "an empty file, not a DXF drawing"},
      {"Dear all,\nthe plan.\n", Outcome::kNotDxf,
       "not a DXF drawing: line 1 is not a group code (\"Dear all,\")"},
      {"0\nthe plan\n", Outcome::kNotDxf,
       "not a DXF drawing: it does not begin with a 0 group and a name (such as SECTION)"},
      {std::string("\xff\xfe"
                   "0\0",
                   4),
       Outcome::kNotDxf,
       "not an ASCII DXF drawing: it holds zero bytes (UTF-16 text or a binary file)"},
      {"0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n1\n", Outcome::kEndedEarly,
       "the drawing ends early, at line 8 (no 0 EOF), in the ENTITIES section, in the LINE that "
       "begins at line 5; what comes before it is drawn"},
      {"0\nSECTION\n2\nENTITIES\n0\nLINE\n2O\n1\n", Outcome::kDamaged,
       "line 7 is not a group code (\"2O\"): the drawing is damaged there, in the ENTITIES "
       "section, in the LINE that begins at line 5; what comes before it is drawn"},
  };
  for (const Case& c : cases) {
    const Read r = ReadText(c.in);
    EXPECT_EQ(r.outcome, c.outcome) << c.in;
    EXPECT_EQ(r.problem, c.problem) << c.in;
    // The LINE that was being read when the input stopped is not handed over half filled, so
    // nothing is logged, even where the message says that what comes before is drawn.
    EXPECT_EQ(r.log, "") << c.in;
  }
}

// Line ends, a byte-order mark, comments: the same drawing.
TEST(DxfReader, LineEndsAndMarks) {
  const std::string lf = Entities("999\nnote\n0\nLINE\n10\n1\n20\n2\n");
  const std::string expected = ReadText(lf).log;
  // Fixes the expected log first, so that the comparisons below cannot pass by all being empty. It
  // also shows that the 999 comment leaves no trace.
  ASSERT_EQ(expected, "LINE 1 2 0 0 0 0 '0'\n");
  std::string crlf, cr;
  for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  // A lone CR must end a line too, without an LF after it.
  for (char c : lf) cr += c == '\n' ? '\r' : c;
  EXPECT_EQ(ReadText(crlf).log, expected);
  EXPECT_EQ(ReadText(cr).log, expected);
  EXPECT_EQ(ReadText("\xef\xbb\xbf" + crlf).log, expected);
}

// A file read in small blocks, or from a pipe in one pass, reads as the same bytes in memory.
TEST(DxfReader, AFileOrAPipeReadsAsMemory) {
  // The texts grow from 0 to 2093 letters and some lines end in CR LF, so the ends of the blocks
  // fall at many different places in codes, values and line ends. The longest texts are also past
  // the length at which values are cut.
  std::string body;
  for (int i = 0; i < 300; ++i)
    body += "0\nLWPOLYLINE\n8\nlayer" + std::to_string(i) + "\n10\n" + std::to_string(i) +
            "\r\n20\n1.25\n10\n2\n20\n3\n0\nTEXT\n1\n" + std::string(std::size_t(i) * 7, 'x') +
            "\n";
  const std::string dxf = Entities(body);
  const std::string expected = ReadText(dxf).log;
  // Two small blocks, one of them no power of two, and one larger than the whole drawing.
  for (std::size_t block : {4096, 5000, 1 << 20}) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // The drawing is over 300 KB, more than a pipe usually holds, so writing it before reading
    // would block. The thread works on the local variables by reference and has to be joined
    // before they go.
    std::thread writer([&] {
      std::size_t at = 0;
      while (at < dxf.size()) {
        // Writes of 777 bytes match none of the block sizes, so a read may return less than a
        // block without the drawing being at its end.
        const ssize_t n =
            write(fds[1], dxf.data() + at, std::min<std::size_t>(777, dxf.size() - at));
        if (n <= 0) break;
        at += std::size_t(n);
      }
      // Closing the write end is what tells the tokenizer that the input is over; without it the
      // last read would wait for ever.
      close(fds[1]);
    });
    Tokenizer t(fds[0], block);
    const Read r = ReadAll(t);
    // Join first, then close the read end: a write to a pipe that nobody can read any more raises
    // SIGPIPE and would end the test program.
    writer.join();
    close(fds[0]);
    EXPECT_EQ(r.log, expected) << block;
    EXPECT_EQ(r.outcome, Outcome::kWhole) << block;
  }
}

// Binary DXF: the same pairs as ASCII give the same objects, with 2-byte codes (R13 and later)
// and 1-byte codes (R12, 255 escaping a larger one).
TEST(DxfReader, BinaryReadsAsAscii) {
  // The codes are chosen to cover each form a value takes here: strings, reals, and integers of
  // one byte (290), two (70) and four (90, 92, 93 and 1071). One value read at the wrong width
  // would throw off the rest.
  const std::vector<std::pair<int, std::string>> pairs = {
      {0, "SECTION"}, {2, "HEADER"}, {9, "$ACADVER"}, {1, "AC1015"},   {9, "$INSUNITS"},
      {70, "4"},      {0, "ENDSEC"}, {0, "SECTION"},  {2, "ENTITIES"}, {0, "LWPOLYLINE"},
      {8, "walls"},   {90, "2"},     {70, "1"},       {10, "1.5"},     {20, "-2"},
      {42, "0.25"},   {10, "3"},     {20, "4"},       {0, "TEXT"},     {1, "hi"},
      {40, "2"},      {290, "1"},    {1071, "7"},     {0, "HATCH"},    {92, "2"},
      {93, "1"},      {10, "1"},     {20, "2"},       {0, "ENDSEC"},   {0, "EOF"},
  };
  const std::string ascii = ReadText(Ascii(pairs)).log;
  // Makes sure the ASCII side really gave objects; two empty logs would be equal as well.
  ASSERT_NE(ascii.find("VERTEX 1.5 -2 0.25"), std::string::npos);
  const Read binary = ReadText(Binary(pairs));
  EXPECT_EQ(binary.log, ascii);
  EXPECT_EQ(binary.outcome, Outcome::kWhole);
  // R12: one byte a code, 255 and two bytes for a larger one.
  auto r12 = pairs;
  // Element 3 is the value of $ACADVER. It must name R12 to agree with the one-byte codes written
  // below, so a pair put in before it would mean changing this index.
  r12[3].second = "AC1009";
  std::string b("AutoCAD Binary DXF\r\n\x1a\0", 22);
  for (const auto& [code, text] : r12) {
    // Lets Binary encode the pair and then drops the 22 bytes of the mark and the 2 of the code,
    // leaving just the value.
    const std::string one = Binary({{code, text}}).substr(22 + 2);
    // 255 itself is the escape, so just the codes below it fit in one byte. Code 290, which is
    // 0x0122, becomes FF 22 01.
    if (code < 255)
      b += char(code);
    else
      b += '\xff', b += char(code & 0xff), b += char(code >> 8);
    b += one;
  }
  Tokenizer t(b.data(), b.size());
  EXPECT_EQ(ReadAll(t).log, ReadText(Ascii(r12)).log);
  // Read from a pipe in blocks, a binary drawing's values fall across the blocks' ends.
  std::vector<std::pair<int, std::string>> many = {{0, "SECTION"}, {2, "HEADER"}, {9, "$ACADVER"},
                                                   {1, "AC1015"},  {0, "ENDSEC"}, {0, "SECTION"},
                                                   {2, "ENTITIES"}};
  // The layer names vary from 6 to 55 characters, so the records differ in length and the block
  // ends fall in different parts of them.
  for (int i = 0; i < 400; ++i) {
    many.insert(many.end(), {{0, "LINE"},
                             {8, "layer " + std::string(std::size_t(i % 50), 'x')},
                             {10, std::to_string(i)},
                             {20, "0.5"},
                             {62, std::to_string(i % 7)}});
  }
  many.insert(many.end(), {{0, "ENDSEC"}, {0, "EOF"}});
  const std::string big = Binary(many);
  // Guards the point of the test: the drawing must be longer than three blocks, or few values
  // would cross from one to the next.
  ASSERT_GT(big.size(), 3 * 4096u);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::thread writer([&] {
    for (std::size_t at = 0; at < big.size();) {
      const ssize_t n =
          write(fds[1], big.data() + at, std::min<std::size_t>(1000, big.size() - at));
      if (n <= 0) break;
      at += std::size_t(n);
    }
    close(fds[1]);
  });
  Tokenizer piped(fds[0], 4096);
  const Read from_pipe = ReadAll(piped);
  writer.join();
  close(fds[0]);
  EXPECT_EQ(from_pipe.outcome, Outcome::kWhole);
  EXPECT_EQ(from_pipe.log, ReadText(Ascii(many)).log);
  // Cut anywhere, a binary drawing ends early, never past its bytes.
  const std::string whole = Binary(pairs);
  // Begins where the 22-byte mark is just complete, so each piece is still known as binary, and
  // stops before the full length, which would read as whole.
  for (std::size_t n = 22; n < whole.size(); n += 3) {
    const Read cut = ReadText(whole.substr(0, n));
    EXPECT_NE(cut.outcome, Outcome::kWhole) << n;
  }
}

TEST(DxfReader, SaysWhenTheFileCannotBeRead) {
  char name[] = "/tmp/dxfview-reader-XXXXXX";
  const int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  // Reading from a descriptor opened for writing fails whoever runs the test, whereas file
  // permissions would not stop root. It has to be opened before the name is removed; the file then
  // lives on until its last descriptor is closed.
  const int write_only = open(name, O_WRONLY);
  unlink(name);
  close(fd);
  Tokenizer t(write_only);
  const Read r = ReadAll(t);
  EXPECT_EQ(r.outcome, Outcome::kUnreadable);
  // Just the fixed beginning is compared; the reason that follows is left open.
  EXPECT_NE(r.problem.find("cannot read it: "), std::string::npos) << r.problem;
  close(write_only);
}

// ezdxf's binary and ASCII saves of the same drawing read as the same objects.
TEST(DxfReader, EzdxfBinaryAndAsciiGiveTheSameObjects) {
  // Reads one of the fixture drawings from its descriptor and gives back its log, checking on the
  // way that it was read to its end.
  auto read = [](const char* name) {
    const std::string path = std::string(DXFVIEW_FIXTURES) + "/" + name;
    const int fd = open(path.c_str(), O_RDONLY);
    EXPECT_GE(fd, 0) << path;
    Tokenizer t(fd);
    const Read r = ReadAll(t);
    close(fd);
    EXPECT_EQ(r.outcome, Outcome::kWhole) << name;
    return r.log;
  };
  const std::string ascii = read("binary-twin-ascii.dxf");
  // Without this, two fixtures that both gave nothing would pass as equal.
  EXPECT_NE(ascii.find("CIRCLE"), std::string::npos);
  EXPECT_EQ(read("binary-twin.dxf"), ascii);
}

// Read into the list, the binary drawing gives the ASCII one's records, byte for byte.
TEST(DxfReader, BinaryAndAsciiGiveTheSameRecords) {
  // Puts the raw bytes of each record and its text into one string. The whole struct is compared,
  // any padding included, so a field the reader leaves unset can show up as a difference between
  // the two drawings.
  auto records = [](const char* name) {
    DISPLIST list;
    const ReadResult r = ReadDxf(std::string(DXFVIEW_FIXTURES) + "/" + name, list);
    // A drawing may be read and still have a problem to report, so both are checked.
    EXPECT_TRUE(r.ok && r.problem.empty()) << name << ": " << r.problem;
    std::string bytes;
    // First and Next move a position kept inside the list, so nothing else may walk the same list
    // during this loop.
    for (ENTITA* e = list.First(); e != nullptr; e = list.Next()) {
      bytes.append(reinterpret_cast<const char*>(e), sizeof *e);
      if (const char* t = list.GetEntText(e)) bytes += t;
    }
    return bytes;
  };
  const std::string ascii = records("binary-twin-ascii.dxf");
  EXPECT_GT(ascii.size(), 20 * sizeof(ENTITA));
  // Compared inside EXPECT_TRUE, so that a failure does not print two long strings of raw bytes.
  EXPECT_TRUE(records("binary-twin.dxf") == ascii);
}

// Numbers read as from_chars reads them, bit for bit, on the quick way for plain decimals too.
TEST(DxfReader, NumbersReadAsFromCharsReadsThem) {
  // A fixed seed gives the same numbers on each run, so a failure can be repeated.
  std::uint64_t seed = 12345;
  // A linear congruential generator modulo 2^64, which unsigned overflow supplies. Its low bits
  // repeat after short periods, so the callers shift down and use the high ones.
  auto next = [&seed] { return seed = seed * 6364136223846793005u + 1442695040888963407u; };
  std::vector<std::string> cases = {"0",
                                    "-0",
                                    "0.0",
                                    "-0.0",
                                    ".5",
                                    "5.",
                                    "1e5",
                                    "123456789012345",
                                    "1234567890123456",
                                    "0.000000000000001",
                                    "999999999999999.9"};
  for (int i = 0; i < 200000; ++i) {
    // The top four bits give 0 to 15, so the lengths lie on both sides of the 15 digits that a
    // double can always hold exactly.
    const int digits = 1 + int(next() >> 60);  // 1 to 16
    std::string s = (next() >> 63) ? "-" : "";
    // May equal the number of digits, a place the loop below never reaches; the number then has no
    // point. A 0 puts the point first, as in ".25".
    const int point = int((next() >> 32) % std::uint64_t(digits + 1));
    for (int d = 0; d < digits; ++d) {
      if (d == point) s += '.';
      s += char('0' + (next() >> 33) % 10);
    }
    cases.push_back(s);
  }
  for (const std::string& s : cases) {
    double want = 0, got = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), want);
    // The pointer must have reached the end, or from_chars would have read just the front of the
    // string and the comparison would mean nothing.
    ASSERT_TRUE(r.ec == std::errc() && r.ptr == s.data() + s.size()) << s;
    ASSERT_TRUE(ParseReal(s, &got)) << s;
    // Compares the bits because == takes -0 and 0 for equal, and a lost sign would go unnoticed.
    ASSERT_EQ(std::memcmp(&want, &got, sizeof got), 0) << s << ": " << got << " against " << want;
  }
}

// The pairs of LF lines, read in one pass, are those the general path reads of the same lines
// ending in CR LF: every field, numbers bit for bit.
TEST(DxfReader, PlainLinesReadAsTheGeneralPathReadsThem) {
  std::uint64_t seed = 54321;
  auto next = [&seed] { return seed = seed * 6364136223846793005u + 1442695040888963407u; };
  // Cases picked by hand: codes with more or fewer blanks than usual, an empty value, values that
  // are no numbers, integers of 18 and 19 digits, and a text long enough to be cut.
  std::vector<std::pair<std::string, std::string>> pairs = {{"  0", "SECTION"},
                                                            {"  2", "ENTITIES"},
                                                            {"  0", "LINE"},
                                                            {"  8", ""},
                                                            {"999", "a note"},
                                                            {" 10", "1,5"},
                                                            {" 10", " 2.5 "},
                                                            {" 10", "-"},
                                                            {" 10", "."},
                                                            {" 10", "-.5"},
                                                            {" 10", "1e5"},
                                                            {" 10", "xyz"},
                                                            {" 70", "1.0"},
                                                            {" 70", "-0"},
                                                            {" 70", "+7"},
                                                            {"90", "12"},
                                                            {"1001", "APP"},
                                                            {"1071", "99"},
                                                            {"    10", "3"},
                                                            {" 10", "1234567890123456"},
                                                            {" 90", "123456789012345678"},
                                                            {" 90", "1234567890123456789"},
                                                            {"  1", std::string(1100, 'x')}};
  for (int i = 0; i < 20000; ++i) {
    const int digits = 1 + int(next() >> 60);
    std::string s = (next() >> 63) ? "-" : "";
    const int point = int((next() >> 32) % std::uint64_t(digits + 1));
    for (int d = 0; d < digits; ++d) {
      // Points appear just in the odd rounds, so the integer codes get plain whole numbers as well
      // as values with a point.
      if (d == point && (i & 1)) s += '.';
      s += char('0' + (next() >> 33) % 10);
    }
    // Eight codes for the eight values of the top three bits; adding or removing one means
    // changing the shift as well.
    static const char* const kCodes[] = {" 10", " 40", " 70", " 90", "  1", "  8", "420", "330"};
    pairs.push_back({kCodes[next() >> 61], s});
  }
  pairs.push_back({"  0", "EOF"});
  // Both strings hold the same lines in the same order and differ just in how the lines end, so
  // the line numbers must agree too.
  std::string lf, crlf;
  for (const auto& [code, value] : pairs) {
    lf += code + "\n" + value + "\n";
    crlf += code + "\r\n" + value + "\r\n";
  }
  Tokenizer plain(lf.data(), lf.size()), general(crlf.data(), crlf.size());
  Pair a, b;
  long n = 0;
  // The two tokenizers move in step, and each pair is compared before the next call fills it
  // again.
  for (; plain.Next(&a); ++n) {
    ASSERT_TRUE(general.Next(&b)) << n;
    ASSERT_EQ(a.code, b.code) << n;
    ASSERT_EQ(a.type, b.type) << n;
    ASSERT_EQ(a.bad, b.bad) << n;
    ASSERT_EQ(a.text, b.text) << n;
    ASSERT_EQ(a.line, b.line) << n;
    // The integer and the real are compared whatever the pair's type, so both ways must also leave
    // the same value in the field a pair does not use.
    ASSERT_EQ(a.integer, b.integer) << n << " " << a.text;
    // Compared as bits, so that the sign of a zero counts and a NaN equals itself.
    ASSERT_EQ(std::memcmp(&a.real, &b.real, sizeof a.real), 0) << n << " " << a.text;
  }
  // The general path must stop at the same pair, not merely agree up to there.
  EXPECT_FALSE(general.Next(&b));
  EXPECT_EQ(n, long(pairs.size()) - 2);  // but the comment and EOF
  EXPECT_EQ(plain.outcome(), Outcome::kWhole);
  EXPECT_EQ(plain.values_cut(), general.values_cut());
  // A code beyond DXF's, or one that is no code, stops both at the same line.
  for (const char* code : {"2000", "1 0", "-10", " 1x"}) {
    const std::string head = "  0\nSECTION\n 10\n1.5\n" + std::string(code) + "\n" +
                             std::string(64, 'x') + "\n  0\nEOF\n";
    std::string cr;
    for (char ch : head) cr += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    Tokenizer lf_only(head.data(), head.size()), with_cr(cr.data(), cr.size());
    // The loop has no body because the pairs do not matter here; the outcome, the line and the bad
    // code are asked for once Next has returned false.
    while (lf_only.Next(&a)) {
    }
    while (with_cr.Next(&b)) {
    }
    // The outcome is named for one of the two and the rest is compared between them, so both must
    // stop as damaged at the same line and give the same bad code.
    EXPECT_EQ(lf_only.outcome(), Outcome::kDamaged) << code;
    EXPECT_EQ(lf_only.outcome(), with_cr.outcome()) << code;
    EXPECT_EQ(lf_only.stop_line(), with_cr.stop_line()) << code;
    EXPECT_EQ(lf_only.bad_code(), with_cr.bad_code()) << code;
  }
}
