// The geometry of dxfview's pictures: the records of a walk, in list order, become the
// primitives of a Backend. SVG and PNG share every line of it.
#ifndef DXFVIEW_DRAW_H_
#define DXFVIEW_DRAW_H_

#include <displist/displist.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "frontend/hatch_pattern.h"
#include "output/backend.h"
#include "reading/reader.h"
#include "records.h"

namespace dxfview {

// What a picture shows: the drawing's extent, or a window of it. Entities of model space whose
// box lies outside a window are skipped.
struct View {
  Box box;              // the part of the drawing shown (without the margin)
  bool window = false;  // box is a window: skip what lies outside it
  double w = 1, h = 1;  // box's width and height, as computed (not as box's corners subtract)
  double margin = 0;    // drawing units around box
  double point_r = 1;   // the radius of a point, in drawing units
  double pixel = 0;     // a raster picture's pixel in drawing units; 0 for SVG
};
View ViewOf(const Box& extent, const Box* window);

class Drawer {
 public:
  Drawer(Backend& out, const std::vector<Layer>& layers, const View& view);
  ~Drawer();
  // e's text, for texts and multi-line texts only; null otherwise.
  void Record(const ENTITA& e, const char* text);
  void Finish();
  long skipped() const { return skipped_; }  // entities outside the window
  // The copies of blocks a backend without block definitions did not draw, by why: nested past
  // the depth drawn, past the replay budget, of a block whose records were not kept; and the
  // uses a backend that keeps blocks was not given: of a block that could make a cycle of uses,
  // nested too deep, or past the budget of elements.
  struct LeftOut {
    long long deep = 0, budget = 0, unkept = 0;
    long uses = 0;
    long patterns = 0;  // hatches drawn as their boundary alone (hatch_pattern.h)
  };
  const LeftOut& left_out() const { return *left_out_; }
  // Called with the box of each entity of model space the window test is given, whether or not
  // it meets the window: what an index of where the entities lie must know.
  void ObserveBoxes(std::function<void(const Box&)> f) { observe_ = std::move(f); }

 private:
  struct Block;
  using Blocks = std::map<std::int32_t, Block>;
  struct Pen {
    std::vector<double> dashes;
    double weight = 0;  // mm
  };
  using Dashes = std::map<int, Pen>;  // by pen index
  Drawer(Backend& out, const std::vector<Layer>& layers, const View& view, Blocks* blocks,
         Dashes* dashes, long long* budget, LeftOut* left_out, int depth);

  Paint PaintOf(const ENTITA& e, std::int32_t layer = -1) const;
  bool Outside(const ENTITA& e, const Box& b);
  bool Misses(const ENTITA& e, const Box& b) const;  // Outside's test, without its count
  void Insert(const ENTITA& h, const ENTITA& grid);
  const Box& BoxOf(std::int32_t id, int depth);
  void Replay(const Block& b, const Placement& at, const Paint& colour, const Paint* inherited);
  using Graph = std::map<std::int32_t, std::vector<std::int32_t>>;
  int Longest(const Graph& g, std::int32_t from, std::int32_t to, bool* reaches, bool* affordable);
  void KeptUse(const ENTITA& h, const Block* block, const Placement& at, long columns, long rows,
               double dx, double dy, const Paint& colour, const Paint* inherited);
  void Arc(const ENTITA& e);
  void Ellipse(const ENTITA& h, double t0, double t1);
  void Face(const ENTITA& h, const ENTITA& end);
  Segment To(double x0, double y0, double x, double y, double bulge, Box* box) const;
  void Step(double x, double y, double bulge);
  void Band(double x, double y);
  void Arrowhead(double x, double y);
  void Dash(double length);
  void Vertex(const ENTITA& v);
  void Edge(const ENTITA& g);
  void FlushPoly();
  void PolyPiece();
  void HatchPath(const ENTITA& h);
  void FlushHatch();
  void Text(const ENTITA& e, const char* raw, const ENTITA* end = nullptr);
  void CloseBlock();

  // Takes the primitives of a block's definition that a backend does not keep.
  struct Nothing : Backend {
    void Line(double, double, double, double, const Paint&) override {}
    void Circle(double, double, double, const Paint&, bool) override {}
    void Ellipse(double, double, double, double, double, const Paint&) override {}
    void Path(const std::vector<Segment>&, const Paint&, double) override {}
    void Fill(const std::vector<Segment>&, const Paint&) override {}
    void Polygon(const double*, int, const Paint&) override {}
    void Band(const double*, const Paint&) override {}
    void Text(const TextRun&, const Paint&) override {}
    bool KeepsBlocks() const override { return true; }
  };

  Backend& out_;
  Backend* draw_;  // out_, or nothing_ while a block's definition passes
  Nothing nothing_;
  const std::vector<Layer>& layers_;
  View view_;
  std::unique_ptr<Blocks> own_blocks_;
  Blocks* blocks_;
  std::unique_ptr<Dashes> own_dashes_;
  Dashes* dashes_;
  int linetype_ = 0;          // the pen whose dashes are being passed
  Block* filling_ = nullptr;  // the block whose records are being passed
  // The block records that inserts may still draw again: a crafted drawing of blocks nested in
  // blocks, each inserting the next a thousand times, asks for more than any picture shows.
  // It grows with the records walked, so a real drawing never reaches it.
  long long own_budget_ = 2000000;
  long long* budget_;
  // The uses a backend that keeps blocks is given, as elements (a grid's row and column): as
  // the replays, it grows with the records walked.
  long long uses_budget_ = 100000;
  Graph uses_, used_by_;                // of blocks in each block, written, and the reverse
  long long search_budget_ = 10000000;  // steps of Longest, for the picture
  std::int32_t filling_id_ = -1;
  LeftOut own_left_out_;
  LeftOut* left_out_;
  int depth_;
  ENTITA head_{}, poly_{};
  std::vector<Segment> path_;
  Box poly_box_;
  // A long polyline goes to a backend that takes it in pieces as its vertices pass: whether a
  // piece was given, and whether one met the window.
  bool poly_pieces_ = false, poly_shown_ = false;
  std::string text_;
  bool in_block_ = false, in_poly_ = false, poly_selected_ = false, hidden_ = false;
  bool mesh_ = false;
  std::size_t kept_bytes_ = 0;  // of the blocks' records
  long edges_ = 0, skipped_ = 0, spline_n_ = 0;
  Segment cubic_{Segment::kCubic};
  ENTITA hatch_{};
  std::vector<Segment> hatch_path_;
  Box hatch_box_;
  bool in_hatch_ = false, hatch_selected_ = false;
  HatchPattern pattern_;
  long long own_pattern_budget_ = kPatternPiecesPerDrawing;  // shared with the replays
  long long* pattern_budget_ = &own_pattern_budget_;
  double hx_ = 0, hy_ = 0;
  double lx_ = 0, ly_ = 0, lb_ = 0, fx_ = 0, fy_ = 0;
  double lw0_ = 0, lw1_ = 0;  // the last vertex's start and end widths
  double arrow_[6] = {};      // a leader's arrowhead, once its direction is known
  bool arrow_ready_ = false;
  std::function<void(const Box&)> observe_;
};

}  // namespace dxfview

#endif  // DXFVIEW_DRAW_H_
