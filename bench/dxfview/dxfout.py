"""The parts of an R2000 ASCII DXF drawing that citygen.py writes around its entities.

A Writer hands out handles and writes the header, the tables (layers, linetypes, the text
style, block records), the block definitions and the objects (the root dictionary and the two
layouts), so that ezdxf's audit finds nothing to fix and dxflib reads it as any CAD file.
Entities are strings made by the functions at the end, which take their handle, owner and
layer; the generator joins them in large pieces, since a drawing of ten million entities is
written in one pass.
"""

MODEL = 'model'  # the owner name of model space entities


def pairs(*items):
    """Group code and value pairs as DXF lines, codes right-aligned as CAD programs write them."""
    out = []
    for code, value in zip(items[::2], items[1::2]):
        out.append('%3d\n%s\n' % (code, value))
    return ''.join(out)


class Writer:
    def __init__(self, out, layers, linetypes, blocks):
        """layers: (name, colour, linetype); linetypes: (name, description, pattern);
        blocks: (name, [entity writer taking (handle, owner)]) in order of definition."""
        self.out = out
        self.layers, self.linetypes, self.blocks = layers, linetypes, blocks
        self.next_handle = 0x20
        # Fixed handles: tables, the model and paper space records, the dictionaries.
        self.h = {}
        for name in ('VPORT', 'LTYPE', 'LAYER', 'STYLE', 'VIEW', 'UCS', 'APPID', 'DIMSTYLE',
                     'BLOCK_RECORD', 'root', 'groups', 'layouts'):
            self.h[name] = self.handle()
        self.record = {}  # block record handle of each block, model and paper space included
        for name in ['*Model_Space', '*Paper_Space'] + [b[0] for b in blocks]:
            self.record[name] = self.handle()
        self.record[MODEL] = self.record['*Model_Space']
        self.layout = {'*Model_Space': self.handle(), '*Paper_Space': self.handle()}

    def handle(self):
        h = self.next_handle
        self.next_handle += 1
        return h

    def owner(self, name):
        return '%X' % self.record[name]

    def write_head(self, entities, view):
        """Everything before the first model space entity. The entities that follow take the
        handles from next_handle on, one each, so the handle seed is known before they are."""
        w = self.out.write
        # The block definitions take their handles first; the entities follow them.
        blocks = self._blocks()
        seed = self.next_handle + entities
        w(pairs(0, 'SECTION', 2, 'HEADER', 9, '$ACADVER', 1, 'AC1015', 9, '$DWGCODEPAGE', 3,
                'ANSI_1252', 9, '$INSBASE', 10, '0.0', 20, '0.0', 30, '0.0', 9, '$LTSCALE',
                40, '1.0', 9, '$TEXTSTYLE', 7, 'Standard', 9, '$CLAYER', 8, '0', 9,
                '$INSUNITS', 70, 6, 9, '$MEASUREMENT', 70, 1, 9, '$LUNITS', 70, 2, 9,
                '$HANDSEED', 5, '%X' % seed, 0, 'ENDSEC'))
        w(pairs(0, 'SECTION', 2, 'CLASSES', 0, 'ENDSEC', 0, 'SECTION', 2, 'TABLES'))
        self._tables(view)
        w(pairs(0, 'ENDSEC'))
        w(blocks)
        w(pairs(0, 'SECTION', 2, 'ENTITIES'))

    def write_tail(self):
        h = self.h
        w = self.out.write
        w(pairs(0, 'ENDSEC', 0, 'SECTION', 2, 'OBJECTS'))
        w(pairs(0, 'DICTIONARY', 5, '%X' % h['root'], 330, 0, 100, 'AcDbDictionary', 281, 1,
                3, 'ACAD_GROUP', 350, '%X' % h['groups'], 3, 'ACAD_LAYOUT', 350,
                '%X' % h['layouts']))
        w(pairs(0, 'DICTIONARY', 5, '%X' % h['groups'], 330, '%X' % h['root'], 100,
                'AcDbDictionary', 281, 1))
        w(pairs(0, 'DICTIONARY', 5, '%X' % h['layouts'], 330, '%X' % h['root'], 100,
                'AcDbDictionary', 281, 1, 3, 'Model', 350,
                '%X' % self.layout['*Model_Space'], 3, 'Layout1', 350,
                '%X' % self.layout['*Paper_Space']))
        for space, name, order in (('*Model_Space', 'Model', 0), ('*Paper_Space', 'Layout1', 1)):
            w(self._layout(space, name, order))
        w(pairs(0, 'ENDSEC', 0, 'EOF'))

    def _table(self, name, entries, extra=''):
        self.out.write(pairs(0, 'TABLE', 2, name, 5, '%X' % self.h[name], 330, 0, 100,
                             'AcDbSymbolTable', 70, len(entries)) + extra)
        for e in entries:
            self.out.write(e)
        self.out.write(pairs(0, 'ENDTAB'))

    def _entry(self, kind, subclass, *items, handle_code=5):
        return pairs(0, kind, handle_code, '%X' % self.handle(), 330, '%X' % self.h[kind], 100,
                     'AcDbSymbolTableRecord', 100, subclass, *items)

    def _tables(self, view):
        cx, cy, height, aspect = view
        self._table('VPORT', [self._entry(
            'VPORT', 'AcDbViewportTableRecord', 2, '*Active', 70, 0, 10, '0.0', 20, '0.0', 11,
            '1.0', 21, '1.0', 12, '%.3f' % cx, 22, '%.3f' % cy, 13, '0.0', 23, '0.0', 14, '1.0',
            24, '1.0', 15, '1.0', 25, '1.0', 16, '0.0', 26, '0.0', 36, '1.0', 17, '0.0', 27,
            '0.0', 37, '0.0', 40, '%.3f' % height, 41, '%.4f' % aspect, 42, '50.0', 43, '0.0',
            44, '0.0', 50, '0.0', 51, '0.0', 71, 0, 72, 1000, 73, 1, 74, 3, 75, 0, 76, 0, 77,
            0, 78, 0)])
        ltypes = []
        for name, text, pattern in [('ByBlock', '', ()), ('ByLayer', '', ()),
                                    ('Continuous', 'Solid line', ())] + self.linetypes:
            items = [2, name, 70, 0, 3, text, 72, 65, 73, len(pattern), 40,
                     '%.3f' % sum(abs(p) for p in pattern)]
            for p in pattern:
                items += [49, '%.3f' % p, 74, 0]
            ltypes.append(self._entry('LTYPE', 'AcDbLinetypeTableRecord', *items))
        self._table('LTYPE', ltypes)
        self._table('LAYER', [
            self._entry('LAYER', 'AcDbLayerTableRecord', 2, name, 70, 0, 62, colour, 6, ltype,
                        370, -3) for name, colour, ltype in [('0', 7, 'Continuous')] + self.layers])
        self._table('STYLE', [self._entry(
            'STYLE', 'AcDbTextStyleTableRecord', 2, 'Standard', 70, 0, 40, '0.0', 41, '1.0', 50,
            '0.0', 71, 0, 42, '2.5', 3, 'DejaVuSans.ttf', 4, '')])
        self._table('VIEW', [])
        self._table('UCS', [])
        self._table('APPID', [self._entry('APPID', 'AcDbRegAppTableRecord', 2, 'ACAD', 70, 0)])
        self._table('DIMSTYLE', [self._entry(
            'DIMSTYLE', 'AcDbDimStyleTableRecord', 2, 'Standard', 70, 0, handle_code=105)],
            pairs(100, 'AcDbDimStyleTable'))
        records = []
        for name in ['*Model_Space', '*Paper_Space'] + [b[0] for b in self.blocks]:
            items = [2, name]
            if name in self.layout:
                items += [340, '%X' % self.layout[name]]
            records.append(pairs(0, 'BLOCK_RECORD', 5, '%X' % self.record[name], 330,
                                 '%X' % self.h['BLOCK_RECORD'], 100, 'AcDbSymbolTableRecord',
                                 100, 'AcDbBlockTableRecord', *items))
        self._table('BLOCK_RECORD', records)

    def _blocks(self):
        out = [pairs(0, 'SECTION', 2, 'BLOCKS')]
        for name, writers in [('*Model_Space', []), ('*Paper_Space', [])] + self.blocks:
            owner = self.owner(name)
            out.append(pairs(0, 'BLOCK', 5, '%X' % self.handle(), 330, owner, 100, 'AcDbEntity',
                             8, '0', 100, 'AcDbBlockBegin', 2, name, 70, 0, 10, '0.0', 20,
                             '0.0', 30, '0.0', 3, name, 1, ''))
            for entity in writers:
                out.append(entity(self.handle(), owner))
            out.append(pairs(0, 'ENDBLK', 5, '%X' % self.handle(), 330, owner, 100,
                             'AcDbEntity', 8, '0', 100, 'AcDbBlockEnd'))
        out.append(pairs(0, 'ENDSEC'))
        return ''.join(out)

    def _layout(self, space, name, order):
        return pairs(
            0, 'LAYOUT', 5, '%X' % self.layout[space], 330, '%X' % self.h['layouts'], 100,
            'AcDbPlotSettings', 1, '', 2, 'none_device', 4, 'ISO_A3_(420.00_x_297.00_MM)', 6, '',
            40, '7.5', 41, '20.0', 42, '7.5', 43, '20.0', 44, '420.0', 45, '297.0', 46, '0.0',
            47, '0.0', 48, '0.0', 49, '0.0', 140, '0.0', 141, '0.0', 142, '1.0', 143, '1.0',
            70, 1024 if order == 0 else 0, 72, 1, 73, 1, 74, 5, 7, '', 75, 16, 76, 0, 77, 2,
            78, 300, 147, '1.0', 148, '0.0', 149, '0.0', 100, 'AcDbLayout', 1, name, 70, 1, 71,
            order, 10, '0.0', 20, '0.0', 11, '420.0', 21, '297.0', 12, '0.0', 22, '0.0', 32,
            '0.0', 14, '0.0', 24, '0.0', 34, '0.0', 15, '0.0', 25, '0.0', 35, '0.0', 146, '0.0',
            13, '0.0', 23, '0.0', 33, '0.0', 16, '1.0', 26, '0.0', 36, '0.0', 17, '0.0', 27,
            '1.0', 37, '0.0', 76, 1, 330, '%X' % self.record[space])


