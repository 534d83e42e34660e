#!/usr/bin/python3
"""Compares what dxfview makes of drawings with what ezdxf, an independent DXF reader, makes of
them: entity counts by kind (model space, paper space, each block), the extent, the texts, the
paper-space layouts and their viewports' clips, and,
for the drawings named with --pictures, the pictures (dxfview's SVG through rsvg-convert and
ezdxf's matplotlib drawing, both rasterised to the window of dxfview's SVG).

    oracle.py --tools BUILD-DIR --out DIR [--expected FILE] [--pictures NAMES] [-j N] PATH...

A PATH is a drawing or a folder searched for drawings; a drawing is named by its path below the
folder given (or its file name). Every difference fails unless the expected file lists it:
"NAME ASPECT item-N reason" (ASPECT: read, counts, extent, texts, picture, layouts; NAME may
end in *).
A listed difference that no longer shows fails as well, so that the list stays true.

What ezdxf sees is taken as what a CAD user sees, with these known differences, each handled
below where it arises:
 - ezdxf 0.18 leaves the MTEXT codes \\U+XXXX and \\~ undecoded: they are decoded on its side.
 - ezdxf 0.18's default colour table differs from the common one in 45 indices: its table is
   replaced by dxfview's before drawing (the pictures compare ink, not colours).
 - ezdxf 0.18 draws entities on layers missing from the layer table white: on a white page they
   vanish, so such layers are added to its table (colour 7) before drawing.
 - ezdxf 0.18's complex-MTEXT renderer crashes on some texts: MTEXT is drawn in its simple mode.
 - ATTDEFs are not counted: dxflib does not hand them over, and an insert shows its ATTRIBs.
 - XLINE, RAY and IMAGE are left out of the extent: lines without end, and a picture's frame.
 - every kind that neither side draws (3DSOLID, REGION, BODY, ...) is counted as skipped; an
   ACAD_PROXY_ENTITY counts as drawn when its graphics give a line, arc, circle or polyline,
   the pieces dxfview reads of them, and is skipped otherwise.
 - a text counts in the extent by its anchor (aligned and fit: both points), as dxfview's
   extent is defined.
 - an insert counts by what its block draws, placed (never its block's box turned), and a
   polyline with width by its band as ezdxf traces it.
"""
import argparse
import concurrent.futures
import fnmatch
import json
import math
import os
import re
import subprocess
import sys
import tempfile

KIND = {"LINE": "line", "ARC": "arc", "CIRCLE": "circle", "ELLIPSE": "ellipse",
        "LWPOLYLINE": "polyline", "POLYLINE": "polyline", "LEADER": "polyline",
        "SPLINE": "spline", "TEXT": "text", "ATTRIB": "text", "MTEXT": "mtext",
        "INSERT": "insert", "POINT": "point", "SOLID": "solid", "TRACE": "solid",
        "3DFACE": "3dface", "HATCH": "hatch", "DIMENSION": "dimension",
        "MULTILEADER": "multileader", "MLEADER": "multileader", "ACAD_TABLE": "table",
        "TOLERANCE": "tolerance",
        "MLINE": "mline", "MESH": "mesh", "WIPEOUT": "wipeout", "ACAD_PROXY_ENTITY": "proxy"}
SKIPPED = {"IMAGE", "XLINE", "RAY"}  # read, not drawn
# Every other kind but these is counted as skipped: an ATTDEF is drawn through its ATTRIBs.
NOT_SKIPPED = {"ATTDEF", "VIEWPORT"}  # a VIEWPORT is drawn through its layout
PROXY_DRAWN = {"LINE", "ARC", "CIRCLE", "POLYLINE", "LWPOLYLINE", "HATCH"}
NO_EXTENT = {"XLINE", "RAY", "IMAGE"}


def block_key(name):
    """Block names as DXF compares them; R12's $MODEL_SPACE is R2000's *Model_Space."""
    n = name.upper()
    return "*" + n[1:] if n in ("$MODEL_SPACE", "$PAPER_SPACE") else n


# ---------------------------------------------------------------------------------------------
# ezdxf's side

