// dxfview's reading alone: a drawing read into a display list as dxfview reads it (without the
// check's extent), no walk and no picture; what dxfview's time is beside the floor's.
#include <displist/displist.h>

#include <cstdio>

#include "reading/reader.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: dxf-read DRAWING\n");
    return 2;
  }
  DISPLIST list;
  const dxfview::ReadResult read = dxfview::ReadDxf(argv[1], list, nullptr, false);
  if (!read.ok) {
    std::fprintf(stderr, "%s: %s\n", argv[1], read.problem.c_str());
    return 1;
  }
  std::printf("%ld entities, %ld records\n", read.entities, read.records);
  return 0;
}
