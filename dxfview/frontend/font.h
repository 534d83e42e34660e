// The face dxfview names for its texts, DejaVu Sans (Debian's fonts-dejavu-core, which
// rsvg-convert and browsers find for the name), and what the SVG needs of its metrics.
#ifndef DXFVIEW_FONT_H_
#define DXFVIEW_FONT_H_

#include <string>

namespace dxfview {

constexpr char kFontFamily[] = "DejaVu Sans, sans-serif";
// The height of its capitals, in ems: a DXF text's height is the height of its capitals.
constexpr double kCapHeight = 1493.0 / 2048;

// The advance of a line as TextLines gives it (UTF-8, XML-escaped), in ems.
double LineWidth(const std::string& line);

}  // namespace dxfview

#endif  // DXFVIEW_FONT_H_
