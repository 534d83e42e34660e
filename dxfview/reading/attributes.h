// Which insert an ATTRIB belongs to, and whether it hides with it. An insert's ATTRIBs follow
// it in the file, each the object after the one before; they are drawn as texts of their own
// layers, but as CAD shows them: one on layer 0 takes the insert's layer, and goes with it when
// that is off or frozen; every one goes when the insert's layer is frozen (a frozen layer's
// inserts are not drawn at all, an off layer's still show what is on other layers).
#ifndef DXFVIEW_READING_ATTRIBUTES_H_
#define DXFVIEW_READING_ATTRIBUTES_H_

#include <cstdint>
#include <vector>

#include "reading/reader.h"

namespace dxfview {

class AttributeOwners {
 public:
  // An INSERT, the object numbered serial, on layer.
  void Insert(long serial, std::int32_t layer) { serial_ = serial, layer_ = layer; }
  // Whether the ATTRIB numbered serial, on layer, hides with the insert it follows (none when
  // another object came between).
  bool Hides(long serial, std::int32_t layer, const std::vector<Layer>& layers) {
    if (serial != serial_ + 1 || layer_ < 0 || std::size_t(layer_) >= layers.size()) return false;
    serial_ = serial;  // the next ATTRIB follows this one
    const Layer& owner = layers[std::size_t(layer_)];
    return owner.frozen || (owner.hidden && layer == 0);
  }

 private:
  long serial_ = -2;
  std::int32_t layer_ = -1;
};

}  // namespace dxfview

#endif  // DXFVIEW_READING_ATTRIBUTES_H_
