// libFuzzer target: dxfview's reading path as a hostile sender of drawings reaches it. The bytes
// are a drawing; it goes through the DXF reader into a list, and the list is walked and
// rendered as dxfview does. Besides the sanitizers' findings, a non-finite number in any SVG tag
// is a failure.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "frontend/viewports.h"
#include "frontend/walks.h"
#include "output/svg.h"
#include "reading/dxf/tokenizer.h"
#include "reading/reader.h"

namespace {

// "nan" or "inf" as a word inside a tag (texts may hold the letters; they are outside tags).
const char* NonFinite(const char* s, std::size_t n) {
  bool in_tag = false;
  for (std::size_t i = 0; i + 3 <= n; ++i) {
    if (s[i] == '<') in_tag = true;
    if (s[i] == '>') in_tag = false;
    if (!in_tag || (i > 0 && std::isalpha(static_cast<unsigned char>(s[i - 1])))) continue;
    if ((strncasecmp(s + i, "nan", 3) == 0 || strncasecmp(s + i, "inf", 3) == 0) &&
        (i + 3 == n || !std::isalpha(static_cast<unsigned char>(s[i + 3]))))
      return s + i;
  }
  return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A smaller bound on the entity held than dxfview's, so that the fuzzer's inputs stay small.
  dxfview::dxf::Tokenizer tokens(reinterpret_cast<const char*>(data), size);
  DISPLIST list;
  const dxfview::ReadResult read =
      dxfview::ReadDxf(tokens, list, nullptr, true, std::size_t(1) << 20);
  if (!read.ok) return 0;
  dxfview::Counts counts;
  const dxfview::Box extent = dxfview::Extent(list, &counts, dxfview::Progress());
  char* svg = nullptr;
  std::size_t len = 0;
  FILE* out = open_memstream(&svg, &len);
  if (out == nullptr) return 0;
  dxfview::Render(list, read.layers, extent, out, dxfview::Progress());
  std::fclose(out);
  if (const char* at = NonFinite(svg, len)) {
    std::fprintf(stderr, "non-finite number in the SVG: %.80s\n", at);
    std::abort();
  }
  std::free(svg);
  // Its first paper-space layout, as --layout draws it.
  dxfview::LayoutPlan plan;
  std::string why;
  if (!dxfview::PlanLayout(list, read, "", &plan, &why)) return 0;
  svg = nullptr, len = 0;
  out = open_memstream(&svg, &len);
  if (out == nullptr) return 0;
  dxfview::Render(list, read.layers, plan.bounds, out, dxfview::Progress(), nullptr, &plan.bounds,
                  &plan);
  std::fclose(out);
  if (const char* at = NonFinite(svg, len)) {
    std::fprintf(stderr, "non-finite number in the layout's SVG: %.80s\n", at);
    std::abort();
  }
  std::free(svg);
  return 0;
}
