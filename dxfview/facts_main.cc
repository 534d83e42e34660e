// dxfview-facts: reads a drawing as dxfview does and writes what the list then holds as JSON
// (facts.h), for comparing dxfview with another DXF reader. A tool of its own, so that the
// viewer's command line stays the user's.
//
//   dxfview-facts drawing.dxf facts.json
#include <displist/displist.h>

#include <cstdio>

#include "frontend/walks.h"
#include "output/facts.h"
#include "reading/reader.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s drawing.dxf facts.json\n", argv[0]);
    return 2;
  }
  DISPLIST list;
  if (list.GetErr() != DL_OK) {
    std::fprintf(stderr, "cannot make the display list: error %d\n", list.GetErr());
    return 1;
  }
  const dxfview::ReadResult read = dxfview::ReadDxf(argv[1], list);
  if (!read.ok || read.list_error != DL_OK) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  dxfview::Counts walked;
  const dxfview::Box extent = dxfview::Extent(list, &walked, nullptr);
  if (!dxfview::WriteFacts(argv[2], list, read, extent)) {
    std::fprintf(stderr, "cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