class Box:
    def __init__(self):
        self.x0 = self.y0 = math.inf
        self.x1 = self.y1 = -math.inf

    def add(self, x, y):
        if math.isfinite(x) and math.isfinite(y):
            self.x0, self.y0 = min(self.x0, x), min(self.y0, y)
            self.x1, self.y1 = max(self.x1, x), max(self.y1, y)

    def add_box(self, b):
        if not b.empty():
            self.add(b.x0, b.y0), self.add(b.x1, b.y1)

    def empty(self):
        return self.x0 > self.x1

    def corners(self):
        return [(self.x0, self.y0), (self.x1, self.y0), (self.x0, self.y1), (self.x1, self.y1)]

    def list(self):
        return None if self.empty() else [self.x0, self.y0, self.x1, self.y1]


def decode_mtext_line(s):
    # Known difference: ezdxf 0.18 leaves \U+XXXX and \~ as they are.
    s = re.sub(r"\\[Uu]\+([0-9A-Fa-f]{4})", lambda m: chr(int(m.group(1), 16)), s)
    return s.replace("\\~", "\u00a0")


def kind_of(e):
    """A LEADER whose path is a spline is drawn as one."""
    if e.dxftype() == "LEADER" and e.dxf.get("path_type", 0) == 1:
        return "spline"
    return KIND.get(e.dxftype())


# The symbols dxfview draws for the GD&T font's letters in a TOLERANCE.
GDT = {"a": "\u2220", "b": "\u22a5", "c": "\u23e5", "d": "\u25e0", "e": "\u25cb",
       "f": "\u2225", "g": "/\u25cb/", "h": "\u2197", "i": "\u2261", "j": "\u2295",
       "k": "\u25e0", "l": "(L)", "m": "(M)", "n": "\u2300", "p": "(P)", "r": "\u25ce",
       "s": "(S)", "t": "\u2197\u2197", "u": "\u2014"}


def tolerance_fields(content):
    """Known difference: ezdxf 0.18 draws no TOLERANCE. Its fields, as the texts CAD draws in
    its boxes: lines at ^J, fields at %%v, the GD&T font's letters as their symbols."""
    fields = []
    for row in re.split(r"\^J|\\P", content):
        for field in re.split(r"%%[vV]", row):
            field = re.sub(r"\{\\[Ff]gdt;([^}]*)\}",
                           lambda m: "".join(GDT.get(c, c) for c in m.group(1)), field)
            field = re.sub(r"\\[FfHhQqWwTtAaCcp][^;]*;", "", field).replace("{", "").replace(
                "}", "")
            if field.strip(" "):
                fields.append(field)
    return fields


def multileader_text(e):
    """A MULTILEADER's MTEXT content, as an MTEXT of it would read."""
    import ezdxf
    mtext = e.context.mtext if e.dxftype() in ("MULTILEADER", "MLEADER") else None
    if mtext is None or not e.context.mtext.default_content:
        return None
    m = ezdxf.entities.MText.new(dxfattribs={})
    m.text = mtext.default_content
    return m


def text_lines(e):
    import ezdxf
    if e.dxftype() == "MTEXT":
        return [decode_mtext_line(l) for l in e.plain_text(split=True)]
    from ezdxf.tools.text import plain_text
    return [decode_mtext_line(plain_text(e.dxf.text))]


def convex_hull(pts):
    """The convex hull of an array of points (Andrew's monotone chain), as an array."""
    import numpy as np
    p = sorted(set(map(tuple, pts.tolist())))
    if len(p) <= 2:
        return np.array(p, dtype=float).reshape(-1, 2)

    def half(points):
        h = []
        for q in points:
            while len(h) >= 2 and ((h[-1][0] - h[-2][0]) * (q[1] - h[-2][1]) -
                                   (h[-1][1] - h[-2][1]) * (q[0] - h[-2][0])) <= 0:
                h.pop()
            h.append(q)
        return h[:-1]
    return np.array(half(p) + half(p[::-1]), dtype=float)


def wide_outline(e):
    """The points of the band ezdxf draws of a polyline with width, in the world."""
    from ezdxf.math import Vec3
    from ezdxf.render.trace import TraceBuilder
    ocs = e.ocs()
    z = e.dxf.elevation if e.dxftype() == "LWPOLYLINE" else Vec3(e.dxf.elevation).z
    out = []
    for polygon in TraceBuilder.from_polyline(e, segments=256).polygons():
        for v in polygon:
            w = ocs.to_wcs(Vec3(v.x, v.y, z))
            out.append((w.x, w.y))
    return out


