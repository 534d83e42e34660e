// The entities whose geometry lies in the order of their groups, read from those groups
// (reading/dxf/raw.h) into what dxfview draws of them: pieces of lines and arcs (each a start,
// an end and a bulge), or a polygon. Every count and size is the file's, so each is bounded
// here: a crafted entity gives at most kMaxFigureEdges pieces.
#ifndef DXFVIEW_READING_FIGURES_H_
#define DXFVIEW_READING_FIGURES_H_

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "reading/dxf/raw.h"

namespace dxfview {

constexpr std::size_t kMaxFigureEdges = std::size_t(1) << 20;

struct FigureEdge {
  double x0, y0, x1, y1, bulge;
};

// An MLINE: each element's line through the vertices, at its offset along each vertex's miter
// (reading/mline.cc).
void MLineEdges(const dxf::RawGroups& g, std::vector<FigureEdge>* out);
// A MESH: the edges of its faces, each once (reading/mesh_entity.cc).
void MeshEntityEdges(const dxf::RawGroups& g, std::vector<FigureEdge>* out);
// A WIPEOUT: its clip boundary in the world (reading/wipeout.cc).
void WipeoutBoundary(const dxf::RawGroups& g, std::vector<std::pair<double, double>>* out);
// An ACAD_PROXY_ENTITY's graphics stream: its lines, polylines, polygons, circles and arcs
// (reading/proxy_graphics.cc).
void ProxyEdges(const std::string& stream, std::vector<FigureEdge>* out);

}  // namespace dxfview

#endif  // DXFVIEW_READING_FIGURES_H_
