#ifndef DXFVIEW_SAMPLE_H_
#define DXFVIEW_SAMPLE_H_

#include <string>

namespace dxfview {
// The default drawing, as the text of a DXF file.
std::string SampleDrawing();
}  // namespace dxfview

#endif  // DXFVIEW_SAMPLE_H_
