#include "reading/tables.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "reading/codepage.h"

namespace dxfview {
namespace {

// A layer's colour: negative for a layer that is off; anything but 1..255 is white (7).
int LayerColour(int c) {
  if (c < 0) c = c == INT_MIN ? 7 : -c;
  return c >= 1 && c <= 255 ? c : 7;
}

}  // namespace

Tables::Tables(std::vector<Layer>& layers) : layers_(layers), ansi_1252_(CodePage("ANSI_1252")) {
  LayerIndex("0");
}

void Tables::AddDimStyle(const std::string& name, bool has_scale, double scale, bool has_arrow,
                         double arrow) {
  DimStyle& s = dim_styles_[Key(name)];
  if (has_scale && scale > 0 && InRange(scale)) s.scale = scale;
  if (has_arrow && arrow > 0 && InRange(arrow)) s.arrow = arrow;
}

double Tables::arrow_size(const std::string& style) const {
  const auto it = dim_styles_.find(Key(style));
  return it != dim_styles_.end() && it->second.arrow > 0 ? it->second.arrow : arrow_size_;
}

double Tables::dim_scale(const std::string& style) const {
  const auto it = dim_styles_.find(Key(style));
  return it != dim_styles_.end() && it->second.scale > 0 ? it->second.scale : dim_scale_;
}

std::string Tables::Key(const std::string& name) {
  std::string k = name;
  for (char& c : k) c = char(std::toupper(static_cast<unsigned char>(c)));
  return k;
}

std::int32_t Tables::LayerIndex(const std::string& name) {
  for (const RecentLayer& r : recent_layers_)
    if (r.index >= 0 && r.name == name) return r.index;
  const auto it = layer_.emplace(Key(name), std::int32_t(layers_.size()));
  if (it.second) layers_.push_back({name, 7, false});
  RecentLayer& r = recent_layers_[next_recent_++ % 8];
  r.name = name;
  return r.index = it.first->second;
}

int Tables::LinetypeIndex(const std::string& name) {
  const std::string key = Key(name);
  if (key.empty() || key == "CONTINUOUS" || key == "BYBLOCK" || key == "BYLAYER") return 0;
  const auto it = linetype_.emplace(key, int(linetype_.size()) + 1);
  return it.first->second <= 255 ? it.first->second : 0;
}

std::int32_t Tables::BlockIndex(const std::string& name) {
  auto it = block_index_.emplace(Key(name), std::int32_t(block_index_.size()));
  return it.first->second;
}

// A layer is off when its colour is negative, frozen by its flag 1.
void Tables::AddLayer(const std::string& name, int colour, int flags, const std::string& linetype,
                      int weight) {
  Layer& layer = LayerNamed(name);
  layer.colour = LayerColour(colour);
  layer.hidden = colour < 0 || (flags & 1) != 0;
  layer.frozen = (flags & 1) != 0;
  layer.linetype = LinetypeIndex(linetype);
  layer.weight = weight;
}

// The dashes are scaled by $LTSCALE, which the header gives first; they go into the list with
// the pens that use them.
void Tables::AddLinetypeDash(double length) {
  if (dashes_.size() < 64) dashes_.push_back(length * ltscale_);
}

void Tables::AddLinetype(const std::string& name) {
  const int index = LinetypeIndex(name);
  if (index > 0) linetype_dashes_[index].swap(dashes_);
  dashes_.clear();
}

// Strings of R2004 and older are in the drawing's code page; later ones are UTF-8. Lineweights
// are drawn when the drawing displays them, as CAD does.
void Tables::SetString(const std::string& key, const std::string& value) {
  if (key == "$ACADVER") utf8_ = value.compare("AC1021") >= 0, versioned_ = true;
  if (key == "$DWGCODEPAGE") code_page_ = CodePage(value), code_page_named_ = true;
  if (key == "$LWDISPLAY") weights_ = std::atoi(value.c_str()) != 0;
}

void Tables::SetInt(const std::string& key, int value) {
  if (key == "$LWDISPLAY") weights_ = value != 0;
}

void Tables::SetDouble(const std::string& key, double value) {
  if (!(value > 0) || !InRange(value)) return;
  if (key == "$LTSCALE") ltscale_ = value;
  if (key == "$DIMASZ") arrow_size_ = value;  // a leader's arrowhead, scaled by $DIMSCALE
  if (key == "$DIMSCALE") dim_scale_ = value;
}

int Tables::Pen(const PenKey& key) const {
  const auto it = pens_.find(key);
  return it != pens_.end() ? it->second : 0;
}

const std::vector<double>& Tables::Dashes(int linetype) const {
  static const std::vector<double> none;
  const auto it = linetype_dashes_.find(linetype);
  return it != linetype_dashes_.end() ? it->second : none;
}

}  // namespace dxfview
