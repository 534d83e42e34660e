#include "frontend/walks.h"

#include <cmath>
#include <cstring>
#include <map>

#include "frontend/extent.h"
#include "frontend/layout.h"

namespace dxfview {
namespace {

bool Inside(const Box& w, double x, double y) {
  return x >= w.x0 && x <= w.x1 && y >= w.y0 && y <= w.y1;
}
bool HasText(char k) {
  return k == kText || k == kMText || k == kInsert || k == kDimension || k == kBlock;
}

}  // namespace

Box Extent(DISPLIST& list, Counts* counts, const Progress& progress, Box* bounds) {
  RecordsExtent extent(bounds != nullptr);
  counts->records = Walk(list, progress, [&](ENTITA* r, long) {
    const bool text =
        bounds != nullptr && (r->Ch1 == kText || r->Ch1 == kMText) && !(Flags(*r) & kInBlock);
    extent.Add(*r, text ? list.GetEntText(r) : nullptr);
  });
  counts->entities += extent.entities();
  return extent.Finish(bounds);
}

Counts Select(DISPLIST& list, const Box& window, const Progress& progress) {
  Counts c;
  bool head_selected = false, any_vertex = false;
  c.records = Walk(list, progress, [&](ENTITA* r, long) {
    const char k = r->Ch1;
    // A polyline's vertices and a hatch's boundary are its points, each marked where it lies
    // inside; the head holds no point (a hatch's holds its flags).
    const bool point = k == kVertex || k == kHatchPath;
    if (!point && any_vertex) ++c.selected, any_vertex = false;
    if ((Flags(*r) & kInBlock) || k == kBlock || k == kLinetype) return;
    if (Continues(k) && !point) {
      if (head_selected) r->Ch4 = char(Flags(*r) | kSelected);
      return;
    }
    head_selected = false;
    // A composite's parts are selected, not its head.
    if (k == kPoly || k == kHatch || k == kWipeout || EdgesHead(k) || Composite(k)) return;
    if (Inside(window, r->Val1, r->Val2)) {
      r->Ch4 = char(Flags(*r) | kSelected);  // through the address the walk handed out
      if (point)
        any_vertex = true;
      else
        head_selected = true, ++c.selected;
    }
  });
  if (any_vertex) ++c.selected;
  return c;
}

namespace {

void Move(ENTITA& e, double dx, double dy) {
  switch (e.Ch1) {
    case kLine:
    case kEdge:
    case kSolid:
    case kFace:
    case kSolidEnd:
      e.Val3 += dx, e.Val4 += dy;
      [[fallthrough]];
    case kArc:
    case kCircle:
    case kEllipse:
    case kPoint:
    case kText:
    case kMText:
    case kInsert:
    case kDimension:
    case kVertex:
    case kHatchPath:  // its point; its bulge and step stay
    case kHatchLine:  // its base point
    case kTextEnd:
      e.Val1 += dx, e.Val2 += dy;
      break;
    default:
      break;
  }
}

}  // namespace

Counts CopySelected(DISPLIST& list, double dx, double dy, const Progress& progress) {
  Counts c;
  long total = 0;
  Walk(list, progress, [&](ENTITA*, long) { ++total; });  // the records before any copy
  long next = total;                                      // the number the next copy gets
  std::int32_t owner = 0;
  bool copying = false;
  // A polyline's head and vertices (a hatch's and its boundary), copied if any is selected.
  std::vector<ENTITA> poly;
  bool poly_selected = false;
  auto append = [&](ENTITA e, char* text) {
    Move(e, dx, dy);
    e.Ch4 = char((Flags(e) & ~kSelected) | kCopy);
    list.ClearErr();
    list.Add(e.Ch1, e.Ch2, e.Ch3, e.Ch4, e.Val1, e.Val2, e.Val3, e.Val4, e.Val5, e.IVal,
             HasText(e.Ch1) ? text : nullptr);
    if (list.GetErr() == DL_OK || list.GetErr() == DL_ERR_TEXTCUT) ++next;
    return std::int32_t(next - 1);
  };
  auto flush = [&] {
    if (poly_selected) {
      ++c.selected, ++c.copies;
      owner = append(poly[0], nullptr);
      for (std::size_t i = 1; i < poly.size(); ++i) {
        poly[i].IVal = owner;
        append(poly[i], nullptr);
      }
    }
    poly.clear();
    poly_selected = false;
  };
  c.records = Walk(
      list, progress,
      [&](ENTITA* r, long) {
        ENTITA e = *r;  // the address is good only until the next Add switches groups
        const bool part = !poly.empty() &&
                          (poly[0].Ch1 == kPoly
                               ? e.Ch1 == kVertex
                               : e.Ch1 == kHatchPath || e.Ch1 == kHatchLine || e.Ch1 == kHatchDash);
        if (part) {
          poly.push_back(e);
          poly_selected = poly_selected || (Flags(e) & kSelected);
          return;
        }
        flush();
        if ((e.Ch1 == kPoly || e.Ch1 == kHatch || e.Ch1 == kWipeout) &&
            !(Flags(e) & (kInBlock | kCopy))) {
          poly.push_back(e);
          return;
        }
        if (Continues(e.Ch1)) {
          if (copying) {
            e.IVal = owner;
            append(e, nullptr);
          }
          return;
        }
        copying = (Flags(e) & kSelected) && !(Flags(e) & (kInBlock | kCopy));
        if (!copying) return;
        ++c.selected, ++c.copies;
        // The text goes in straight from the list's text buffer.
        owner = append(e, HasText(e.Ch1) ? list.GetEntText(r) : nullptr);
      },
      total);
  flush();
  return c;
}

std::string ExtentText(const Box& b) {
  if (b.empty()) return "none";  // no infinities in the SVG
  char s[120];
  std::snprintf(s, sizeof s, "%.9g %.9g %.9g %.9g", b.x0, b.y0, b.x1, b.y1);
  return s;
}

}  // namespace dxfview