class Ezdxf:
    """What ezdxf reads: counts, texts and the extent under dxfview's definition."""

    def __init__(self, doc):
        self.doc = doc
        self.hidden = set()
        for layer in doc.layers:
            if layer.is_off() or layer.is_frozen():
                self.hidden.add(layer.dxf.name.upper())
        self.hulls = {}  # block key -> convex hull of what it draws, in its coordinates
        self.texts = []

    def visible(self, e):
        try:
            layer = e.dxf.get("layer", "0")
        except Exception:  # an entity ezdxf keeps as its tags (ACAD_TABLE): its group 8
            layer = e.xtags.get_subclass("AcDbEntity").get_first_value(8, "0")
        return layer.upper() not in self.hidden

    def tally(self, entities, block, texts=True):
        t = {}
        for e in entities:
            kinds = [kind_of(e) if not self.skips(e) else None]
            if e.dxftype() == "INSERT":
                kinds += ["text"] * len(e.attribs)
            for k in kinds:
                if k:
                    t[k] = t.get(k, 0) + 1
            if texts:
                for te in [e] + (list(e.attribs) if e.dxftype() == "INSERT" else []):
                    if te.dxftype() in ("TEXT", "MTEXT", "ATTRIB"):
                        kind = "mtext" if te.dxftype() == "MTEXT" else "text"
                        self.texts.append((kind, block, tuple(text_lines(te))))
                if multileader_text(e) is not None:
                    self.texts.append(("mtext", block, tuple(text_lines(multileader_text(e)))))
                if e.dxftype() == "TOLERANCE":
                    for field in tolerance_fields(e.dxf.get("content", "")):
                        self.texts.append(("text", block, (field,)))
        return t

    def skips(self, e):
        """dxfview draws neither these kinds nor a proxy without the graphics it reads."""
        t = e.dxftype()
        if t == "ACAD_PROXY_ENTITY":
            return not self.proxy_parts(e)
        return t in SKIPPED or (t not in KIND and t not in NOT_SKIPPED)

    @staticmethod
    def proxy_parts(e):
        try:
            return [v for v in e.virtual_entities() if v.dxftype() in PROXY_DRAWN]
        except Exception:  # no graphics, or graphics ezdxf cannot read
            return []

    def skipped(self, entities):
        s = {}
        for e in entities:
            if self.skips(e):
                s[e.dxftype()] = s.get(e.dxftype(), 0) + 1
        return s

    def block_hull(self, name, stack=()):
        """The convex hull of what a block draws, in its coordinates, as an array of points: an
        insert's extent is the box of its placement of these, exact under any turn, scale or
        shear (a box of the block's box would reach beyond what a turned insert draws)."""
        import numpy as np
        key = block_key(name)
        if key in self.hulls:
            return self.hulls[key]
        if key in stack or name not in self.doc.blocks:
            return np.zeros((0, 2))
        pts = [self.entity_points(e, stack + (key,)) for e in self.doc.blocks[name]]
        hull = convex_hull(np.concatenate(pts) if pts else np.zeros((0, 2)))
        self.hulls[key] = hull
        return hull

    def entity_box(self, e):
        box = Box()
        for x, y in self.entity_points(e):
            box.add(x, y)
        return box

    def entity_points(self, e, stack=()):
        """The points whose box is the extent of what e draws, as an array."""
        import numpy as np
        pts = []
        t = e.dxftype()
        if t in NO_EXTENT or not self.visible(e):
            return np.zeros((0, 2))
        try:
            if t == "INSERT":
                for ins in e.multi_insert():
                    inner = self.block_hull(ins.dxf.name, stack)
                    if len(inner):
                        m = np.array(list(ins.matrix44())).reshape(4, 4)  # the base point in it
                        h = np.column_stack([inner, np.zeros(len(inner)), np.ones(len(inner))])
                        pts.extend((h @ m)[:, :2].tolist())
                for a in e.attribs:
                    pts.extend(self.entity_points(a, stack).tolist())
            elif t == "DIMENSION":
                name = e.dxf.get("geometry")
                if name:
                    pts.extend(self.block_hull(name, stack).tolist())
            elif t in ("TEXT", "ATTRIB"):
                ocs = e.ocs()
                halign, valign = e.dxf.get("halign", 0), e.dxf.get("valign", 0)
                anchors = [e.dxf.insert]
                if halign in (3, 5):
                    anchors.append(e.dxf.get("align_point", e.dxf.insert))
                elif halign or valign:
                    anchors = [e.dxf.get("align_point", e.dxf.insert)]
                for p in anchors:
                    w = ocs.to_wcs(p)
                    pts.append((w.x, w.y))
            elif t == "MTEXT":
                pts.append((e.dxf.insert.x, e.dxf.insert.y))
            elif t in ("ARC", "CIRCLE") and e.dxf.radius == 0:  # no path: its centre
                c = e.ocs().to_wcs(e.dxf.center)
                pts.append((c.x, c.y))
            elif t == "POINT":
                pts.append((e.dxf.location.x, e.dxf.location.y))
            elif t == "LEADER" and e.dxf.get("path_type", 0) == 1:  # the curve through them
                from ezdxf.math import fit_points_to_cad_cv
                curve = fit_points_to_cad_cv([(v[0], v[1]) for v in e.vertices])
                for v in curve.approximate(256):
                    pts.append((v.x, v.y))
            elif t == "LEADER":
                for v in e.vertices:  # tuples, as ezdxf 0.18 reads them
                    pts.append((v[0], v[1]))
            elif t in ("MULTILEADER", "MLEADER"):
                # Its lines and content, as ezdxf renders them, but its arrowheads (which the
                # extent leaves out) and from the tips they start at.
                for v in e.virtual_entities():
                    if v.dxftype() == "INSERT" and v.dxf.name.startswith("_"):
                        continue
                    pts.extend(self.entity_points(v, stack).tolist())
                for leader in e.context.leaders:
                    for line in leader.lines:
                        for v in line.vertices[:1]:
                            pts.append((v.x, v.y))
            elif t == "ACAD_TABLE":  # its block, at its point
                tags = e.xtags.get_subclass("AcDbBlockReference")
                inner = self.block_hull(tags.get_first_value(2, ""), stack)
                x, y = tags.get_first_value(10, (0, 0, 0))[:2]
                pts.extend((inner + np.array([x, y])).tolist())
            elif t in ("MLINE", "ACAD_PROXY_ENTITY"):  # what they are drawn as
                parts = e.virtual_entities() if t == "MLINE" else self.proxy_parts(e)
                for v in parts:
                    pts.extend(self.entity_points(v, stack).tolist())
            elif t == "MESH":  # the vertices of its faces
                for face in e.faces:
                    for i in face:
                        pts.append((e.vertices[i][0], e.vertices[i][1]))
            elif t == "WIPEOUT":
                for v in e.boundary_path_wcs():
                    pts.append((v.x, v.y))
            elif t == "POLYLINE" and (e.is_polygon_mesh or e.is_poly_face_mesh):
                for v in e.vertices:
                    if not v.is_face_record:
                        pts.append((v.dxf.location.x, v.dxf.location.y))
            else:
                from ezdxf import path
                p = path.make_path(e)
                size = max((abs(v.x) + abs(v.y) for v in p.control_vertices()), default=1)
                for v in p.flattening(1e-6 * (1 + size), segments=16):
                    pts.append((v.x, v.y))
                if t in ("LWPOLYLINE", "POLYLINE") and e.has_width:
                    pts.extend(wide_outline(e))  # what is drawn: its band, not its centre line
        except (TypeError, ValueError, AttributeError, ZeroDivisionError, ArithmeticError):
            pass  # an entity ezdxf cannot make a path of adds nothing
        a = np.array(pts, dtype=float).reshape(-1, 2)
        return a[np.isfinite(a).all(axis=1)]

    def facts(self):
        doc = self.doc
        msp = doc.modelspace()
        paper = doc.layouts.active_layout()  # the active layout: its entities are in ENTITIES
        out = {"model": self.tally(msp, None), "paper": self.tally(paper, "*PAPER_SPACE", False),
               "skipped": self.skipped(msp), "blocks": []}
        for k, n in self.skipped(paper).items():
            out["skipped"][k] = out["skipped"].get(k, 0) + n
        for b in doc.blocks:
            name = b.name
            if block_key(name) in ("*MODEL_SPACE", "*PAPER_SPACE"):
                out["blocks"].append((block_key(name), {}))
                continue
            out["blocks"].append((block_key(name), self.tally(b, block_key(name))))
            for k, n in self.skipped(b).items():
                out["skipped"][k] = out["skipped"].get(k, 0) + n
        box = Box()
        for e in msp:
            box.add_box(self.entity_box(e))
        out["extent"] = box.list()
        out["texts"] = self.texts
        return out


