// Reads a DXF drawing with dxflib and appends its entities to a display list in file order.
#ifndef DXFVIEW_READER_H_
#define DXFVIEW_READER_H_

#include <displist/displist.h>

#include <map>
#include <string>
#include <vector>

#include "records.h"

namespace dxfview {

struct Layer {
  std::string name;
  int colour = 7;  // ACI
};

struct ReadResult {
  bool ok = false;
  long entities = 0;  // entities stored (model space and blocks)
  long records = 0;   // records appended, with vertices and continuations
  long blocks = 0;
  long text_bytes = 0;
  std::map<std::string, long> skipped;  // entity kinds the viewer does not draw
  std::vector<Layer> layers;
  // The extent of model space as the parser delivered it, for checking the list's own.
  Box extent;
  int list_error = DL_OK;  // the first failure the list reported while reading
};

ReadResult ReadDxf(const std::string& path, DISPLIST& list);

}  // namespace dxfview

#endif  // DXFVIEW_READER_H_
