// A small drawing read into a list, for the tests of what dxfview draws: its records, texts,
// extent, bounds and SVG.
#ifndef DXFVIEW_TESTS_DRAWING_H_
#define DXFVIEW_TESTS_DRAWING_H_

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "reader.h"
#include "records.h"
#include "svg.h"
#include "walks.h"

namespace dxfview {

// A drawing of the given ENTITIES (and TABLES, BLOCKS, HEADER variables) read into a list: its
// records, texts and SVG.
struct Read {
  explicit Read(const std::string& entities, const std::string& tables = "",
                const std::string& blocks = "", const std::string& header = "") {
    const char* tmp = std::getenv("TMPDIR");
    const std::string path =
        std::string(tmp && *tmp ? tmp : "/tmp") + "/" + std::to_string(getpid()) + "-drawn.dxf";
    std::ofstream(path) << "0\nSECTION\n2\nHEADER\n"
                        << header << "0\nENDSEC\n"
                        << "0\nSECTION\n2\nTABLES\n"
                        << tables << "0\nENDSEC\n"
                        << "0\nSECTION\n2\nBLOCKS\n"
                        << blocks << "0\nENDSEC\n"
                        << "0\nSECTION\n2\nENTITIES\n"
                        << entities << "0\nENDSEC\n0\nEOF\n";
    result = ReadDxf(path, list);
    std::remove(path.c_str());
    for (ENTITA* e = list.First(); e != nullptr; e = list.Next()) {
      records.push_back(*e);
      const char k = e->Ch1;
      texts.push_back(k == kText || k == kMText || k == kInsert || k == kBlock ? list.GetEntText(e)
                                                                               : "");
    }
    Counts c;
    extent = Extent(list, &c, nullptr, &bounds);
  }
  std::string Svg() {
    FILE* f = std::tmpfile();
    Render(list, result.layers, extent, f, nullptr, nullptr, &bounds);
    std::rewind(f);
    std::string out;
    for (int ch; (ch = std::fgetc(f)) != EOF;) out += char(ch);
    std::fclose(f);
    return out;
  }
  // The records of one kind.
  std::vector<ENTITA> Of(char kind) const {
    std::vector<ENTITA> out;
    for (const ENTITA& e : records)
      if (e.Ch1 == kind) out.push_back(e);
    return out;
  }
  DISPLIST list;
  ReadResult result;
  std::vector<ENTITA> records;
  std::vector<std::string> texts;
  Box extent, bounds;  // bounds: the extent and the boxes of its texts
};

// How often what occurs in s.
inline long Count(const std::string& s, const std::string& what) {
  long n = 0;
  for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

}  // namespace dxfview

#endif  // DXFVIEW_TESTS_DRAWING_H_