# Entities. Each returns its DXF text; props is the layer, then optional colour and linetype
# groups already formatted (see props()).

def props(layer, colour=None, linetype=None):
    s = '  8\n%s\n' % layer
    if linetype is not None:
        s += '  6\n%s\n' % linetype
    if colour is not None:
        s += ' 62\n%d\n' % colour
    return s


_HEAD = '  0\n%s\n  5\n%X\n330\n%s\n100\nAcDbEntity\n%s100\n%s\n'


def line(h, owner, p, x1, y1, x2, y2):
    return (_HEAD + ' 10\n%.3f\n 20\n%.3f\n 30\n0.0\n 11\n%.3f\n 21\n%.3f\n 31\n0.0\n') % (
        'LINE', h, owner, p, 'AcDbLine', x1, y1, x2, y2)


def circle(h, owner, p, x, y, r):
    return (_HEAD + ' 10\n%.3f\n 20\n%.3f\n 30\n0.0\n 40\n%.3f\n') % (
        'CIRCLE', h, owner, p, 'AcDbCircle', x, y, r)


def arc(h, owner, p, x, y, r, a0, a1):
    return (_HEAD + ' 10\n%.3f\n 20\n%.3f\n 30\n0.0\n 40\n%.3f\n100\nAcDbArc\n 50\n%.2f\n'
            ' 51\n%.2f\n') % ('ARC', h, owner, p, 'AcDbCircle', x, y, r, a0, a1)


