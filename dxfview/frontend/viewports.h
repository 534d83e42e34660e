// A paper-space layout's picture, as a CAD program prints it: the layout's own entities, then
// model space through each of its viewports, placed at the viewport's view centre, height and
// twist, clipped to its outline, its frozen layers left out. A viewport is drawn as an insert
// of model space with a clip: one more walk of the list per viewport, bounded.
#ifndef DXFVIEW_VIEWPORTS_H_
#define DXFVIEW_VIEWPORTS_H_

#include <displist/displist.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "frontend/draw.h"
#include "frontend/walks.h"
#include "output/backend.h"
#include "reading/reader.h"

namespace dxfview {

struct LayoutPlan {
  std::string name;
  std::vector<std::int32_t> blocks;  // the layout's own entities: blocks drawn where they stand
  struct Port {
    Placement at;  // model space onto the paper: translate, twist, scale, from the view centre
    double scale = 1;
    std::vector<Segment> clip;  // its outline on the paper
    Box model;                  // the part of model space it shows
    std::set<std::int32_t> frozen;
  };
  std::vector<Port> ports;
  long ports_left_out = 0;  // viewports not drawn: past the walks a picture affords, or unusable
  Box bounds;               // of the paper: its entities and viewports
  long paper_entities = 0;  // kept from ENTITIES' paper space
  long paper_left_out = 0;  // of it, past the room the reader keeps
};

// Plans the picture of the layout named (whatever its case; empty: the first in tab order).
// Appends ENTITIES' paper-space entities to the list as a block of their own, and walks the list
// once for the boxes of the layout's blocks. False, with why, when the drawing has no such
// layout.
bool PlanLayout(DISPLIST& list, const ReadResult& read, const std::string& name, LayoutPlan* plan,
                std::string* why);

// Draws a planned layout to out, in the view made of its bounds. What inserts left out is
// added to left_out.
Counts DrawLayout(DISPLIST& list, Backend& out, const std::vector<Layer>& layers, const View& view,
                  const LayoutPlan& plan, const Progress& progress, Drawer::LeftOut* left_out);

// The layouts' names for the summary: "Layout1, Layout2"; empty for none.
std::string LayoutNames(const ReadResult& read);
// The summary's lines (stdout) of the drawing's layouts and of the one drawn, if any.
void PrintLayouts(const ReadResult& read, const LayoutPlan* drawn);
// What of a layout drawn was left out, in the summary and on stderr (of the drawing name);
// true when nothing was.
bool SayLayoutLeftOut(const LayoutPlan& plan, const char* name);

}  // namespace dxfview

#endif  // DXFVIEW_VIEWPORTS_H_
