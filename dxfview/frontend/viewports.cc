#include "frontend/viewports.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "frontend/extent.h"

namespace dxfview {
namespace {

constexpr double kPi = 3.14159265358979323846;
// Each viewport is a walk of the list: a layout of thousands of them over a large model space
// would take hours. The records walked for viewports, at most, and the viewports.
constexpr double kMaxWalked = 5e7;
constexpr long kMaxPorts = 256;
// A viewport's scale, paper units per model unit, within which its picture can be placed.
constexpr double kMinScale = 1e-12, kMaxScale = 1e12;

// Takes the Drawer's primitives for one pass of a layout's picture. On the paper's pass, the
// blocks' definitions go through as they are and model space is left out, until the layout's
// own blocks are drawn. On a viewport's, model space goes through placed on the paper (at), and
// the definitions, written on the paper's pass, are left out. What an insert draws again (a
// backend without definitions) is placed by its Push, composed with at. A linetype's dashes keep
// their length on the paper, whatever the viewport's scale, as a CAD program prints them
// ($PSLTSCALE 1, its default) and ezdxf draws them.
class PassBackend : public Backend {
 public:
  PassBackend(Backend& out, const Placement* at) : out_(out), at_(at) {
    if (at_ != nullptr) {
      k_ = at_->sx;
      c_ = std::cos(at_->deg * kPi / 180), s_ = std::sin(at_->deg * kPi / 180);
    }
  }
  bool paper_drawn = false;  // the paper's pass: its blocks are being drawn

  void Line(double x0, double y0, double x1, double y1, const Paint& p) override {
    if (!Shown()) return;
    if (Moved()) Map(&x0, &y0), Map(&x1, &y1);
    out_.Line(x0, y0, x1, y1, p);
  }
  void Circle(double cx, double cy, double r, const Paint& p, bool filled) override {
    if (!Shown()) return;
    if (Moved()) Map(&cx, &cy), r *= k_;
    out_.Circle(cx, cy, r, p, filled);
  }
  void Ellipse(double cx, double cy, double rx, double ry, double deg, const Paint& p) override {
    if (!Shown()) return;
    if (Moved()) Map(&cx, &cy), rx *= k_, ry *= k_, deg += at_->deg;
    out_.Ellipse(cx, cy, rx, ry, deg, p);
  }
  void Path(const std::vector<Segment>& d, const Paint& p, double width) override {
    if (!Shown()) return;
    if (!Moved()) return out_.Path(d, p, width);
    out_.Path(Mapped(d), p, width * k_);
  }
  void Fill(const std::vector<Segment>& d, const Paint& p) override {
    if (!Shown()) return;
    if (!Moved()) return out_.Fill(d, p);
    out_.Fill(Mapped(d), p);
  }
  void Polygon(const double* xy, int n, const Paint& p) override {
    if (!Shown()) return;
    if (!Moved()) return out_.Polygon(xy, n, p);
    std::vector<double> m(xy, xy + 2 * n);
    for (int i = 0; i < n; ++i) Map(&m[2 * i], &m[2 * i + 1]);
    out_.Polygon(m.data(), n, p);
  }
  void Band(const double* xy, const Paint& p) override {
    if (!Shown()) return;
    double m[8];
    for (int i = 0; i < 8; ++i) m[i] = xy[i];
    if (Moved())
      for (int i = 0; i < 4; ++i) Map(&m[2 * i], &m[2 * i + 1]);
    out_.Band(m, p);
  }
  void Text(const TextRun& t, const Paint& p) override {
    if (!Shown()) return;
    TextRun r = t;
    if (Moved()) Map(&r.x, &r.y), r.deg += at_->deg, r.sx *= k_, r.sy *= k_;
    out_.Text(r, p);
  }
  std::size_t PathPiece() const override { return out_.PathPiece(); }
  bool KeepsBlocks() const override { return out_.KeepsBlocks(); }
  void BeginBlock(int id) override {
    ++defining_;
    if (at_ == nullptr) out_.BeginBlock(id);
  }
  void EndBlock() override {
    if (defining_ > 0) --defining_;
    if (at_ == nullptr) out_.EndBlock();
  }
  void Use(int id, const Placement& a, const Paint& colour, const Paint* inherited) override {
    if (Shown()) out_.Use(id, Compose(a), colour, inherited);
  }
  void UseGrid(int id, const Placement& a, long columns, long rows, double dx, double dy,
               const Paint& colour, const Paint* inherited) override {
    if (!Shown()) return;
    const double k = Moved() ? k_ : 1;
    out_.UseGrid(id, Compose(a), columns, rows, dx * k, dy * k, colour, inherited);
  }
  void Push(const Placement& a, const Paint& colour, const Paint* inherited) override {
    if (Shown()) out_.Push(Compose(a), colour, inherited), ++pushed_;
    ++depth_;
  }
  void Pop() override {
    if (depth_ > 0) --depth_;
    if (pushed_ > depth_) out_.Pop(), --pushed_;
  }

