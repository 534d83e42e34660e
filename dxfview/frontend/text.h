// The strings of TEXT and MTEXT as they are drawn.
#ifndef DXFVIEW_TEXT_H_
#define DXFVIEW_TEXT_H_

#include <string>
#include <vector>

namespace dxfview {

// A DXF string as UTF-8 fit for XML: control codes of TEXT (%%d, \U+XXXX) and of MTEXT
// (formatting) resolved, lines split at \P, XML characters escaped.
std::vector<std::string> TextLines(const std::string& raw, bool mtext);

}  // namespace dxfview

#endif  // DXFVIEW_TEXT_H_
