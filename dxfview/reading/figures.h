// The entities whose geometry lies in the order of their groups, read from those groups
// (reading/dxf/raw.h) into what dxfview draws of them: pieces of lines and arcs (each a start,
// an end and a bulge), or a polygon. Every count and size is the file's, so each is bounded
// here: a crafted entity gives at most kMaxFigureEdges pieces.
#ifndef DXFVIEW_READING_FIGURES_H_
#define DXFVIEW_READING_FIGURES_H_

#include <displist/displist.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "reading/dxf/raw.h"

namespace dxfview {

constexpr std::size_t kMaxFigureEdges = std::size_t(1) << 20;

struct FigureEdge {
  double x0, y0, x1, y1, bulge;
  int colour = -1;  // ACI 0-256 of its own, or -1: the entity's
};

// An MLINE: each element's line through the vertices, at its offset along each vertex's miter,
// element after element (reading/mline.cc). Gives its elements' number.
long MLineEdges(const dxf::RawGroups& g, std::vector<FigureEdge>* out);

// The colours of an MLINE's elements are its style's, which a drawing holds in its OBJECTS
// section, after the entities: the MLINEs' edges are given them once the drawing is read.
class MLineColours {
 public:
  void Style(const dxf::RawGroups& g);  // an MLINESTYLE
  // The MLINE whose head is record head, of style (its handle, else its name), its edges
  // element after element.
  void Use(std::int32_t head, const dxf::RawGroups& g, long elements, long edges);
  // Colours the edges of the MLINEs whose style is known: a walk of the list, only when one has
  // elements of a colour.
  void Apply(DISPLIST& list) const;

 private:
  struct Use_ {
    std::int32_t head;
    std::string handle, name;
    long elements, edges;
  };
  std::map<std::string, std::vector<int>> styles_;  // by handle and by name: its elements'
  std::vector<Use_> uses_;
};
// A MESH: the edges of its faces, each once (reading/mesh_entity.cc).
void MeshEntityEdges(const dxf::RawGroups& g, std::vector<FigureEdge>* out);
// A WIPEOUT: its clip boundary in the world (reading/wipeout.cc).
void WipeoutBoundary(const dxf::RawGroups& g, std::vector<std::pair<double, double>>* out);
// An ACAD_PROXY_ENTITY's graphics stream: its lines, polylines, polygons, circles and arcs
// (reading/proxy_graphics.cc).
void ProxyEdges(const std::string& stream, std::vector<FigureEdge>* out);

}  // namespace dxfview

#endif  // DXFVIEW_READING_FIGURES_H_