# ---------------------------------------------------------------------------------------------
# The comparison

def compare_counts(mine, theirs):
    diffs = []
    if mine["model"] != theirs["model"]:
        diffs.append("model space %s, ezdxf %s" % (mine["model"], theirs["model"]))
    if mine.get("paper", {}) != theirs["paper"]:
        diffs.append("paper space %s, ezdxf %s" % (mine.get("paper", {}), theirs["paper"]))
    if mine["skipped"] != theirs["skipped"]:
        diffs.append("skipped %s, ezdxf %s" % (mine["skipped"], theirs["skipped"]))
    # Layout blocks R12 drawings lack, and arrow blocks their dimension styles name, ezdxf
    # makes up: they are no part of the drawing unless it holds them.
    made_up = lambda n: n in ("*MODEL_SPACE", "*PAPER_SPACE") or n.startswith("_")
    have = {block_key(n) for n, _ in mine["blocks"]}
    a = sorted((block_key(n), sorted(t.items())) for n, t in mine["blocks"])
    b = sorted((n, sorted(t.items())) for n, t in theirs["blocks"]
               if n in have or not made_up(n))
    if a != b:
        only_a = [x for x in a if x not in b][:3]
        only_b = [x for x in b if x not in a][:3]
        diffs.append("blocks: dxfview has %s, ezdxf %s" % (only_a, only_b))
    return "; ".join(diffs)


