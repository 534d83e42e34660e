// The drawing's tables and settings as the reader meets them: layers, linetypes and their
// dashes, block names, the pens entities are drawn with, and the header variables that change
// how entities are read (code page, lineweight display, linetype and arrow scales). Names are
// matched whatever their case, as DXF has them.
#ifndef DXFVIEW_READING_TABLES_H_
#define DXFVIEW_READING_TABLES_H_

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "reading/reader.h"

namespace dxfview {

class Tables {
 public:
  // layers: the reader's result, which the layers go into as they are named; layer "0" first.
  explicit Tables(std::vector<Layer>& layers);

  static std::string Key(const std::string& name);
  // A layer's index, a new one for a name not seen before.
  std::int32_t LayerIndex(const std::string& name);
  Layer& LayerNamed(const std::string& name) { return layers_[std::size_t(LayerIndex(name))]; }
  Layer& LayerAt(std::int32_t index) { return layers_[std::size_t(index)]; }
  // A linetype's index: 0 for none, CONTINUOUS, BYBLOCK and BYLAYER (resolved by the caller);
  // 1 to 255 for the others, in order of first sight.
  int LinetypeIndex(const std::string& name);
  std::int32_t BlockIndex(const std::string& name);

  // A LAYER table entry; colour as the entry gives it (negative: off).
  void AddLayer(const std::string& name, int colour, int flags, const std::string& linetype,
                int weight);
  // A linetype's dashes come before the linetype itself.
  void AddLinetypeDash(double length);
  void AddLinetype(const std::string& name);

  void SetString(const std::string& key, const std::string& value);
  void SetInt(const std::string& key, int value);
  void SetDouble(const std::string& key, double value);

  // A pen is a linetype at a scale with a lineweight in millimetres; pens are numbered 1 to
  // 255 in order of first use. Pen gives a known pen's number or 0; NextPen the number a new
  // one would get, or 0 when there is no room; KeepPen takes it once its records are stored.
  using PenKey = std::tuple<int, double, double>;  // linetype, scale, mm
  int Pen(const PenKey& key) const;
  int NextPen() const { return pens_.size() >= 255 ? 0 : int(pens_.size()) + 1; }
  void KeepPen(const PenKey& key, int pen) { pens_.emplace(key, pen); }
  const std::vector<double>& Dashes(int linetype) const;

  double arrow_size() const { return arrow_size_; }  // $DIMASZ
  double dim_scale() const { return dim_scale_; }    // $DIMSCALE
  bool weights() const { return weights_; }          // $LWDISPLAY
  // The code page strings are decoded from, or null where they are UTF-8 (R2007 and later).
  // A drawing before R2007 ($ACADVER) that names none is ANSI_1252, as CAD programs write
  // them; one that gives no version either is taken as its bytes are (UTF-8 stays UTF-8).
  const unsigned short* code_page() const {
    if (utf8_) return nullptr;
    return code_page_named_ ? code_page_ : versioned_ ? ansi_1252_ : nullptr;
  }
  // A DIMSTYLE table entry: its DIMSCALE and DIMASZ, when it gives them.
  void AddDimStyle(const std::string& name, bool has_scale, double scale, bool has_arrow,
                   double arrow);
  // The arrow size and dimension scale of a dimension style, the header's where the style
  // does not give them (or is not in the table).
  double arrow_size(const std::string& style) const;
  double dim_scale(const std::string& style) const;

 private:
  std::vector<Layer>& layers_;
  std::map<std::string, std::int32_t> layer_, block_index_;  // by Key
  std::map<std::string, int> linetype_;                      // by Key
  // The layer names last looked up, as written: a drawing's entities take turns on a few.
  struct RecentLayer {
    std::string name;
    std::int32_t index = -1;
  };
  RecentLayer recent_layers_[8];
  unsigned next_recent_ = 0;
  double ltscale_ = 1;
  double arrow_size_ = 0.18, dim_scale_ = 1;            // their defaults
  std::vector<double> dashes_;                          // of the linetype being read
  std::map<int, std::vector<double>> linetype_dashes_;  // by index
  std::map<PenKey, int> pens_;
  bool weights_ = false;
  const unsigned short* code_page_ = nullptr;
  const unsigned short* ansi_1252_ = nullptr;
  bool code_page_named_ = false, versioned_ = false;
  bool utf8_ = false;
  struct DimStyle {
    double scale = 0, arrow = 0;  // 0: the header's
  };
  std::map<std::string, DimStyle> dim_styles_;  // by Key
};

}  // namespace dxfview

#endif  // DXFVIEW_READING_TABLES_H_
