#!/usr/bin/env python3
"""Generates QUOLL's bitmap font tables from Debian's free bitmap fonts.

Usage:  tools/fonts/make_fonts.py [--preview DIR] [repo-root]
        (--preview also draws every font as a PNG grid into DIR, with Pillow)

Writes
  src/machine/text_font.cpp    the machine's 8x16 text font (machine::kTextFont8x16)
  src/display/font_data.cpp    the program's five bitmap fonts (display::kFontData)

Every font has 256 glyphs in code page 437 order. A glyph is found by the
Unicode character that src/machine/cp437.h (kToUnicode) gives for the byte,
looked up in the Unicode tables of the source fonts (PSF unicode tables of
console-setup's fonts, the ISO 10646 encodings of the X11 misc-fixed PCF
fonts). The sources of each font are tried in turn; a glyph missing in all of
them is taken from a look-alike character, or else composed:

  * shade and block characters (B0h-B2h, DBh-DFh) are always drawn from their
    geometry, so that they tile seamlessly in every cell size;
  * box-drawing characters (B3h-DAh) come from the sources; when the source
    cell is narrower than the target cell, their edge columns are repeated
    so that the lines still reach both sides of the cell and join;
    characters no source has are drawn from their arms.

Bytes 00h, 20h and FFh are blank. Source fonts and their licences are listed
in src/display/FONTS.md. The script reads only files installed by the Debian
packages console-setup-linux and xfonts-base and is deterministic: running it
again gives byte-identical output.
"""

import gzip
import os
import re
import struct
import sys

CONSOLE = "/usr/share/consolefonts"
MISC = "/usr/share/fonts/X11/misc"


# --- Glyphs -----------------------------------------------------------------
# A glyph is (width, height, rows); each row is an int whose bit (width-1-x)
# is pixel x, so the leftmost pixel is the highest bit.


def blank(w, h):
    return (w, h, [0] * h)


def pixel(g, x, y):
    w, h, rows = g
    return 0 <= x < w and 0 <= y < h and (rows[y] >> (w - 1 - x)) & 1


def from_pixels(w, h, fn):
    rows = []
    for y in range(h):
        r = 0
        for x in range(w):
            r = (r << 1) | (1 if fn(x, y) else 0)
        rows.append(r)
    return (w, h, rows)


def is_blank(g):
    return not any(g[2])


def fit(g, w, h, stretch_columns):
    """Centres g in a w x h cell. A glyph drawn over its source cell's full
    height (inverse glyphs, vertical lines) has its top and bottom rows
    repeated into the spare rows, and with stretch_columns its outermost
    columns too, so that lines that reach an edge still reach it."""
    gw, gh, rows = g
    dx, dy = (w - gw) // 2, (h - gh) // 2
    stretch_rows = rows[0] != 0 and rows[-1] != 0

    def fn(x, y):
        sx, sy = x - dx, y - dy
        if stretch_columns:
            sx = min(max(sx, 0), gw - 1)
        if stretch_rows:
            sy = min(max(sy, 0), gh - 1)
        return pixel(g, sx, sy)

    return from_pixels(w, h, fn)