def compare_extent(mine, theirs):
    a, b = mine["extent"], theirs["extent"]
    if a is None or b is None:
        return "" if a == b else "dxfview %s, ezdxf %s" % (a, b)
    size = max(b[2] - b[0], b[3] - b[1], 1e-9)
    if all(abs(p - q) <= 1e-3 * size for p, q in zip(a, b)):
        return ""
    return "dxfview %s, ezdxf %s" % (["%.6g" % v for v in a], ["%.6g" % v for v in b])


def compare_texts(mine, theirs):
    a = sorted((t["kind"], block_key(t["block"]) if t["block"] else "", tuple(t["lines"]))
               for t in mine["texts"])
    b = sorted((k, n or "", lines) for k, n, lines in theirs["texts"])
    if a == b:
        return ""
    only_a = [x for x in a if x not in b][:3]
    only_b = [x for x in b if x not in a][:3]
    return "dxfview has %s, ezdxf %s (of %d, %d)" % (only_a, only_b, len(a), len(b))


# ---------------------------------------------------------------------------------------------
# Pictures

PIXELS = 800  # the longer side


def svg_window(svg):
    with open(svg, encoding="utf-8", errors="replace") as f:
        head = f.read(4096)
    x, y, w, h = (float(v) for v in re.search(r'viewBox="([^"]*)"', head).group(1).split())
    return x, -(y + h), x + w, -y  # drawing coordinates: the SVG's y runs down


def ink(png):
    import matplotlib.image
    a = matplotlib.image.imread(png)
    rgb = a[..., :3]
    if a.shape[2] == 4:
        rgb = rgb * a[..., 3:4] + (1 - a[..., 3:4])
    return (1 - rgb).max(axis=2) > 0.25


def dilate(mask, r):
    import numpy as np
    out = mask.copy()
    h, w = mask.shape
    for dy in range(-r, r + 1):
        for dx in range(-r, r + 1):
            out[max(dy, 0):h + min(dy, 0), max(dx, 0):w + min(dx, 0)] |= \
                mask[max(-dy, 0):h + min(-dy, 0), max(-dx, 0):w + min(-dx, 0)]
    return out


