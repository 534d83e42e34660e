// What dxfview holds of a drawing, as JSON, for comparing it with another DXF reader: entities
// by kind in model space and in each block, the kinds the reader skipped, the extent, every text
// as it will be drawn, the layers and the colour table.
#ifndef DXFVIEW_FACTS_H_
#define DXFVIEW_FACTS_H_

#include <displist/displist.h>

#include <string>

#include "reading/reader.h"
#include "records.h"

namespace dxfview {

// Writes the facts of the list to path in one walk; false when the file cannot be written.
bool WriteFacts(const std::string& path, DISPLIST& list, const ReadResult& read, const Box& extent);

}  // namespace dxfview

#endif  // DXFVIEW_FACTS_H_