def ellipse(h, owner, p, x, y, mx, my, ratio):
    return (_HEAD + ' 10\n%.3f\n 20\n%.3f\n 30\n0.0\n 11\n%.3f\n 21\n%.3f\n 31\n0.0\n'
            ' 40\n%.4f\n 41\n0.0\n 42\n6.283185307179586\n') % (
        'ELLIPSE', h, owner, p, 'AcDbEllipse', x, y, mx, my, ratio)


def lwpolyline(h, owner, p, points, closed, width=0.0):
    """points: (x, y) or (x, y, bulge) tuples; width: the constant width (group 43)."""
    s = [(_HEAD + ' 90\n%d\n 70\n%d\n 43\n%s\n') % (
        'LWPOLYLINE', h, owner, p, 'AcDbPolyline', len(points), 1 if closed else 0,
        '%.3f' % width if width else '0.0')]
    for v in points:
        if len(v) == 3 and v[2] != 0:
            s.append(' 10\n%.3f\n 20\n%.3f\n 42\n%.4f\n' % v)
        else:
            s.append(' 10\n%.3f\n 20\n%.3f\n' % (v[0], v[1]))
    return ''.join(s)


def polyline(h, owner, p, points, closed):
    """An old-style 2D POLYLINE: its VERTEX entities and SEQEND take the handles after h and
    are owned by it. points as lwpolyline's."""
    s = [(_HEAD + ' 66\n1\n 10\n0.0\n 20\n0.0\n 30\n0.0\n 70\n%d\n') % (
        'POLYLINE', h, owner, p, 'AcDb2dPolyline', 1 if closed else 0)]
    mine = '%X' % h
    for n, v in enumerate(points, 1):
        s.append((_HEAD + '100\nAcDb2dVertex\n 10\n%.3f\n 20\n%.3f\n 30\n0.0\n') % (
            'VERTEX', h + n, mine, p, 'AcDbVertex', v[0], v[1]))
        if len(v) == 3 and v[2] != 0:
            s.append(' 42\n%.4f\n' % v[2])
    s.append('  0\nSEQEND\n  5\n%X\n330\n%s\n100\nAcDbEntity\n%s' % (
        h + len(points) + 1, mine, p))
    return ''.join(s)