def draw_ezdxf(doc, facts, window, png, width, height):
    import logging
    import matplotlib
    logging.getLogger("matplotlib.font_manager").setLevel(logging.ERROR)  # styles' own faces
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    from ezdxf import colors
    from ezdxf.addons.drawing import Frontend, RenderContext
    from ezdxf.addons.drawing.config import Configuration
    from ezdxf.addons.drawing.matplotlib import MatplotlibBackend
    # Known difference: ezdxf's colour table is not the common one; draw with dxfview's.
    colors.DXF_DEFAULT_COLORS[:] = [int(c[1:], 16) for c in facts["palette"]]
    # Known difference: layers missing from the table would be drawn white.
    known = {layer.dxf.name.upper() for layer in doc.layers}
    for e in list(doc.entitydb.values()):  # a layer added is an entity of the database
        name = e.dxf.get("layer") if e.dxf.is_supported("layer") else None
        if name and name.upper() not in known and not name.upper().startswith("*"):
            try:
                doc.layers.add(name, color=7)
                known.add(name.upper())
            except Exception:  # a name ezdxf refuses for a table entry
                known.add(name.upper())
    # Known difference: \U+XXXX and \~ are drawn as they are written; decode them first.
    for e in doc.entitydb.values():
        if e.dxftype() in ("TEXT", "ATTRIB"):
            e.dxf.text = decode_mtext_line(e.dxf.text)
        elif e.dxftype() == "MTEXT":
            e.text = decode_mtext_line(e.text)
    # Known difference: ezdxf 0.18 draws a MULTILEADER only from its proxy graphics, which it
    # does not write; it is drawn as ezdxf's renderer makes it.
    for layout in [doc.modelspace()] + list(doc.blocks):
        for e in list(layout.query("MULTILEADER MLEADER")):
            e.explode()
    dpi = 100
    fig = plt.figure(figsize=(width / dpi, height / dpi), dpi=dpi)
    ax = fig.add_axes([0, 0, 1, 1])
    ax.set_axis_off()
    ctx = RenderContext(doc)
    msp = doc.modelspace()
    ctx.set_current_layout(msp)
    ctx.current_layout_properties.set_colors("#ffffff")
    config = Configuration.defaults()

    class Robust(Frontend):
        # Known difference: the complex-MTEXT renderer crashes on some texts; those are drawn
        # in the simple mode.
        def draw_complex_mtext(self, mtext, properties):
            try:
                super().draw_complex_mtext(mtext, properties)
            except Exception:
                self.draw_simple_mtext(mtext, properties)

        # Known difference: dxfview draws a pattern hatch's boundary too, around its lines.
        def draw_hatch_entity(self, entity, properties, *, loops=None):
            pattern = properties.filling is not None and \
                properties.filling.type == properties.filling.PATTERN
            super().draw_hatch_entity(entity, properties, loops=loops)
            if pattern and loops is None and entity.dxftype() == "HATCH":
                from ezdxf.render import hatching
                for path in hatching.hatch_boundary_paths(entity, filter_text_boxes=True):
                    self._designer.draw_path(path, properties)

    # Known difference: the simple MTEXT layout centres the middle attachments (4-6) on the
    # lower-case letters' height; CAD centres them on the capitals' height, as dxfview does.
    from ezdxf.addons.drawing import text as eztext
    for a, (h, v) in list(eztext.DXF_MTEXT_ALIGNMENT_TO_ALIGNMENT.items()):
        if v == eztext.VAlignment.LOWER_CASE_CENTER:
            eztext.DXF_MTEXT_ALIGNMENT_TO_ALIGNMENT[a] = (h, eztext.VAlignment.UPPER_CASE_CENTER)
    backend = MatplotlibBackend(ax, adjust_figure=False)
    Robust(ctx, backend, config).draw_layout(msp, finalize=False,
                                               layout_properties=ctx.current_layout_properties)
    ax.set_xlim(window[0], window[2])
    ax.set_ylim(window[1], window[3])
    ax.set_aspect("auto")
    fig.savefig(png, dpi=dpi, facecolor="white")
    plt.close(fig)


def compare_picture(doc, facts, svg, out):
    window = svg_window(svg)
    w, h = window[2] - window[0], window[3] - window[1]
    width = PIXELS if w >= h else max(1, round(PIXELS * w / h))
    height = PIXELS if h > w else max(1, round(PIXELS * h / w))
    mine, theirs = out + "-dxfview.png", out + "-ezdxf.png"
    subprocess.run(["rsvg-convert", "-w", str(width), "-h", str(height), "-b", "white", svg,
                    "-o", mine], check=True, capture_output=True)
    draw_ezdxf(doc, facts, window, theirs, width, height)
    a, b = ink(mine), ink(theirs)
    if a.shape != b.shape:
        return "sizes differ: %s and %s" % (a.shape, b.shape)
    r = 3  # line widths and text faces differ by a pixel or two
    missing = (b & ~dilate(a, r)).sum() / max(b.sum(), 1)
    extra = (a & ~dilate(b, r)).sum() / max(a.sum(), 1)
    if missing <= 0.02 and extra <= 0.02:
        return ""
    return "ink missing %.1f %%, extra %.1f %% (see %s, %s)" % (100 * missing, 100 * extra,
                                                                 mine, theirs)