 private:
  // Whether a primitive goes out: a definition's on the paper's pass; model space's on a
  // viewport's; a replayed insert's where the insert's does.
  bool Shown() const {
    if (defining_ > 0) return at_ == nullptr;
    if (pushed_ < depth_) return false;
    return at_ != nullptr || paper_drawn;
  }
  // Placed here: outside any definition and any insert drawn again, on a viewport's pass.
  bool Moved() const { return at_ != nullptr && defining_ == 0 && depth_ == 0; }
  void Map(double* x, double* y) const {
    const double dx = (*x - at_->bx) * k_, dy = (*y - at_->by) * k_;
    *x = at_->x + c_ * dx - s_ * dy, *y = at_->y + s_ * dx + c_ * dy;
  }
  Placement Compose(const Placement& a) const {
    if (!Moved()) return a;
    Placement b = a;
    Map(&b.x, &b.y);
    b.deg += at_->deg;
    b.ox *= k_, b.oy *= k_, b.sx *= k_, b.sy *= k_;
    return b;
  }
  std::vector<Segment> Mapped(const std::vector<Segment>& d) const {
    std::vector<Segment> m = d;
    for (Segment& g : m) {
      Map(&g.x, &g.y);
      if (g.kind == Segment::kArc) Map(&g.cx, &g.cy), g.rx *= k_, g.ry *= k_, g.deg += at_->deg;
      if (g.kind == Segment::kCubic) Map(&g.x1, &g.y1), Map(&g.x2, &g.y2);
    }
    return m;
  }
  Backend& out_;
  const Placement* at_;
  double k_ = 1, c_ = 1, s_ = 0;
  int defining_ = 0;
  long depth_ = 0, pushed_ = 0;
};

// A record of model space's entities, which the paper's walks pass over (pens are all drawings').
bool ModelSpace(const ENTITA& e) {
  return !(Flags(e) & kInBlock) && e.Ch1 != kBlock && e.Ch1 != kLinetype && e.Ch1 != kLinetypeDash;
}

const char* TextOf(DISPLIST& list, ENTITA* r) {
  return r->Ch1 == kText || r->Ch1 == kMText ? list.GetEntText(r) : nullptr;
}

// An insert of block b where it stands, in the colour of layer 0.
void DrawBlock(Drawer& draw, std::int32_t b) {
  const ENTITA head{kInsert, 0, 7, 0, 0, 0, 1, 1, 0, b, 0, 0};
  const ENTITA grid{kInsertEnd, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0};
  draw.Record(head, nullptr);
  draw.Record(grid, nullptr);
}

std::vector<Segment> ClipPath(const std::vector<std::pair<double, double>>& points) {
  std::vector<Segment> d;
  for (const auto& [x, y] : points) {
    Segment g{d.empty() ? Segment::kMove : Segment::kLine};
    g.x = x, g.y = y;
    d.push_back(g);
  }
  d.push_back(Segment{Segment::kClose});
  return d;
}

}  // namespace

std::string LayoutNames(const ReadResult& read) {
  std::string s;
  for (const LayoutEntry& l : read.layouts.List()) s += (s.empty() ? "" : ", ") + l.name;
  return s;
}

void PrintLayouts(const ReadResult& read, const LayoutPlan* drawn) {
  if (const std::string names = LayoutNames(read); !names.empty())
    std::printf("layouts         %s\n", names.c_str());
  if (drawn != nullptr)
    std::printf("drawn layout    %s, %zu viewports, paper %s\n", drawn->name.c_str(),
                drawn->ports.size(), ExtentText(drawn->bounds).c_str());
}

bool SayLayoutLeftOut(const LayoutPlan& plan, const char* name) {
  if (plan.ports_left_out > 0) {
    std::printf("not drawn       %ld viewports (unusable, or past the 256 a picture draws)\n",
                plan.ports_left_out);
    std::fprintf(stderr,
                 "dxfview: %s: %ld viewports not drawn: of no size or scale, or past the walks "
                 "of the list a picture affords\n",
                 name, plan.ports_left_out);
  }
  if (plan.paper_left_out > 0) {
    std::printf("not drawn       %ld paper-space entities past the 32 MB kept of them\n",
                plan.paper_left_out);
    std::fprintf(stderr, "dxfview: %s: %ld paper-space entities not drawn: past 32 MB of them\n",
                 name, plan.paper_left_out);
  }
  return plan.ports_left_out == 0 && plan.paper_left_out == 0;
}

bool PlanLayout(DISPLIST& list, const ReadResult& read, const std::string& name, LayoutPlan* plan,
                std::string* why) {
  const Layouts& layouts = read.layouts;
  const LayoutEntry* layout = layouts.Find(name);
  if (layout == nullptr) {
    const std::string names = LayoutNames(read);
    *why = (name.empty() ? std::string("the drawing has no paper-space layout")
                         : "no layout named \"" + name + "\"") +
           (names.empty() ? std::string(name.empty() ? "" : "; the drawing has none")
                          : "; the drawing has " + names);
    return false;
  }
  plan->name = layout->name;
  if (layout->active) plan->paper_left_out = layouts.not_kept();
  // ENTITIES' paper space, appended as a block: its records link to their entity's, numbered
  // from where they now stand.
  if (layout->active && layouts.entities_block() >= 0) {
    long first = 0;
    Walk(list, nullptr, [&](ENTITA*, long) { ++first; });
    char none[] = "";
    list.ClearErr();
    list.Add(kBlock, 0, 0, char(kInBlock), 0, 0, 0, 0, 0, layouts.entities_block(), none);
    if (list.GetErr() == DL_OK) {
      ++first;
      for (std::size_t i = 0; i < layouts.records().size(); ++i) {
        ENTITA e = layouts.records()[i];
        if (Continues(e.Ch1)) e.IVal += std::int32_t(first);
        std::string text = layouts.texts()[i];
        const bool texted = e.Ch1 == kText || e.Ch1 == kMText;
        list.ClearErr();
        list.Add(e.Ch1, e.Ch2, e.Ch3, e.Ch4, e.Val1, e.Val2, e.Val3, e.Val4, e.Val5, e.IVal,
                 texted ? &text[0] : nullptr);
        // A list that fails keeps its error, which makes the picture incomplete and unwritten.
        if (list.GetErr() != DL_OK && list.GetErr() != DL_ERR_TEXTCUT) break;
        if (IsEntity(e.Ch1)) ++plan->paper_entities;
      }
      plan->blocks.push_back(layouts.entities_block());
    }
  }
  if (const std::int32_t b = layouts.BlockOf(*layout); b >= 0) plan->blocks.push_back(b);
  // The paper's bounds: the layout's blocks' records taken as if they stood on their own, as
  // model space's are (their texts by their boxes, their inserts through their blocks').
  RecordsExtent extent(true);
  bool paper = false;
  const long records = Walk(list, nullptr, [&](ENTITA* r, long) {
    if (ModelSpace(*r)) return;
    if (r->Ch1 == kBlock) {
      paper = std::count(plan->blocks.begin(), plan->blocks.end(), r->IVal) > 0;
      if (paper) return;
    }
    ENTITA e = *r;
    if (paper && e.Ch1 != kLinetype && e.Ch1 != kLinetypeDash) e.Ch4 = char(Flags(e) & ~kInBlock);
    extent.Add(e, paper ? TextOf(list, r) : nullptr);
  });
  extent.Finish(&plan->bounds);
  // The first viewport (id 1) is the paper as the layout's tab shows it; one that is off
  // (status 0, or flags 131072) shows nothing.
  plan->ports_left_out = layouts.viewports_not_kept();
  const long most = std::min<long>(kMaxPorts, long(std::fmax(1, kMaxWalked / double(records + 1))));
  for (const Viewport& v : layouts.ViewportsOf(*layout)) {
    if (v.id == 1 || v.status == 0 || (v.flags & 131072)) continue;
    const double k = v.vh > 0 ? v.h / v.vh : 0;
    // A view from another direction than above would be another projection of model space.
    const bool usable = v.top && InRange(v.tx) && InRange(v.ty) && v.w > 0 && v.h > 0 &&
                        k >= kMinScale && k <= kMaxScale && InRange(v.cx) && InRange(v.cy) &&
                        InRange(v.vx) && InRange(v.vy) && InRange(v.w) && InRange(v.h) &&
                        InRange(v.twist) && std::isfinite(v.h / v.vh);
    if (!usable || long(plan->ports.size()) >= most) {
      ++plan->ports_left_out;
      continue;
    }
    LayoutPlan::Port p;
    p.scale = k;
    // The view centre is in the view's own coordinates, which the twist turns about the
    // target: taken back into model space's, it is what the paper's centre shows.
    const double deg = std::fmod(v.twist, 360);
    const double c = std::cos(deg * kPi / 180), s = std::sin(deg * kPi / 180);
    const double bx = v.tx + c * v.vx + s * v.vy, by = v.ty - s * v.vx + c * v.vy;
    p.at = Placement{v.cx, v.cy, deg, 0, 0, k, k, bx, by};
    std::vector<std::pair<double, double>> outline = v.boundary;
    if (outline.empty())
      outline = {{v.cx - v.w / 2, v.cy - v.h / 2},
                 {v.cx + v.w / 2, v.cy - v.h / 2},
                 {v.cx + v.w / 2, v.cy + v.h / 2},
                 {v.cx - v.w / 2, v.cy + v.h / 2}};
    p.clip = ClipPath(outline);
    // The part of model space behind the outline: its points taken back through the view.
    for (const auto& [x, y] : outline) {
      const double dx = (x - v.cx) / k, dy = (y - v.cy) / k;
      p.model.Add(p.at.bx + c * dx + s * dy, p.at.by - s * dx + c * dy);
      plan->bounds.Add(x, y);
    }
    p.frozen.insert(v.frozen_layers.begin(), v.frozen_layers.end());
    plan->ports.push_back(std::move(p));
  }
  return true;
}

Counts DrawLayout(DISPLIST& list, Backend& out, const std::vector<Layer>& layers, const View& view,
                  const LayoutPlan& plan, const Progress& progress, Drawer::LeftOut* left_out) {
  Counts c;
  auto add = [&](const Drawer& d) {
    const Drawer::LeftOut& l = d.left_out();
    left_out->deep += l.deep, left_out->budget += l.budget, left_out->unkept += l.unkept;
    left_out->uses += l.uses, left_out->patterns += l.patterns;
  };
  // The paper: the definitions, then the layout's own blocks where they stand.
  {
    PassBackend paper(out, nullptr);
    Drawer draw(paper, layers, view);
    c.records = Walk(list, progress, [&](ENTITA* r, long) {
      if (!ModelSpace(*r)) draw.Record(*r, TextOf(list, r));
    });
    paper.paper_drawn = true;
    for (std::int32_t b : plan.blocks) DrawBlock(draw, b);
    draw.Finish();
    add(draw);
    c.entities += plan.paper_entities;
  }
  // Each viewport: model space, but for its frozen layers, through its outline.
  for (const LayoutPlan::Port& port : plan.ports) {
    View inside = ViewOf(port.model, &port.model);
    inside.point_r = view.point_r / port.scale;
    inside.pixel = view.pixel / port.scale;
    out.BeginClip(port.clip);
    PassBackend model(out, &port.at);
    Drawer draw(model, layers, inside);
    // An insert's layer is in its continuation: the head waits for it.
    ENTITA head{};
    bool waiting = false, frozen = false;
    long fed = 0;
    Walk(list, progress, [&](ENTITA* r, long) {
      const ENTITA& e = *r;
      const bool top = !(Flags(e) & kInBlock);
      if (waiting) {
        waiting = false;
        if (e.Ch1 == kInsertEnd) {
          frozen = port.frozen.count(std::int32_t(e.Val5)) > 0;
          if (!frozen) draw.Record(head, nullptr), draw.Record(e, nullptr), ++fed;
          return;
        }
        draw.Record(head, nullptr), ++fed;  // an insert without its grid
      }
      if (Continues(e.Ch1)) {
        if (!frozen) draw.Record(e, TextOf(list, r));
        return;
      }
      frozen = false;
      if (top && (e.Ch1 == kInsert || e.Ch1 == kDimension)) {
        head = e, waiting = true;
        return;
      }
      if (top && IsEntity(e.Ch1) && port.frozen.count(e.IVal)) {
        frozen = true;
        return;
      }
      if (top && IsEntity(e.Ch1)) ++fed;
      draw.Record(e, TextOf(list, r));
    });
    if (waiting) draw.Record(head, nullptr);
    draw.Finish();
    out.EndClip();
    add(draw);
    c.entities += fed - draw.skipped();
  }
  return c;
}

}  // namespace dxfview
