// The colours of the AutoCAD colour index.
#ifndef DXFVIEW_COLOURS_H_
#define DXFVIEW_COLOURS_H_

#include <string>

namespace dxfview {

// The colour of an AutoCAD colour index, as #rrggbb (7 is black: the page is white).
const std::string& AciColour(int aci);

}  // namespace dxfview

#endif  // DXFVIEW_COLOURS_H_