def compare_layouts(doc, path, tools, base):
    """The paper-space layouts in tab order, and for each the viewports drawn and where their
    clips lie on the paper (a rectangular one's corners), against ezdxf's layouts and its
    viewports' clipping rectangles. R12 drawings are left out: ezdxf makes up their layouts."""
    if doc.dxfversion <= "AC1009":
        return ""
    names = [n for n in doc.layouts.names_in_taborder() if n.lower() != "model"]
    def summary(options, svg):
        r = subprocess.run([os.path.join(tools, "dxfview")] + options + [path, svg],
                           capture_output=True, text=True)
        return r.stdout, r.returncode
    out, rc = summary([], base + "-layouts.svg")
    mine = next((l.split(None, 1)[1].split(", ") for l in out.splitlines()
                 if l.startswith("layouts ")), [])
    # ezdxf makes up the layouts of a drawing that has no LAYOUT objects (those CAD programs
    # other than AutoCAD write): dxfview names one only where it has paper space to draw.
    with open(path, "rb") as f:
        data = f.read()
    if not mine and not re.search(rb"(\n\s*0\s*\r?\n|\x00\x00)LAYOUT(\s*\r?\n|\x00)", data):
        return ""
    if mine != names:
        return "dxfview %s, ezdxf %s" % (mine, names)
    diffs = []
    for i, name in enumerate(names):
        ports = [v for v in doc.layouts.get(name).viewports()
                 if v.dxf.id >= 2 and v.dxf.status >= 1 and v.is_top_view and
                 v.dxf.width > 0 and v.dxf.height > 0]
        svg = "%s-layout%d.svg" % (base, i)
        out, rc = summary(["--layout=" + name], svg)
        drawn = re.search(r"^drawn layout +.*, (\d+) viewports", out, re.M)
        if rc not in (0, 3) or not drawn:
            diffs.append("%s: dxfview exits %d" % (name, rc))
            continue
        if int(drawn.group(1)) != len(ports):
            diffs.append("%s: %s viewports, ezdxf %d" % (name, drawn.group(1), len(ports)))
            continue
        with open(svg, encoding="utf-8") as f:
            clips = re.findall(r'<clipPath id="v\d+"><path d="M ([^"]*)"', f.read())
        rects = [v for v in ports if not v.dxf.flags & 65536]
        for v, d in zip(ports, clips):
            if v not in rects:
                continue
            nums = [float(x) for x in d.replace("Z", "").replace("l", "").split()]
            xs, ys, x, y = [nums[0]], [nums[1]], nums[0], nums[1]
            for k in range(2, len(nums) - 1, 2):
                x, y = x + nums[k], y + nums[k + 1]
                xs.append(x), ys.append(y)
            corners = [(c.x, c.y) for c in v.clipping_rect_corners()]
            a = (min(xs), min(ys), max(xs), max(ys))
            b = (min(c[0] for c in corners), min(c[1] for c in corners),
                 max(c[0] for c in corners), max(c[1] for c in corners))
            if any(abs(p - q) > 1e-6 * (1 + abs(q)) for p, q in zip(a, b)):
                diffs.append("%s: a viewport's clip %s, ezdxf %s" % (name, a, b))
    return "; ".join(diffs)


# ---------------------------------------------------------------------------------------------

