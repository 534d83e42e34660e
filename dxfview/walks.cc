/*
 * Measures a display list, marks the records that lie in a window and appends moved copies of what
 * was marked. Each pass hands a callback to Walk and sees one record at a time, so an entity
 * spread over several records is put together from state kept between calls: the head is
 * remembered until its continuations or vertices arrive. Select leaves its result as the kSelected
 * bit in the records themselves, and CopySelected reads that bit, so selecting has to come first.
 * Records flagged kInBlock are neither selected nor copied.
 */
#include "walks.h"

#include <cmath>
#include <cstring>
#include <map>

#include "layout.h"

namespace dxfview {
namespace {

// The window's edges count as inside.
bool Inside(const Box& w, double x, double y) {
  return x >= w.x0 && x <= w.x1 && y >= w.y0 && y <= w.y1;
}
// The kinds whose text CopySelected passes on to the copy; other kinds are added with a null text.
bool HasText(char k) {
  return k == kText || k == kMText || k == kInsert || k == kDimension || k == kBlock;
}

}  // namespace

Box Extent(DISPLIST& list, Counts* counts, const Progress& progress, Box* bounds) {
  Box model, marks;  // marks: texts and arrowheads, for the bounds
  std::string text;  // of the model-space text whose continuation comes next
  std::map<std::int32_t, Box> blocks;
  std::map<std::int32_t, std::pair<double, double>> base;
  std::int32_t block = 0;
  ENTITA head{};
  bool have_last = false, closed = false, hidden = false, spline = false;
  long spline_n = 0;
  std::pair<double, double> c0, c1, c2;
  double lx = 0, ly = 0, lb = 0, fx = 0, fy = 0;
  Box* poly_box = nullptr;
  // A closed polyline's last segment, back to its first vertex, once something else follows.
  auto close_poly = [&] {
    // A vertex's bulge belongs to the segment that starts there, so the closing segment takes lb,
    // the last vertex's. Splines leave have_last false and add nothing here.
    if (closed && have_last) poly_box->AddBulge(lx, ly, fx, fy, lb);
    closed = have_last = false;
  };
  counts->records = Walk(list, progress, [&](ENTITA* r, long) {
    const ENTITA e = *r;
    if (e.Ch1 != kVertex) close_poly();
    // Hidden entities are counted too, because the test for them comes later.
    if (IsEntity(e.Ch1)) ++counts->entities;
    if (e.Ch1 == kBlock) {
      block = e.IVal;
      blocks[block] = Box();
      base[block] = {double(e.Val1), double(e.Val2)};  // packed: by value
      return;
    }
    if (!Continues(e.Ch1)) hidden = (Flags(e) & kHidden) != 0;  // its continuations follow it
    if (hidden) return;
    // What belongs to a block gathers in that block's own box, in the block's coordinates, and is
    // placed only when an insert is handled in kInsertEnd.
    Box& box = (Flags(e) & kInBlock) ? blocks[block] : model;
    switch (e.Ch1) {
      case kLine:
        box.Add(e.Val1, e.Val2);
        box.Add(e.Val3, e.Val4);
        break;
      case kArc:
        box.AddArc(e.Val1, e.Val2, e.Val3, e.Val4, e.Val5);
        break;
      case kCircle:
        box.AddCircle(e.Val1, e.Val2, e.Val3);
        break;
      case kEllipse:
      case kSolid:
      case kFace:
      case kInsert:
      case kDimension:
        head = e;
        break;
      case kText:
      case kMText:
        head = e;
        box.Add(e.Val1, e.Val2);
        // Only the bounds need a text's layout, so a caller that passes null for them is spared
        // reading the texts.
        if (bounds != nullptr && !(Flags(e) & kInBlock)) text = list.GetEntText(r);
        break;
      case kTextEnd:  // aligned and fit: the other end too
        // The remainder drops higher multiples of 8: a Val5 of 11 gives 3 and takes the second
        // point as well.
        if (int(head.Val5) % 8 == 3 || int(head.Val5) % 8 == 5) box.Add(e.Val1, e.Val2);
        [[fallthrough]];
      case kMTextEnd:
        if (bounds != nullptr && !(Flags(head) & kInBlock)) {
          std::vector<std::string> lines;
          marks.Add(TextBox(LayOut(head, text.c_str(), &e, &lines)));
        }
        break;
      case kEllipseEnd:
        box.AddEllipse(head.Val1, head.Val2, head.Val3, head.Val4, head.Val5, e.Val1, e.Val2);
        break;
      case kEdge:
        box.Add(e.Val1, e.Val2), box.Add(e.Val3, e.Val4);
        break;
      case kHatch:  // its boundary follows
      case kLinetype:
      case kLinetypeDash:
        break;
      case kHatchPath: {  // as the reader extends it
        // Steps 2 and 3 only store control points; step 4 draws the cubic from c0 through them.
        // Steps 0, 1 and 4 leave c0 at the new point, which is where the next step starts, so c0
        // must be changed after the curve is added.
        const int step = int(e.Val4);
        if (step == 1) box.AddBulge(c0.first, c0.second, e.Val1, e.Val2, e.Val3);
        if (step == 4)
          box.AddCubic(c0.first, c0.second, c1.first, c1.second, c2.first, c2.second, e.Val1,
                       e.Val2);
        if (step == 2) c1 = {double(e.Val1), double(e.Val2)};
        if (step == 3) c2 = {double(e.Val1), double(e.Val2)};
        if (step == 0 || step == 1 || step == 4) {
          box.Add(e.Val1, e.Val2);
          c0 = {double(e.Val1), double(e.Val2)};
        }
        break;
      }
      case kSolidEnd:
        box.Add(head.Val1, head.Val2), box.Add(head.Val3, head.Val4);
        box.Add(e.Val1, e.Val2), box.Add(e.Val3, e.Val4);
        break;
      case kPoly:
        head = e;  // a leader's arrowhead goes into the bounds
        have_last = false;
        closed = (Flags(e) & kClosed) != 0;
        spline = (Flags(e) & kSpline) != 0, spline_n = 0;
        // The pointer outlives this call. It stays good because a std::map does not move its
        // elements when others are inserted, and because close_poly runs before a kBlock record
        // can reset a box.
        poly_box = &box;
        break;
      case kVertex:
        if (spline) {  // its first point, then three per cubic Bézier
          const std::pair<double, double> v = {double(e.Val1), double(e.Val2)};  // packed: by value
          // For seven vertices k runs 0, 1, 2, 0, 1, 2, 0: the first is the start point, and the
          // fourth and seventh each end a cubic, which then becomes the start of the next.
          const long k = spline_n++ % 3;
          if (spline_n == 1) {
            box.Add(v.first, v.second), c0 = v;
          } else if (k == 1) {
            c1 = v;
          } else if (k == 2) {
            c2 = v;
          } else {
            box.AddCubic(c0.first, c0.second, c1.first, c1.second, c2.first, c2.second, v.first,
                         v.second);
            c0 = v;
          }
          break;
        }
        if (have_last)
          box.AddBulge(lx, ly, e.Val1, e.Val2, lb);
        else
          fx = e.Val1, fy = e.Val2;
        // The arrowhead is tried from the first vertex towards each later one until ArrowheadAt
        // succeeds. Setting the size in head to 0 then keeps it from being added twice.
        if (have_last && head.Val3 > 0 && bounds != nullptr && !(Flags(head) & kInBlock)) {
          double xy[6];
          if (ArrowheadAt(fx, fy, e.Val1, e.Val2, head.Val3, xy)) {
            for (int i = 0; i < 6; i += 2) marks.Add(xy[i], xy[i + 1]);
            head.Val3 = 0;
          }
        }
        box.Add(e.Val1, e.Val2);
        lx = e.Val1, ly = e.Val2, lb = e.Val3, have_last = true;
        break;
      case kInsertEnd: {
        auto it = blocks.find(head.IVal);
        // Looked up with find, so that an insert of an unknown block adds nothing and creates no
        // entry.
        if (it != blocks.end())
          box.Add(it->second.InsertedGrid(base[head.IVal].first, base[head.IVal].second, head.Val1,
                                          head.Val2, head.Val3, head.Val4, head.Val5, e.Val1,
                                          e.Val2, e.Val3, e.Val4));
        break;
      }
      default:
        box.Add(e.Val1, e.Val2);  // texts and points: their anchor
    }
  });
  // A closed polyline at the very end of the list has no following record to close it.
  close_poly();
  // The texts and arrowheads widen the bounds only; the returned extent leaves their boxes out.
  if (bounds != nullptr) *bounds = model, bounds->Add(marks);
  return model;
}

Counts Select(DISPLIST& list, const Box& window, const Progress& progress) {
  Counts c;
  bool head_selected = false, any_vertex = false;
  c.records = Walk(list, progress, [&](ENTITA* r, long) {
    const char k = r->Ch1;
    // A polyline counts once, however many of its vertices are inside, when the first record after
    // them arrives.
    if (k != kVertex && any_vertex) ++c.selected, any_vertex = false;
    if ((Flags(*r) & kInBlock) || k == kBlock || k == kLinetype) return;
    if (Continues(k) && k != kVertex) {
      if (head_selected) r->Ch4 = char(Flags(*r) | kSelected);
      return;
    }
    head_selected = false;
    // The head is not tested itself; its vertices carry the points, and one of them inside is
    // enough for CopySelected to take the whole polyline.
    if (k == kPoly) return;
    if (Inside(window, r->Val1, r->Val2)) {
      r->Ch4 = char(Flags(*r) | kSelected);  // through the address the walk handed out
      if (k == kVertex)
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
    // A line has its second point in Val3 and Val4, and falling through moves the first: (0, 0) to
    // (4, 0) moved by (1, 2) becomes (1, 2) to (5, 2).
    case kLine:
    case kEdge:
    case kHatchPath:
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
    case kTextEnd:
      e.Val1 += dx, e.Val2 += dy;
      break;
    // A polyline's head, for one, stays as it is, since its vertices are moved one by one.
    default:
      break;
  }
}

}  // namespace

Counts CopySelected(DISPLIST& list, double dx, double dy, const Progress& progress) {
  Counts c;
  long total = 0;
  // Counted beforehand because the second walk adds to the list it is passing over. Numbers start
  // at 0, so with 10 records the first copy is number 10.
  Walk(list, progress, [&](ENTITA*, long) { ++total; });  // the records before any copy
  long next = total;                                      // the number the next copy gets
  std::int32_t owner = 0;
  bool copying = false;
  std::vector<ENTITA> poly;  // a polyline's head and vertices, copied if any vertex is selected
  bool poly_selected = false;
  auto append = [&](ENTITA e, char* text) {
    Move(e, dx, dy);
    // A copy loses kSelected and gains kCopy, so that a later call does not copy it again.
    e.Ch4 = char((Flags(e) & ~kSelected) | kCopy);
    // Cleared so that the check below sees the outcome of this Add and not an earlier error.
    list.ClearErr();
    list.Add(e.Ch1, e.Ch2, e.Ch3, e.Ch4, e.Val1, e.Val2, e.Val3, e.Val4, e.Val5, e.IVal,
             HasText(e.Ch1) ? text : nullptr);
    if (list.GetErr() == DL_OK || list.GetErr() == DL_ERR_TEXTCUT) ++next;
    return std::int32_t(next - 1);
  };
  // Runs at the first record past the vertices and once after the walk. The head goes in first
  // because the vertices' IVal must be the number of the new head, not the old one.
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
        if (e.Ch1 == kVertex && !poly.empty()) {
          poly.push_back(e);
          poly_selected = poly_selected || (Flags(e) & kSelected);
          return;
        }
        flush();
        // A polyline in a block, or one that is a copy, is not gathered; it goes on to set copying
        // to false, which passes over its vertices too.
        if (e.Ch1 == kPoly && !(Flags(e) & (kInBlock | kCopy))) {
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
        // Decided at the head and kept for its continuations, which are copied with it whatever
        // their own flags say.
        copying = (Flags(e) & kSelected) && !(Flags(e) & (kInBlock | kCopy));
        if (!copying) return;
        ++c.selected, ++c.copies;
        // The text goes in straight from the list's text buffer.
        owner = append(e, HasText(e.Ch1) ? list.GetEntText(r) : nullptr);
      },
      total);
  // The last polyline may still be waiting if the walk ended on one of its vertices.
  flush();
  return c;
}

std::string ExtentText(const Box& b) {
  if (b.empty()) return "none";  // no infinities in the SVG
  char s[120];
  // With nine digits a number takes at most 16 characters, so four of them and three spaces come
  // to 67 and fit.
  std::snprintf(s, sizeof s, "%.9g %.9g %.9g %.9g", b.x0, b.y0, b.x1, b.y1);
  return s;
}

}  // namespace dxfview
