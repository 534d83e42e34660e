// The second stage, the frontend: takes the records in the display list and gives the picture's
// primitives (draw.h, through a Backend) and the walks before it: extent, selection, copies.
// The geometry it needs (OCS, splines, meshes, bulges, text layout and the face) lives here.
//
// What dxfview does with the display list once the drawing is in it: every step is a walk.
#ifndef DXFVIEW_WALKS_H_
#define DXFVIEW_WALKS_H_

#include <displist/displist.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "reading/reader.h"
#include "records.h"

namespace dxfview {

// Called now and then during a walk with the records walked so far.
using Progress = std::function<void(long walked)>;
// Hands every record to be drawn, in list order, to its argument; returns the records handed.
// A picture given one walks with it in place of the whole list.
using RecordWalk = std::function<long(const std::function<void(ENTITA*)>&)>;

struct Counts {
  long records = 0;
  long entities = 0;  // entity records: not vertices, continuations or block heads
  long selected = 0;
  long copies = 0;
  long left_out = 0;  // inserts the picture could not draw (a cycle, too deep, too many)
  long patterns = 0;  // pattern hatches drawn as their boundary alone, their lines too many
};

// The extent of model space, from the records alone (inserts through their blocks' extents),
// a text counting by its anchor. bounds, if given, gets what a picture of it must show: the
// extent and the boxes of model space's texts.
Box Extent(DISPLIST& list, Counts* counts, const Progress& progress, Box* bounds = nullptr);

// Marks, in place, every model-space entity whose reference point (its first point, for a
// polyline any vertex) lies inside window.
Counts Select(DISPLIST& list, const Box& window, const Progress& progress);

// Appends a copy of every selected entity moved by (dx, dy); texts are re-added from the
// addresses GetEntText gives.
Counts CopySelected(DISPLIST& list, double dx, double dy, const Progress& progress);

inline bool IsEntity(char k) {
  return !Continues(k) && k != kBlock && k != kLinetype && !Composite(k);
}

// "x0 y0 x1 y1", or "none" for an empty box.
std::string ExtentText(const Box& b);

// Walks every record (up to limit), handing each out with its number.
template <class F>
long Walk(DISPLIST& list, const Progress& progress, F f, long limit = -1) {
  long n = 0;
  for (ENTITA* r = list.First(); r != nullptr && n != limit; r = list.Next(), ++n) {
    if (progress && (n & 0x3fff) == 0) progress(n);
    f(r, n);
  }
  return n;
}

}  // namespace dxfview

#endif  // DXFVIEW_WALKS_H_
