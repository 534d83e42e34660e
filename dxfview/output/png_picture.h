// dxfview's picture of a drawing as PNG, drawn with cairo while the list is walked.
#ifndef DXFVIEW_PNG_PICTURE_H_
#define DXFVIEW_PNG_PICTURE_H_

#include <displist/displist.h>

#include <cstdio>
#include <string>
#include <vector>

#include "frontend/walks.h"
#include "reading/reader.h"
#include "records.h"

namespace dxfview {

struct LayoutPlan;

// The largest side of a picture, in pixels: a bigger one is refused before any memory is
// taken for it.
constexpr int kMaxPixels = 16384;

// The picture's size for the part of the drawing shown, as SVG's width and height are made:
// width and height (0: from the other, or the longer side 2000 when both are 0) keep the
// aspect of the view.
void PictureSize(const Box& extent, const Box* window, int want_w, int want_h, int* w, int* h);

struct PngResult {
  Counts counts;
  std::string error;     // empty when the picture was drawn and written
  std::string left_out;  // what the picture does not show, in words; empty when nothing
};

// Draws the drawing (or what of model space meets window, or a layout: viewports.h) on white,
// w x h pixels, and writes it to out as PNG. walk, when given, replaces the walk of the whole
// list (a walk of only the groups an index says reach into window).
PngResult RenderPng(DISPLIST& list, const std::vector<Layer>& layers, const Box& extent,
                    const Box* window, int w, int h, FILE* out, const Progress& progress,
                    const LayoutPlan* layout = nullptr, const RecordWalk* walk = nullptr);

}  // namespace dxfview

#endif  // DXFVIEW_PNG_PICTURE_H_
