// dxfview's picture of a drawing as SVG: model space, with each block once as <defs> that its
// inserts use.
#ifndef DXFVIEW_SVG_H_
#define DXFVIEW_SVG_H_

#include <displist/displist.h>

#include <cstdio>
#include <vector>

#include "frontend/walks.h"
#include "reading/reader.h"
#include "records.h"

namespace dxfview {

struct LayoutPlan;

// Writes the drawing as SVG in one walk, reading texts with GetEntText during it: all of it,
// or what of model space meets window. The entities counted are those drawn. The picture
// shows bounds (by default the extent), and names the extent. With a layout, it draws that
// (viewports.h) in place of model space. walk, when given, replaces the walk of the whole list.
Counts Render(DISPLIST& list, const std::vector<Layer>& layers, const Box& extent, FILE* out,
              const Progress& progress, const Box* window = nullptr, const Box* bounds = nullptr,
              const LayoutPlan* layout = nullptr, const RecordWalk* walk = nullptr);

}  // namespace dxfview

#endif  // DXFVIEW_SVG_H_
