// Which groups each edge of a HATCH was given. dxflib sets five fields of an edge and leaves the
// others as they were on the stack, and a polyline loop's group 72 changes the type of an edge
// it has already marked defined: the reader draws an edge only from fields the file gave. The
// edges are split here as dxflib splits them, so that the n-th edge it hands over is the n-th.
#ifndef DXFVIEW_HATCH_GROUPS_H_
#define DXFVIEW_HATCH_GROUPS_H_

#include <cstdlib>
#include <string>
#include <vector>

namespace dxfview {

class HatchGroups {
 public:
  // The fields of an arc (type 2), an ellipse (3) and a spline (4) edge, as bits of Given().
  enum : unsigned {
    kCx = 1,
    kCy = 2,
    kMx = 4,
    kMy = 8,
    kRadius = 16,
    kStart = 32,
    kEnd = 64,
    kDegree = 128
  };
  static bool Wants(unsigned code) {
    switch (code) {
      case 0:
      case 10:
      case 11:
      case 20:
      case 21:
      case 40:
      case 42:
      case 50:
      case 51:
      case 72:
      case 73:
      case 78:
      case 92:
      case 93:
      case 94:
      case 98:
        return true;
      default:
        return false;
    }
  }
  // The groups the n-th edge of the last HATCH had; all for an edge dxflib did not split so.
  unsigned Given(std::size_t n) const { return n < last_.size() ? last_[n] : ~0u; }

  void Take(unsigned code, const std::string& value) {
    if (code == 0) {
      if (in_hatch_) Push();
      last_.swap(edges_);
      edges_.clear();
      in_hatch_ = value == "HATCH";
      loops_ = false, polyline_ = false, defined_ = false, type_ = 0, given_ = 0;
      return;
    }
    if (!in_hatch_) return;
    if (code == 92 || code == 93) {
      if (code == 92) polyline_ = (std::atoi(value.c_str()) & 2) != 0;
      if (code == 93 || polyline_) Push(), loops_ = true;
      return;
    }
    if (code == 72 || code == 78 || code == 98) {
      if (code != 72 || !polyline_) Push();
      type_ = std::atoi(value.c_str());
      return;
    }
    if (polyline_) {  // its vertices; dxflib keeps them apart from the fields below
      if (code == 10 || code == 20 || code == 42) defined_ = true;
      return;
    }
    unsigned bit = 0;
    switch (code) {
      case 10:
        bit = kCx;
        break;
      case 20:
        bit = kCy;
        break;
      case 11:
        bit = kMx;
        break;
      case 21:
        bit = kMy;
        break;
      case 40:
        bit = kRadius;
        break;
      case 50:
        bit = kStart;
        break;
      case 51:
        bit = kEnd;
        break;
      case 94:
        bit = kDegree;
        break;
      default:
        break;
    }
    if (type_ >= 2 && type_ <= 4) given_ |= bit;
    if ((type_ == 1 && code == 21) || ((type_ == 2 || type_ == 3) && code == 73) ||
        (type_ == 4 && (code == 20 || code == 21)))
      defined_ = true;
  }

 private:
  // dxflib keeps an edge once defined, in the last loop begun.
  void Push() {
    if (defined_ && loops_) edges_.push_back(given_);
    if (defined_) defined_ = false, given_ = 0;
  }
  std::vector<unsigned> edges_, last_;
  bool in_hatch_ = false, loops_ = false, polyline_ = false, defined_ = false;
  int type_ = 0;
  unsigned given_ = 0;
};

}  // namespace dxfview

#endif  // DXFVIEW_HATCH_GROUPS_H_
