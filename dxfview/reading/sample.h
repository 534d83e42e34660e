#ifndef DXFVIEW_SAMPLE_H_
#define DXFVIEW_SAMPLE_H_

#include <string>

namespace dxfview {
// Writes the default drawing as a DXF file.
bool WriteSample(const std::string& path);
}  // namespace dxfview

#endif  // DXFVIEW_SAMPLE_H_
