// Paper space as a drawing has it: its layouts (LAYOUT objects tied through BLOCK_RECORDs to
// the *Paper_Space blocks), the VIEWPORT entities of each, the entities that can clip a
// viewport, and the paper-space entities of the ENTITIES section (the active layout's, or an
// R12 drawing's only one), which model space's picture leaves out and a layout's picture draws
// as a block of their own. Gathered while the drawing is read, bounded: a drawing may hold any
// number of them.
#ifndef DXFVIEW_READING_LAYOUTS_H_
#define DXFVIEW_READING_LAYOUTS_H_

#include <displist/displist.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "records.h"

namespace dxfview {

namespace dxf {
class Groups;
}
class Tables;

struct Viewport {
  double cx = 0, cy = 0, w = 0, h = 0;       // on the paper: its centre and size (10/20, 40, 41)
  double vx = 0, vy = 0, vh = 0, twist = 0;  // of model space: view centre, height (12/22, 45, 51)
  double tx = 0, ty = 0;                     // the view's target (17/27)
  bool top = true;                           // its direction (16/26/36) is straight down
  int id = 0, status = 1, flags = 0;         // 69, 68, 90
  std::string clip;                          // 340: the entity that clips it
  std::vector<std::string> frozen;           // 331 (341 in some): its frozen layers
  std::string owner;                         // the Key of its block; empty: ENTITIES
  // Resolved once the drawing is read: the frozen layers' indices, and the clip's outline on
  // the paper (empty: the rectangle).
  std::vector<std::int32_t> frozen_layers;
  std::vector<std::pair<double, double>> boundary;
};

struct LayoutEntry {
  std::string name;
  int tab = 0;
  long order = 0;  // in the file
  std::string handle;
  std::vector<std::string> references;  // 330, 331
  std::string block;                    // the Key of its block ("*PAPER_SPACE", ...)
  bool active = false;                  // its entities are ENTITIES' paper space
};

class Layouts {
 public:
  // While reading.
  void Layer(const std::string& name, const std::string& handle);
  void BlockRecord(const std::string& name, const std::string& handle,
                   const std::vector<std::pair<int, std::string>>& references);
  // A VIEWPORT (in_paper: in ENTITIES' paper space, or owner the Key of the block it is in) or
  // a LAYOUT object.
  void Object(const std::string& kind, const dxf::Groups& g, const std::string& handle,
              const std::vector<std::pair<int, std::string>>& references, bool in_paper,
              const std::string& owner);
  // A paper-space entity that may clip a viewport: a polyline's start, its points (with their
  // bulges), a circle.
  void ClipStart(const std::string& handle, bool closed);
  void ClipPoint(double x, double y, double bulge);
  void ClipCircle(const std::string& handle, double cx, double cy, double r);
  // A record of ENTITIES' paper space, kept; at says where the records that follow it link to.
  // False when there is no room left for it.
  bool Keep(const ENTITA& e, const char* text, std::int32_t* at);
  // Once the drawing is read: layers and blocks to indices, clips to outlines.
  void Finish(Tables& tables);

  // After reading: the layouts in tab order ("Model" is none of them).
  const std::vector<LayoutEntry>& List() const { return list_; }
  // The one named (whatever its case), or the first with an empty name; null for none.
  const LayoutEntry* Find(const std::string& name) const;
  // Its viewports, in file order.
  std::vector<Viewport> ViewportsOf(const LayoutEntry& l) const;
  // The block index of a layout's block, -1 for none defined.
  std::int32_t BlockOf(const LayoutEntry& l) const;
  std::int32_t entities_block() const { return entities_block_; }
  const std::vector<ENTITA>& records() const { return records_; }
  const std::vector<std::string>& texts() const { return texts_; }  // one per record
  long not_kept() const { return not_kept_; }                       // paper records past the room
  long viewports_not_kept() const { return viewports_not_kept_; }   // past the room

 private:
  void ClipArc(double x, double y);
  void CloseClip();

  std::map<std::string, std::string> layer_names_;    // by handle
  std::map<std::string, std::string> records_named_;  // block record names by handle
  std::map<std::string, std::string> record_layout_;  // a block record's layout handle (340)
  std::vector<LayoutEntry> list_;
  std::vector<Viewport> viewports_;
  std::map<std::string, std::int32_t> layer_index_;                      // by handle, once read
  std::map<std::string, std::int32_t> block_index_;                      // by Key, once read
  std::map<std::string, std::vector<std::pair<double, double>>> clips_;  // by handle
  std::vector<std::pair<double, double>>* clip_ = nullptr;               // the polyline being read
  bool clip_closed_ = false;
  double clip_bulge_ = 0;
  std::size_t clip_points_ = 0;
  std::vector<ENTITA> records_;
  std::vector<std::string> texts_;
  std::size_t bytes_ = 0;
  long not_kept_ = 0, viewports_not_kept_ = 0;
  std::int32_t entities_block_ = -1;
};

}  // namespace dxfview

#endif  // DXFVIEW_READING_LAYOUTS_H_
