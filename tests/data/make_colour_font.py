#!/usr/bin/python3
# Makes KelvraColourTest.ttf, the small COLR (version 0) font of the typesetting tests: "A" and "B" are
# colour glyphs of two layers each, a square and a smaller square on it. "A" is red under green; "B" is
# the text's own colour (the foreground layer, palette index 0xFFFF) under blue. Each base glyph has the
# square as its plain outline too, which is what a renderer without colour shows.
# Needs fontTools (Debian's python3-fonttools). Usage: tests/data/make_colour_font.py [OUT.ttf]
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen


def square(left, bottom, right, top):
    pen = TTGlyphPen(None)
    pen.moveTo((left, bottom))
    pen.lineTo((left, top))
    pen.lineTo((right, top))
    pen.lineTo((right, bottom))
    pen.closePath()
    return pen.glyph()


def empty():
    return TTGlyphPen(None).glyph()


out = sys.argv[1] if len(sys.argv) > 1 else "KelvraColourTest.ttf"
order = [".notdef", "space", "A", "B", "box", "inner"]
builder = FontBuilder(1000, isTTF=True)
builder.setupGlyphOrder(order)
builder.setupCharacterMap({0x20: "space", 0x41: "A", 0x42: "B"})
glyphs = {
    ".notdef": empty(),
    "space": empty(),
    "A": square(100, 0, 900, 800),
    "B": square(100, 0, 900, 800),
    "box": square(100, 0, 900, 800),
    "inner": square(300, 200, 700, 600),
}
builder.setupGlyf(glyphs)
# Each glyph's left side bearing is its outline's left edge, as TrueType renderers place the outline by it.
glyf = builder.font["glyf"]
builder.setupHorizontalMetrics({name: (1000, getattr(glyf[name], "xMin", 0)) for name in order})
builder.setupHorizontalHeader(ascent=800, descent=-200)
builder.setupOS2(sTypoAscender=800, sTypoDescender=-200, sTypoLineGap=0, usWinAscent=800, usWinDescent=200)
builder.setupNameTable({"familyName": "Kelvra Colour Test", "styleName": "Regular"})
builder.setupPost()
# Palette 0: red, green, blue, opaque, as (red, green, blue, alpha) in 0 to 1.
builder.setupCPAL([[(1, 0, 0, 1), (0, 1, 0, 1), (0, 0, 1, 1)]])
builder.setupCOLR({"A": [("box", 0), ("inner", 1)], "B": [("box", 0xFFFF), ("inner", 2)]}, version=0)
# Fixed dates, so that the same script makes the same bytes.
builder.updateHead(created=0, modified=0)
builder.font.recalcTimestamp = False
builder.save(out)