def judge(job):
    """Compares one drawing; returns (name, {aspect: difference}, note)."""
    name, path, tools, out, picture = job
    import logging
    import ezdxf
    logging.getLogger("ezdxf").setLevel(logging.ERROR)  # what it mends is no difference
    from ezdxf import recover
    base = os.path.join(out, re.sub(r"[^A-Za-z0-9_.-]", "_", name))
    diffs = {}
    run = subprocess.run([os.path.join(tools, "dxfview-facts"), path, base + ".json"],
                         capture_output=True, text=True)
    try:
        doc = ezdxf.readfile(path)
    except Exception:
        try:  # recovering removes what it cannot mend (DIMENSIONs without their block): last
            doc, _ = recover.readfile(path)
        except Exception as err:  # ezdxf cannot read it: nothing to compare against
            return name, {}, "ezdxf cannot read it (%s)" % str(err)[:80]
    if run.returncode != 0:
        return name, {"read": "dxfview-facts: " + run.stderr.strip()[:200]}, ""
    with open(base + ".json", encoding="utf-8") as f:
        mine = json.load(f)
    try:
        theirs = Ezdxf(doc).facts()
    except Exception as err:  # a fault of this script, or a drawing ezdxf reads but cannot walk
        return name, {"read": "ezdxf: %s: %s" % (type(err).__name__, str(err)[:160])}, ""
    for aspect, fn in [("counts", compare_counts), ("extent", compare_extent),
                       ("texts", compare_texts)]:
        d = fn(mine, theirs)
        if d:
            diffs[aspect] = d
    if picture:
        svg = base + ".svg"
        r = subprocess.run([os.path.join(tools, "dxfview"), path, svg], capture_output=True,
                           text=True)
        if r.returncode != 0:
            diffs["picture"] = "dxfview: " + r.stderr.strip()[:200]
        else:
            try:
                d = compare_picture(doc, mine, svg, base)
            except Exception as err:
                d = "cannot compare: %s: %s" % (type(err).__name__, str(err)[:120])
            if d:
                diffs["picture"] = d
    # After the picture: ezdxf's layouts, once looked at, are no longer as it drew them.
    try:
        d = compare_layouts(doc, path, tools, base)
    except Exception as err:
        d = "cannot compare: %s: %s" % (type(err).__name__, str(err)[:120])
    if d:
        diffs["layouts"] = d
    return name, diffs, ""


def drawings(paths):
    for p in paths:
        if os.path.isdir(p):
            for root, _, files in os.walk(p):
                for f in files:
                    if f.lower().endswith(".dxf"):
                        full = os.path.join(root, f)
                        yield os.path.relpath(full, p), full
        else:
            yield os.path.basename(p), p


def read_expected(path):
    out = []
    if path:
        with open(path, encoding="utf-8") as f:
            for line in f:
                parts = line.split(None, 3)
                if len(parts) >= 3 and not line.startswith("#"):
                    out.append((parts[0], parts[1], parts[2], parts[3].strip() if len(parts) > 3
                                else ""))
    return out


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--tools", required=True, help="folder of dxfview and dxfview-facts")
    ap.add_argument("--out", required=True)
    ap.add_argument("--expected")
    ap.add_argument("--pictures", default="", help="a file of drawing names (fnmatch patterns)")
    ap.add_argument("-j", type=int, default=min(4, os.cpu_count() or 1))
    ap.add_argument("paths", nargs="+")
    args = ap.parse_args()
    os.makedirs(args.out, exist_ok=True)
    patterns = []
    if args.pictures:
        with open(args.pictures, encoding="utf-8") as f:
            patterns = [l.split("#")[0].strip() for l in f if l.split("#")[0].strip()]
    jobs = [(name, path, args.tools, args.out,
             any(fnmatch.fnmatchcase(name, p) for p in patterns))
            for name, path in sorted(drawings(args.paths))]
    pictured = {j[0]: j[4] for j in jobs}
    expected = read_expected(args.expected)
    used = set()
    failures = judged = unread = pictures = 0
    xfail = 0
    with concurrent.futures.ProcessPoolExecutor(max_workers=args.j) as pool:
        for name, diffs, note in pool.map(judge, jobs, chunksize=4):
            if note:
                unread += 1
                print("SKIP %s: %s" % (name, note))
                continue
            judged += 1
            for aspect in ("read", "counts", "extent", "texts", "picture", "layouts"):
                if aspect == "picture" and not pictured[name]:
                    continue
                listed = [i for i, (n, a, _, _) in enumerate(expected)
                          if a == aspect and fnmatch.fnmatchcase(name, n)]
                used.update(listed)
                if aspect in diffs and listed:
                    xfail += 1
                    print("expected %s %s (%s): %s" % (name, aspect, expected[listed[0]][2],
                                                       diffs[aspect][:300]))
                elif aspect in diffs:
                    failures += 1
                    print("FAIL %s %s: %s" % (name, aspect, diffs[aspect]))
                elif listed and not any(p.endswith("*") for p in [expected[listed[0]][0]]):
                    failures += 1
                    print("FIXED %s %s (%s): remove it from the expected list" %
                          (name, aspect, expected[listed[0]][2]))
    pictures = sum(1 for j in jobs if j[4])
    print("oracle: %d drawings compared with ezdxf (%d pictures), %d expected differences, "
          "%d unexpected, %d ezdxf cannot read" % (judged, pictures, xfail, failures, unread))
    return 1 if failures or judged == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
