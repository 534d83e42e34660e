// Where a TEXT's or an MTEXT's lines go, for every picture and for the picture's bounds.
#ifndef DXFVIEW_LAYOUT_H_
#define DXFVIEW_LAYOUT_H_

#include <displist/displist.h>

#include <string>
#include <vector>

#include "output/backend.h"
#include "records.h"

namespace dxfview {

// The lines of text e (raw, as stored) and their placement; end is its continuation, if any.
// The run points into *lines.
TextRun LayOut(const ENTITA& e, const char* raw, const ENTITA* end,
               std::vector<std::string>* lines);

// The box a run's letters cover in drawing units, from the face's advances, ascender and
// descender.
Box TextBox(const TextRun& t);

}  // namespace dxfview

#endif  // DXFVIEW_LAYOUT_H_
