/*
 * Writes one JSON object in a single pass over the display list, straight to the file. WriteFacts
 * tallies entities by kind, for model space or for the latest block record, and prints each text
 * as it meets it; the tallies are complete only when the walk ends, so they come after the texts.
 * Names and text lines pass through Json and the extent through Number, so that odd bytes and
 * non-finite values still give valid JSON, while Object prints a tally.
 */
#include "output/facts.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

#include "frontend/colours.h"
#include "frontend/text.h"
#include "frontend/walks.h"

namespace dxfview {
namespace {

// A JSON string. Names and texts come from strangers' files: bytes that are not UTF-8 are taken
// as Latin-1, as the SVG writer takes them.
std::string Json(const std::string& s) {
  std::string out = "\"";
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const auto* end = p + s.size();
  while (p < end) {
    // The length that the lead byte's top bits announce; 0 for a stray continuation byte, and set
    // to 0 below when the sequence is cut short or broken.
    int n = *p < 0x80 ? 1 : (*p >> 5) == 6 ? 2 : (*p >> 4) == 14 ? 3 : (*p >> 3) == 30 ? 4 : 0;
    for (int i = 1; i < n; ++i)
      if (p + i >= end || (p[i] & 0xc0) != 0x80) n = 0;
    char buf[8];
    if (n == 0) {
      // The byte is 0x80 or more here, so two bytes hold it: 0xe9 becomes 0xc3 0xa9. Only this
      // byte is consumed, and decoding resumes at the next.
      out += char(0xc0 | *p >> 6), out += char(0x80 | (*p & 0x3f));
      n = 1;
    } else if (*p == '"' || *p == '\\') {
      out += '\\', out += char(*p);
    } else if (*p < 0x20) {
      std::snprintf(buf, sizeof buf, "\\u%04x", *p);
      out += buf;
    } else {
      out.append(reinterpret_cast<const char*>(p), std::size_t(n));
    }
    p += n;
  }
  return out + "\"";
}

// JSON has no infinity or NaN, hence null; 17 significant digits read back as the same double.
std::string Number(double v) {
  if (!std::isfinite(v)) return "null";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

// The lines of a text as TextLines gives them to the SVG, with its XML escapes undone.
std::string Unescaped(const std::string& line) {
  static const std::pair<const char*, char> kEscapes[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}};
  std::string out;
  // What an escape yields is not scanned again: "&amp;lt;" gives "&lt;", not "<". An ampersand
  // that begins none of the four is copied as it stands.
  for (std::size_t i = 0; i < line.size();) {
    bool done = false;
    for (const auto& [code, c] : kEscapes) {
      const std::string k = code;
      if (line.compare(i, k.size(), k) == 0) {
        out += c, i += k.size(), done = true;
        break;
      }
    }
    if (!done) out += line[i++];
  }
  return out;
}

using Tally = std::map<std::string, long>;

std::string Object(const Tally& t) {
  std::string out = "{";
  for (const auto& [k, n] : t)
    out += (out.size() > 1 ? ", " : "") + Json(k) + ": " + std::to_string(n);
  return out + "}";
}

}  // namespace

bool WriteFacts(const std::string& path, DISPLIST& list, const ReadResult& read,
                const Box& extent) {
  FILE* f = std::fopen(path.c_str(), "w");
  if (f == nullptr) return false;
  std::fprintf(f, "{\"entities\": %ld,\n\"extent\": ", read.entities);
  if (extent.empty())
    std::fprintf(f, "null");
  else
    std::fprintf(f, "[%s, %s, %s, %s]", Number(extent.x0).c_str(), Number(extent.y0).c_str(),
                 Number(extent.x1).c_str(), Number(extent.y1).c_str());
  std::fprintf(f, ",\n\"skipped\": %s,\n\"texts\": [", Object(read.skipped).c_str());
  // Texts go out as the walk meets them, so that the facts of a large drawing take no more
  // memory than its tables.
  Tally model;
  std::vector<std::pair<std::string, Tally>> blocks;  // in file order; names may repeat
  bool first_text = true;
  long parts = 0;  // of the composite entity before: counted as it, their texts listed
  for (ENTITA* r = list.First(); r != nullptr; r = list.Next()) {
    const ENTITA e = *r;
    if (e.Ch1 == kBlock) {
      blocks.emplace_back(list.GetEntText(r), Tally());
      parts = 0;
      continue;
    }
    const char* kind = KindName(e.Ch1, Flags(e));
    if (kind == nullptr) continue;
    // The flag decides, and the block is the last one begun; without one, the entity counts as
    // model space and back() is not called on an empty vector.
    const bool in_block = (Flags(e) & kInBlock) && !blocks.empty();
    const bool part = !Composite(e.Ch1) && parts > 0;
    if (part) --parts;
    // With Val3 at 3, the next three records of a known kind that are not composite go uncounted.
    // Another composite is counted itself and restarts the number.
    if (Composite(e.Ch1)) parts = long(e.Val3);
    if (!part) ++(in_block ? blocks.back().second : model)[kind];
    if (e.Ch1 != kText && e.Ch1 != kMText) continue;
    std::string lines;
    for (const std::string& l : TextLines(list.GetEntText(r), e.Ch1 == kMText))
      lines += (lines.empty() ? "" : ", ") + Json(Unescaped(l));
    std::fprintf(f, "%s\n  {\"kind\": \"%s\", \"block\": %s, \"lines\": [%s]}",
                 first_text ? "" : ",", kind, in_block ? Json(blocks.back().first).c_str() : "null",
                 lines.c_str());
    first_text = false;
  }
  std::fprintf(f, "],\n\"model\": %s,\n\"paper\": %s,\n\"blocks\": [", Object(model).c_str(),
               Object(read.paper).c_str());
  for (std::size_t i = 0; i < blocks.size(); ++i)
    std::fprintf(f, "%s\n  [%s, %s]", i ? "," : "", Json(blocks[i].first).c_str(),
                 Object(blocks[i].second).c_str());
  std::fprintf(f, "],\n\"layers\": [");
  for (std::size_t i = 0; i < read.layers.size(); ++i)
    std::fprintf(f, "%s[%s, %d]", i ? ", " : "", Json(read.layers[i].name).c_str(),
                 read.layers[i].colour);
  std::fprintf(f, "],\n\"palette\": [");
  for (int aci = 0; aci < 256; ++aci)
    std::fprintf(f, "%s\"%s\"", aci ? ", " : "", AciColour(aci).c_str());
  std::fprintf(f, "]}\n");
  const bool ok = !std::ferror(f);
  // The close comes first so that it happens even after a failed write; it also flushes, so it can
  // fail itself. An error in the list makes the result false too, though the file was written.
  return std::fclose(f) == 0 && ok && list.GetErr() == DL_OK;
}

}  // namespace dxfview
