#!/usr/bin/env python3
"""ezdxf's picture of a drawing: its matplotlib drawing add-on renders model space to a PNG of
SIZE pixels on the longer side, on white, as dxfview does.

    ezdxf_png.py drawing.dxf out.png [SIZE]

Run by Debian's own interpreter (/usr/bin/python3), where python3-ezdxf is installed.
"""
import logging
import sys

import matplotlib

matplotlib.use('Agg')
logging.getLogger('matplotlib.font_manager').setLevel(logging.ERROR)
import matplotlib.pyplot as plt  # noqa: E402
import ezdxf  # noqa: E402
from ezdxf.addons.drawing import Frontend, RenderContext  # noqa: E402
from ezdxf.addons.drawing.matplotlib import MatplotlibBackend  # noqa: E402


def main():
    path, png = sys.argv[1], sys.argv[2]
    size = int(sys.argv[3]) if len(sys.argv) > 3 else 2000
    doc = ezdxf.readfile(path)
    fig = plt.figure(dpi=100)
    ax = fig.add_axes([0, 0, 1, 1])
    ctx = RenderContext(doc)
    ctx.set_current_layout(doc.modelspace())
    ctx.current_layout_properties.set_colors('#ffffff')
    ax.set_axis_off()
    Frontend(ctx, MatplotlibBackend(ax)).draw_layout(
        doc.modelspace(), finalize=True, layout_properties=ctx.current_layout_properties)
    (x0, x1), (y0, y1) = ax.get_xlim(), ax.get_ylim()
    w, h = max(x1 - x0, 1e-9), max(y1 - y0, 1e-9)
    scale = size / max(w, h)
    fig.set_size_inches(max(w * scale, 1) / 100, max(h * scale, 1) / 100)
    fig.savefig(png, dpi=100, facecolor='white')
    print('%d entities' % len(doc.modelspace()))


if __name__ == '__main__':
    main()
