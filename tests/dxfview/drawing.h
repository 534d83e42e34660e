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

#include "frontend/walks.h"
#include "output/svg.h"
#include "reading/reader.h"
#include "records.h"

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

// The SVG with each path's points made absolute, as a viewer reads them (M, L, A and C; the
// SVG writes a subpath's first point absolute and the others relative), each number %.9g.
inline std::string Absolute(const std::string& svg) {
  std::string out;
  std::size_t at = 0;
  for (std::size_t p; (p = svg.find("<path d=\"", at)) != std::string::npos;) {
    const std::size_t from = p + 9, to = svg.find('"', from);
    out.append(svg, at, from - at);
    const std::string d = svg.substr(from, to - from);
    const char* s = d.c_str();
    char* end;
    double x = 0, y = 0, x0 = 0, y0 = 0;
    auto put = [&out](double v) {
      char buf[32];
      std::snprintf(buf, sizeof buf, " %.9g", v);
      out += buf;
    };
    auto num = [&s, &end] {
      const double v = std::strtod(s, &end);
      s = end;
      return v;
    };
    for (bool first = true;; first = false) {
      while (*s == ' ') ++s;
      const char op = *s;
      if (op == '\0') break;
      ++s;
      if (!first) out += ' ';
      const bool rel = op >= 'a';
      const double bx = rel ? x : 0, by = rel ? y : 0;
      out += char(rel ? op - 32 : op);
      if (op == 'Z') {
        x = x0, y = y0;
        continue;
      }
      const int skip = op == 'A' || op == 'a' ? 5 : op == 'C' || op == 'c' ? 4 : 0;
      for (int i = 0; i < skip; ++i) {  // an arc's radii, turn and flags; a cubic's controls
        const double v = num();
        put(op == 'a' || op == 'A' ? v : v + (i % 2 ? by : bx));
      }
      x = num() + bx, y = num() + by;
      put(x), put(y);
      if (op == 'M') x0 = x, y0 = y;
    }
    at = to;
  }
  return out.append(svg, at, std::string::npos);
}

// A POLYLINE's VERTEX at (x, y) with its flags (group 70) and any further groups.
inline std::string Vertex(double x, double y, int flags, const std::string& more = "") {
  return "0\nVERTEX\n8\n0\n10\n" + std::to_string(x) + "\n20\n" + std::to_string(y) +
         "\n30\n0\n70\n" + std::to_string(flags) + "\n" + more;
}

// How often what occurs in s.
inline long Count(const std::string& s, const std::string& what) {
  long n = 0;
  for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

}  // namespace dxfview

#endif  // DXFVIEW_TESTS_DRAWING_H_