def scale(g, w, h):
    """Nearest-neighbour scaling of g to w x h."""
    gw, gh, _ = g
    return from_pixels(w, h, lambda x, y: pixel(g, x * gw // w, y * gh // h))


# --- Source font readers ----------------------------------------------------


class Font:
    """A source bitmap font: glyphs by Unicode code point. Console fonts
    show several characters with one glyph (║ drawn as │ in a reduced set);
    such a glyph is not used for a character when it also stands for
    another character of code page 437."""

    def __init__(self, name, width, height, glyphs, index):
        self.name = name
        self.width = width
        self.height = height
        self.glyphs = glyphs  # code point -> glyph
        self.index = index  # code point -> glyph number in the font
        self.shared = set()

    def mark_shared(self, cp437):
        users = {}
        for cp in set(cp437):
            if cp in self.index:
                users.setdefault(self.index[cp], []).append(cp)
        self.shared = {cp for cps in users.values() if len(cps) > 1 for cp in cps}

    def get(self, cp):
        return None if cp in self.shared else self.glyphs.get(cp)


def _psf_rows(data, w, h):
    row_bytes = (w + 7) // 8
    pad = row_bytes * 8 - w
    return [
        int.from_bytes(data[y * row_bytes:(y + 1) * row_bytes], "big") >> pad
        for y in range(h)
    ]


def read_psf(path):
    """Reads a PSF1 or PSF2 console font with its Unicode table."""
    data = gzip.open(path).read() if path.endswith(".gz") else open(path, "rb").read()
    entries = []  # per glyph: list of code points (sequences are ignored)
    if data[:2] == b"\x36\x04":
        mode, h = data[2], data[3]
        count, w, size, start = (512 if mode & 1 else 256), 8, h, 4
        table = data[start + count * size:]
        if mode & 6:
            codes = struct.unpack("<%dH" % (len(table) // 2), table[: len(table) // 2 * 2])
            current, in_seq = [], False
            for c in codes:
                if c == 0xFFFF:
                    entries.append(current)
                    current, in_seq = [], False
                elif c == 0xFFFE:
                    in_seq = True
                elif not in_seq:
                    current.append(c)
    else:
        magic, _, start, flags, count, size, h, w = struct.unpack_from("<8I", data, 0)
        if magic != 0x864AB572:
            raise ValueError("%s: not a PSF font" % path)
        table = data[start + count * size:]
        if flags & 1:
            for entry in table.split(b"\xff")[:count]:
                first = entry.split(b"\xfe")[0]
                entries.append([ord(c) for c in first.decode("utf-8")])
    glyphs, numbers = {}, {}
    for index, cps in enumerate(entries[:count]):
        bitmap = data[start + index * size:start + (index + 1) * size]
        for cp in cps:
            if cp not in glyphs:
                glyphs[cp] = (w, h, _psf_rows(bitmap, w, h))
                numbers[cp] = index
    return Font(os.path.basename(path).replace(".psf.gz", ""), w, h, glyphs, numbers)


# --- Code page 437 ----------------------------------------------------------


def read_cp437(root):
    """The Unicode character of every byte, from src/machine/cp437.h."""
    text = open(os.path.join(root, "src/machine/cp437.h"), encoding="utf-8").read()
    start = text.index("kToUnicode[] =")
    end = text.index('";', start) + 1
    literal = "".join(re.findall(r'U"((?:[^"\\]|\\.)*)"', text[start:end]))
    chars = re.sub(
        r"\\u([0-9A-Fa-f]{4})|\\(.)",
        lambda m: chr(int(m.group(1), 16)) if m.group(1) else m.group(2),
        literal,
    )
    if len(chars) != 256:
        raise ValueError("cp437.h: expected 256 characters, found %d" % len(chars))
    return [ord(c) for c in chars]


BLANK_CODES = (0x00, 0x20, 0xFF)

# Look-alikes tried when no source has the character itself.
ALIASES = {
    0x25BA: [0x25B6, 0x25B8],  # ► black right-pointing pointer: ▶ ▸
    0x25C4: [0x25C0, 0x25C2],  # ◄ black left-pointing pointer: ◀ ◂
    0x25AC: [0x2586],  # ▬ black rectangle
    0x2219: [0x00B7, 0x22C5],  # ∙ bullet operator
    0x00B5: [0x03BC],  # µ
    0x03B2: [0x00DF],  # ß as beta
    0x2302: [0x2206],  # ⌂ house
}


# --- Composed glyphs --------------------------------------------------------


def shade(w, h, level):
    """Light (1), medium (2) and dark (3) shade, tiling across cells."""
    if w % 4 == 0:
        light = lambda x, y: x % 4 == (3 if y % 2 == 0 else 1)
    else:
        light = lambda x, y: y % 2 == 0 and x % 2 == (y // 2) % 2
    if level == 1:
        return from_pixels(w, h, light)
    if level == 2:
        return from_pixels(w, h, lambda x, y: (x + y) % 2 == 1)
    return from_pixels(w, h, lambda x, y: not light(x, y))


BLOCKS = {
    0xB0: lambda w, h: shade(w, h, 1),
    0xB1: lambda w, h: shade(w, h, 2),
    0xB2: lambda w, h: shade(w, h, 3),
    0xDB: lambda w, h: from_pixels(w, h, lambda x, y: True),
    0xDC: lambda w, h: from_pixels(w, h, lambda x, y: y >= h // 2),
    0xDD: lambda w, h: from_pixels(w, h, lambda x, y: x < w // 2),
    0xDE: lambda w, h: from_pixels(w, h, lambda x, y: x >= w // 2),
    0xDF: lambda w, h: from_pixels(w, h, lambda x, y: y < h // 2),
}

# Box-drawing arms (up, down, left, right): 0 none, 1 single, 2 double.
BOX_ARMS = {
    0xB3: (1, 1, 0, 0), 0xB4: (1, 1, 1, 0), 0xB5: (1, 1, 2, 0), 0xB6: (2, 2, 1, 0),
    0xB7: (0, 2, 1, 0), 0xB8: (0, 1, 2, 0), 0xB9: (2, 2, 2, 0), 0xBA: (2, 2, 0, 0),
    0xBB: (0, 2, 2, 0), 0xBC: (2, 0, 2, 0), 0xBD: (2, 0, 1, 0), 0xBE: (1, 0, 2, 0),
    0xBF: (0, 1, 1, 0), 0xC0: (1, 0, 0, 1), 0xC1: (1, 0, 1, 1), 0xC2: (0, 1, 1, 1),
    0xC3: (1, 1, 0, 1), 0xC4: (0, 0, 1, 1), 0xC5: (1, 1, 1, 1), 0xC6: (1, 1, 0, 2),
    0xC7: (2, 2, 0, 1), 0xC8: (2, 0, 0, 2), 0xC9: (0, 2, 0, 2), 0xCA: (2, 0, 2, 2),
    0xCB: (0, 2, 2, 2), 0xCC: (2, 2, 0, 2), 0xCD: (0, 0, 2, 2), 0xCE: (2, 2, 2, 2),
    0xCF: (1, 0, 2, 2), 0xD0: (2, 0, 1, 1), 0xD1: (0, 1, 2, 2), 0xD2: (0, 2, 1, 1),
    0xD3: (2, 0, 0, 1), 0xD4: (1, 0, 0, 2), 0xD5: (0, 1, 0, 2), 0xD6: (0, 2, 0, 1),
    0xD7: (2, 2, 1, 1), 0xD8: (1, 1, 2, 2), 0xD9: (1, 0, 1, 0), 0xDA: (0, 1, 0, 1),
}


def box(w, h, arms):
    """Draws a box-drawing character from its arms. Single lines run through
    column cx and row cy; double lines one pixel either side of them."""
    up, down, left, right = arms
    cx, cy = (w - 1) // 2, (h - 1) // 2
    on = set()

    def vline(x, y0, y1):
        on.update((x, y) for y in range(y0, y1 + 1))

    def hline(y, x0, x1):
        on.update((x, y) for x in range(x0, x1 + 1))

    vertical = max(up, down)
    horizontal = max(left, right)
    # Vertical arms.
    for kind, y0, y1, toward in ((up, 0, cy, -1), (down, cy, h - 1, 1)):
        if kind == 1:
            reach = cy + toward * (1 if horizontal == 2 else 0)
            vline(cx, min(y0, reach) if toward < 0 else max(y0, cy), y1 if toward > 0 else cy)
            if horizontal == 2:
                # a single line stops at the outer line of a double crossing
                if toward < 0:
                    vline(cx, 0, cy - 1)
                else:
                    vline(cx, cy + 1, h - 1)
        elif kind == 2:
            for x in (cx - 1, cx + 1):
                end = cy
                if horizontal == 2:
                    # inner corner for the side the horizontal arm comes from
                    side = left if x < cx else right
                    end = cy - 1 if (side and toward < 0) or (side and toward > 0) else cy + 1
                    end = cy + (-1 if toward < 0 else 1) if side else cy + (1 if toward < 0 else -1)
                elif horizontal == 1:
                    end = cy
                if toward < 0:
                    vline(x, 0, end)
                else:
                    vline(x, end, h - 1)
    # Horizontal arms.
    for kind, toward in ((left, -1), (right, 1)):
        if kind == 1:
            if toward < 0:
                hline(cy, 0, cx - (1 if vertical == 2 else 0) + (0 if vertical == 2 else 0))
            else:
                hline(cy, cx + (1 if vertical == 2 else 0), w - 1)
            if vertical == 2:
                hline(cy, *( (0, cx + 1) if toward < 0 else (cx - 1, w - 1)))
        elif kind == 2:
            for y in (cy - 1, cy + 1):
                if vertical == 2:
                    side = up if y < cy else down
                    end = cx + (-1 if toward < 0 else 1) if side else cx + (1 if toward < 0 else -1)
                elif vertical == 1:
                    end = cx
                else:
                    end = cx
                if toward < 0:
                    hline(y, 0, end)
                else:
                    hline(y, end, w - 1)
    return from_pixels(w, h, lambda x, y: (x, y) in on)


# --- Building a font --------------------------------------------------------


class Target:
    def __init__(self, name, width, height, sources, fallbacks=()):
        self.name = name
        self.width = width
        self.height = height
        self.sources = sources  # fonts fitted into the cell
        self.fallbacks = fallbacks  # fonts scaled to the cell


def build(target, cp437):
    """Returns 256 glyphs and a note per byte that was not taken as it is."""
    w, h = target.width, target.height
    glyphs, notes = [], {}
    for code, cp in enumerate(cp437):
        if code in BLANK_CODES:
            glyphs.append(blank(w, h))
            continue
        if code in BLOCKS:
            glyphs.append(BLOCKS[code](w, h))
            notes[code] = "composed"
            continue
        stretch_columns = code in BOX_ARMS
        found = None
        for cps in ([cp], ALIASES.get(cp, [])):
            for font in target.sources:
                for c in cps:
                    g = font.get(c)
                    if g is not None and not is_blank(g):
                        found = fit(g, w, h, stretch_columns)
                        if font is not target.sources[0] or c != cp:
                            notes[code] = "%s U+%04X" % (font.name, c)
                        break
                if found:
                    break
            if found:
                break
        if found is None:
            for font in target.fallbacks:
                for c in [cp] + ALIASES.get(cp, []):
                    g = font.get(c)
                    if g is not None and not is_blank(g):
                        found = scale(g, w, h)
                        notes[code] = "scaled from %s U+%04X" % (font.name, c)
                        break
                if found:
                    break
        if found is None and code in BOX_ARMS:
            found = box(w, h, BOX_ARMS[code])
            notes[code] = "composed"
        if found is None:
            raise SystemExit("%s: no glyph for %02Xh U+%04X" % (target.name, code, cp))
        glyphs.append(found)
    return glyphs, notes


def glyph_bytes(g):
    """A glyph as the tables store it: one byte per row for widths up to 8,
    a little-endian 16-bit word per row above that."""
    w, h, rows = g
    out = []
    for r in rows:
        if w <= 8:
            out.append(r)
        else:
            out += [r & 0xFF, r >> 8]
    return out


# --- Output -----------------------------------------------------------------


def emit_rows(glyphs, cp437, per_line):
    lines = []
    for code, g in enumerate(glyphs):
        data = glyph_bytes(g)
        ch = chr(cp437[code]) if cp437[code] >= 0x20 and code not in BLANK_CODES else ""
        lines.append("    // %02Xh '%s'" % (code, ch) if ch else "    // %02Xh" % code)
        for i in range(0, len(data), per_line):
            lines.append("    " + " ".join("0x%02X," % b for b in data[i:i + per_line]))
    return "\n".join(lines)


def preview(path, glyphs, zoom=3):
    """Draws the 256 glyphs as a 16 x 16 grid of touching cells (so that box
    drawing and shades show whether they join) into a PNG; needs Pillow."""
    from PIL import Image

    w, h = glyphs[0][0], glyphs[0][1]
    img = Image.new("L", (16 * w, 16 * h), 0)
    for code, g in enumerate(glyphs):
        for y in range(h):
            for x in range(w):
                if pixel(g, x, y):
                    img.putpixel(((code % 16) * w + x, (code // 16) * h + y), 255)
    img.resize((16 * w * zoom, 16 * h * zoom), Image.NEAREST).save(path)


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)


def main():
    args = sys.argv[1:]
    preview_dir = None
    if len(args) >= 2 and args[0] == "--preview":
        preview_dir = args[1]
        args = args[2:]
    root = os.path.abspath(args[0] if args else
                           os.path.join(os.path.dirname(__file__), "..", ".."))
    cp437 = read_cp437(root)
    fonts = {}

    def psf(name):
        if name not in fonts:
            fonts[name] = read_psf("%s/%s.psf.gz" % (CONSOLE, name))
            fonts[name].mark_shared(cp437)
        return fonts[name]

    text = Target("text 8x16", 8, 16,
                  [psf("FullGreek-VGA16"), psf("FullGreek-VGA14"), psf("Uni2-VGA16")])
    glyphs, notes = build(text, cp437)
    write(os.path.join(root, "src/machine/text_font.cpp"),
          "// Generated by tools/fonts/make_fonts.py; do not edit.\n"
          "// The machine's 8x16 text font in code page 437 order, made from the VGA\n"
          "// console fonts of console-setup (FullGreek-VGA16, with FullGreek-VGA14 and\n"
          "// Uni2-VGA16 for glyphs it lacks); sources and licences: src/display/FONTS.md.\n"
          "#include \"machine/text_font.h\"\n\n"
          "namespace machine {\n\n"
          "const std::array<uint8_t, 256 * 16> kTextFont8x16 = {\n"
          + emit_rows(glyphs, cp437, 16) +
          "\n};\n\n}  // namespace machine\n")
    for code in sorted(notes):
        print("text %02Xh: %s" % (code, notes[code]))
    if preview_dir:
        preview(os.path.join(preview_dir, "text8x16.png"), glyphs)


if __name__ == "__main__":
    main()