def text(h, owner, p, x, y, height, value, angle=0.0, centred=False):
    """A TEXT at its insertion point, or centred on its alignment point (72 = 1)."""
    if not centred:
        return (_HEAD + ' 10\n%.3f\n 20\n%.3f\n 30\n0.0\n 40\n%.2f\n  1\n%s\n 50\n%.1f\n'
                '100\nAcDbText\n') % ('TEXT', h, owner, p, 'AcDbText', x, y, height, value,
                                      angle)
    return (_HEAD + ' 10\n%.3f\n 20\n%.3f\n 30\n0.0\n 40\n%.2f\n  1\n%s\n 50\n%.1f\n 72\n1\n'
            ' 11\n%.3f\n 21\n%.3f\n 31\n0.0\n100\nAcDbText\n') % (
        'TEXT', h, owner, p, 'AcDbText', x, y, height, value, angle, x, y)


def mtext(h, owner, p, x, y, height, width, value, angle=0.0, attach=5):
    return (_HEAD + ' 10\n%.3f\n 20\n%.3f\n 30\n0.0\n 40\n%.2f\n 41\n%.2f\n 71\n%d\n 72\n1\n'
            '  1\n%s\n  7\nStandard\n 50\n%.1f\n') % (
        'MTEXT', h, owner, p, 'AcDbMText', x, y, height, width, attach, value, angle)


def insert(h, owner, p, name, x, y, scale=1.0, angle=0.0):
    return (_HEAD + '  2\n%s\n 10\n%.3f\n 20\n%.3f\n 30\n0.0\n 41\n%.3f\n 42\n%.3f\n'
            ' 43\n1.0\n 50\n%.1f\n') % ('INSERT', h, owner, p, 'AcDbBlockReference', name, x, y,
                                       scale, scale, angle)
