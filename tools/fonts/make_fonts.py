#!/usr/bin/env python3
"""Generates QUOLL's bitmap font tables from Debian's free bitmap fonts.

Usage:  tools/fonts/make_fonts.py [--preview DIR] [repo-root]
        (--preview also draws every font as a PNG grid into DIR, with Pillow)

Writes
  src/machine/text_font.cpp    the machine's 8x16 text font (machine::kTextFont8x16)
  src/display/font_data.h/.cpp the program's five bitmap fonts (display::kFontData)

Every font has 256 glyphs in code page 437 order. A glyph is found by the
Unicode character that src/machine/cp437.h (kToUnicode) gives for the byte,
looked up in the Unicode tables of the source fonts (PSF unicode tables of
console-setup's VGA fonts, the ISO 10646 encodings of the X11 misc-fixed PCF
fonts). The sources of each font are tried in turn, then look-alike
characters (▶ for ►); a glyph the source shares with another code page 437
character is passed over. A byte no source has stops the script.

  * Shade and block characters (B0h-B2h, DBh-DFh) are always drawn from their
    geometry, so that they tile seamlessly in every cell size.
  * Glyphs from a smaller cell are centred; box-drawing characters (B3h-DAh)
    have their outermost columns and rows repeated so that their lines still
    reach the sides of the cell.
  * A box-drawing character whose lines do not meet the cell edges where the
    font's own │ ║ ─ ═ do is redrawn from those lines, so that all join.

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
    """Centres g in a w x h cell, or None when its pixels do not fit. A glyph
    from a smaller cell that is drawn over the cell's full height (inverse
    glyphs, vertical lines) has its top and bottom rows repeated into the
    spare rows, and with stretch_columns its outermost columns too, so that
    lines that reach an edge still reach it. A glyph from a larger cell is
    cropped, moved as little as needed to keep all its pixels; box drawing
    from a taller cell loses bottom rows that only continue its lines."""
    gw, gh, rows = g
    if stretch_columns and gh > h and len(set(rows[h - 1:])) == 1:
        g = (gw, h, rows[:h])
        gw, gh, rows = g
    dx, dy = (w - gw) // 2, (h - gh) // 2
    used_rows = [y for y in range(gh) if rows[y]]
    used_cols = [x for x in range(gw) if any(pixel(g, x, y) for y in used_rows)]
    if used_rows:
        dy = min(max(dy, -used_rows[0]), h - 1 - used_rows[-1])
        dx = min(max(dx, -used_cols[0]), w - 1 - used_cols[-1])
        if used_rows[0] + dy < 0 or used_cols[0] + dx < 0:
            return None
    stretch_rows = gh < h and rows[0] != 0 and rows[-1] != 0
    stretch_columns = stretch_columns and gw < w

    def fn(x, y):
        sx, sy = x - dx, y - dy
        if stretch_columns:
            sx = min(max(sx, 0), gw - 1)
        if stretch_rows:
            sy = min(max(sy, 0), gh - 1)
        return pixel(g, sx, sy)

    return from_pixels(w, h, fn)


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


PCF_PROPERTIES, PCF_ACCELERATORS, PCF_METRICS, PCF_BITMAPS = 1, 2, 4, 8
PCF_BDF_ENCODINGS, PCF_BDF_ACCELERATORS = 32, 256


def read_pcf(path):
    """Reads an X11 PCF font whose encoding is ISO 10646 (Unicode)."""
    data = gzip.open(path).read() if path.endswith(".gz") else open(path, "rb").read()
    if data[:4] != b"\x01fcp":
        raise ValueError("%s: not a PCF font" % path)
    (count,) = struct.unpack_from("<I", data, 4)
    toc = {}
    for i in range(count):
        kind, fmt, size, offset = struct.unpack_from("<4I", data, 8 + 16 * i)
        toc[kind] = (fmt, offset)

    def table(kind):
        fmt, offset = toc[kind]
        (check,) = struct.unpack_from("<I", data, offset)
        if check != fmt:
            raise ValueError("%s: table %d has an inconsistent format" % (path, kind))
        order = ">" if fmt & 4 else "<"
        return fmt, offset + 4, order

    fmt, pos, o = table(PCF_METRICS)
    metrics = []  # (left bearing, right bearing, width, ascent, descent)
    if fmt & 0x100:
        (n,) = struct.unpack_from(o + "H", data, pos)
        for i in range(n):
            metrics.append(tuple(b - 0x80 for b in data[pos + 2 + 5 * i:pos + 7 + 5 * i]))
    else:
        (n,) = struct.unpack_from(o + "I", data, pos)
        for i in range(n):
            metrics.append(struct.unpack_from(o + "5h", data, pos + 4 + 12 * i))

    fmt, pos, o = table(PCF_BITMAPS)
    (n,) = struct.unpack_from(o + "I", data, pos)
    offsets = struct.unpack_from(o + "%dI" % n, data, pos + 4)
    bits_start = pos + 4 + 4 * n + 16
    pad = 1 << (fmt & 3)
    msb_bit_first = bool(fmt & 8)

    accel = PCF_BDF_ACCELERATORS if PCF_BDF_ACCELERATORS in toc else PCF_ACCELERATORS
    fmt_a, pos_a, oa = table(accel)
    font_ascent, font_descent = struct.unpack_from(oa + "2i", data, pos_a + 8)

    fmt, pos, o = table(PCF_BDF_ENCODINGS)
    min2, max2, min1, max1, _ = struct.unpack_from(o + "5h", data, pos)
    per_row = max2 - min2 + 1
    codes = struct.unpack_from(o + "%dH" % (per_row * (max1 - min1 + 1)), data, pos + 10)

    cell_w = max(m[2] for m in metrics)
    cell_h = font_ascent + font_descent
    glyphs, numbers = {}, {}
    for i, index in enumerate(codes):
        if index == 0xFFFF or index >= len(metrics):
            continue
        cp = ((min1 + i // per_row) << 8) | (min2 + i % per_row)
        left, right, _, ascent, descent = metrics[index]
        gw, gh = right - left, ascent + descent
        stride = ((gw + 7) // 8 + pad - 1) // pad * pad
        base = bits_start + offsets[index]
        on = set()
        for y in range(gh):
            row = data[base + y * stride:base + (y + 1) * stride]
            for x in range(gw):
                byte = row[x // 8]
                bit = (byte >> (7 - x % 8)) if msb_bit_first else (byte >> (x % 8))
                if bit & 1:
                    on.add((left + x, font_ascent - ascent + y))
        glyphs[cp] = from_pixels(cell_w, cell_h, lambda x, y: (x, y) in on)
        numbers[cp] = index
    name = os.path.basename(path).replace(".pcf.gz", "")
    return Font("misc-fixed " + name, cell_w, cell_h, glyphs, numbers)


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
    0x25AC: [0x2586],  # ▬ black rectangle: ▆
    0x2219: [0x00B7, 0x22C5],  # ∙ bullet operator: · ⋅
    0x2302: [0x2206],  # ⌂ house: ∆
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

BOX_DRAWING = range(0xB3, 0xDB)

# Arms of the box-drawing characters (up, down, left, right): 0 none,
# 1 single line, 2 double line.
BOX_ARMS = dict(zip(BOX_DRAWING, [
    (1, 1, 0, 0), (1, 1, 1, 0), (1, 1, 2, 0), (2, 2, 1, 0), (0, 2, 1, 0), (0, 1, 2, 0),
    (2, 2, 2, 0), (2, 2, 0, 0), (0, 2, 2, 0), (2, 0, 2, 0), (2, 0, 1, 0), (1, 0, 2, 0),
    (0, 1, 1, 0), (1, 0, 0, 1), (1, 0, 1, 1), (0, 1, 1, 1), (1, 1, 0, 1), (0, 0, 1, 1),
    (1, 1, 1, 1), (1, 1, 0, 2), (2, 2, 0, 1), (2, 0, 0, 2), (0, 2, 0, 2), (2, 0, 2, 2),
    (0, 2, 2, 2), (2, 2, 0, 2), (0, 0, 2, 2), (2, 2, 2, 2), (1, 0, 2, 2), (2, 0, 1, 1),
    (0, 1, 2, 2), (0, 2, 1, 1), (2, 0, 0, 1), (1, 0, 0, 2), (0, 1, 0, 2), (0, 2, 0, 1),
    (2, 2, 1, 1), (1, 1, 2, 2), (1, 0, 1, 0), (0, 1, 0, 1),
]))
SINGLE_V, DOUBLE_V, SINGLE_H, DOUBLE_H = 0xB3, 0xBA, 0xC4, 0xCD


def runs(bits):
    """The runs of set positions in a list of booleans, as (first, last)."""
    out, start = [], None
    for i, b in enumerate(list(bits) + [False]):
        if b and start is None:
            start = i
        elif not b and start is not None:
            out.append((start, i - 1))
            start = None
    return out


class BoxLines:
    """Where a font's plain lines │ ║ ─ ═ run: column runs of the vertical
    lines, row runs of the horizontal ones."""

    def __init__(self, glyphs):
        w, h = glyphs[SINGLE_V][0], glyphs[SINGLE_V][1]
        self.width, self.height = w, h
        self.v = {k: runs(pixel(glyphs[c], x, 0) for x in range(w))
                  for k, c in ((1, SINGLE_V), (2, DOUBLE_V))}
        self.h = {k: runs(pixel(glyphs[c], 0, y) for y in range(h))
                  for k, c in ((1, SINGLE_H), (2, DOUBLE_H))}
        if [len(self.v[1]), len(self.v[2]), len(self.h[1]), len(self.h[2])] != [1, 2, 1, 2]:
            raise SystemExit("the plain box-drawing lines of a font are not single and double")

    def edges(self, g, arms):
        """Whether g meets each edge exactly where its arms' lines do."""
        w, h = self.width, self.height
        up, down, left, right = arms
        want = lambda kind, spans, n: [kind != 0 and any(a <= i <= b for a, b in spans.get(kind, []))
                                       for i in range(n)]
        return ([bool(pixel(g, x, 0)) for x in range(w)] == want(up, self.v, w) and
                [bool(pixel(g, x, h - 1)) for x in range(w)] == want(down, self.v, w) and
                [bool(pixel(g, 0, y)) for y in range(h)] == want(left, self.h, h) and
                [bool(pixel(g, w - 1, y)) for y in range(h)] == want(right, self.h, h))

    def compose(self, arms):
        """Draws a box-drawing character whose lines are all single or that
        mixes single lines one way with double lines the other way."""
        up, down, left, right = arms
        across, along = max(left, right), max(up, down)
        if across == 2 and along == 2:
            raise SystemExit("double-line junctions are not composed")
        on = set()
        # Strokes of each direction, as ranges along the direction: a
        # stroke runs from the cell edge of each arm to the other lines.
        for vertical in (True, False):
            first, second = (up, down) if vertical else (left, right)
            others = (self.h if vertical else self.v).get(max(left, right) if vertical
                                                           else max(up, down), [])
            n = self.height if vertical else self.width
            lines = (self.v if vertical else self.h).get(max(first, second), [])
            if not lines:
                continue
            if first and second:
                span = (0, n - 1)
            elif not others:
                continue
            else:
                near, far = others[0], others[-1]
                both = (left and right) if vertical else (up and down)
                if first:  # from the top (or left) edge
                    span = (0, (near[1] if both and len(others) == 2 else far[1]))
                else:
                    span = ((far[0] if both and len(others) == 2 else near[0]), n - 1)
            for a, b in lines:
                for p in range(a, b + 1):
                    for q in range(span[0], span[1] + 1):
                        on.add((p, q) if vertical else (q, p))
        return from_pixels(self.width, self.height, lambda x, y: (x, y) in on)


def mend_box_drawing(glyphs, notes):
    """Redraws box-drawing characters whose lines do not meet the cell edges
    where the font's plain lines do, so that every character joins."""
    lines = BoxLines(glyphs)
    for code, arms in BOX_ARMS.items():
        if not lines.edges(glyphs[code], arms):
            glyphs[code] = lines.compose(arms)
            notes[code] = "composed from the font's lines"
            if not lines.edges(glyphs[code], arms):
                raise SystemExit("box-drawing character %02Xh does not join" % code)


# --- Building a font --------------------------------------------------------


class Target:
    """A font to build: its cell and its sources, tried in turn."""

    def __init__(self, name, width, height, sources):
        self.name = name
        self.width = width
        self.height = height
        self.sources = sources


def build(target, cp437):
    """Returns 256 glyphs and a note per byte that was not taken from the
    first source as it is."""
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
        found = None
        for cps in ([cp], ALIASES.get(cp, [])):
            for font in target.sources:
                for c in cps:
                    g = font.get(c)
                    if g is not None and not is_blank(g):
                        found = fit(g, w, h, code in BOX_DRAWING)
                    if found is not None:
                        if font is not target.sources[0] or c != cp:
                            notes[code] = "%s U+%04X" % (font.name, c)
                        break
                if found is not None:
                    break
            if found is not None:
                break
        if found is None:
            raise SystemExit("%s: no glyph for %02Xh U+%04X" % (target.name, code, cp))
        glyphs.append(found)
    mend_box_drawing(glyphs, notes)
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


def source_list(target):
    return ", ".join(f.name for f in target.sources)


TEXT_FONT_CPP = """\
// Generated by tools/fonts/make_fonts.py; do not edit.
// The machine's 8x16 text font in code page 437 order, 16 rows per glyph,
// leftmost pixel in bit 7. Sources: {sources}
// (console-setup's VGA fonts); licences in src/display/FONTS.md.
#include "machine/text_font.h"

namespace machine {{

// clang-format off
const std::array<uint8_t, 256 * 16> kTextFont8x16 = {{
{rows}
}};
// clang-format on

}}  // namespace machine
"""

FONT_DATA_H = """\
// Generated by tools/fonts/make_fonts.py; do not edit.
// The program's five bitmap fonts, 256 glyphs each in code page 437 order,
// stored one after another as one read-only data block. Sources:
{source_lines}
// Licences in src/display/FONTS.md.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace display {{

// One font of kFontData. A glyph is height rows of rowBytes bytes, top to
// bottom; a two-byte row is a little-endian word. firstBitMask is the
// leftmost pixel of a row, the next pixels are the bits below it.
struct BitmapFont {{
  int number;
  int width;
  int height;
  int rowBytes;
  uint16_t firstBitMask;
  size_t offset;  // of glyph 0 in kFontData

  constexpr size_t GlyphSize() const {{ return static_cast<size_t>(height) * rowBytes; }}
}};

inline constexpr std::array<BitmapFont, {count}> kBitmapFonts = {{{{
{layouts}
}}}};

inline constexpr size_t kFontDataSize = {total};
extern const std::array<uint8_t, kFontDataSize> kFontData;

// The font of a font number; numbers not in kBitmapFonts give font 0.
constexpr const BitmapFont& FontByNumber(int number) {{
  const BitmapFont* font0 = &kBitmapFonts[0];
  for (const BitmapFont& font : kBitmapFonts) {{
    if (font.number == number) return font;
    if (font.number == 0) font0 = &font;
  }}
  return *font0;
}}

// The bytes of one glyph.
inline std::span<const uint8_t> GlyphBytes(const BitmapFont& font, uint8_t code) {{
  return std::span<const uint8_t>(kFontData).subspan(font.offset + code * font.GlyphSize(),
                                                     font.GlyphSize());
}}

// One row of a glyph as a number whose bit firstBitMask is the leftmost pixel.
inline uint16_t GlyphRow(const BitmapFont& font, uint8_t code, int row) {{
  std::span<const uint8_t> bytes = GlyphBytes(font, code).subspan(row * font.rowBytes);
  return font.rowBytes == 1 ? bytes[0] : static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}}

}}  // namespace display
"""

FONT_DATA_CPP = """\
// Generated by tools/fonts/make_fonts.py; do not edit.
#include "display/font_data.h"

namespace display {{

// clang-format off
const std::array<uint8_t, kFontDataSize> kFontData = {{
{rows}
}};
// clang-format on

}}  // namespace display
"""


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

    def load(name):
        if name not in fonts:
            path = ("%s/%s.pcf.gz" % (MISC, name[len("misc-fixed "):])
                    if name.startswith("misc-fixed ") else "%s/%s.psf.gz" % (CONSOLE, name))
            fonts[name] = read_pcf(path) if path.endswith(".pcf.gz") else read_psf(path)
            fonts[name].mark_shared(cp437)
        return fonts[name]

    def target(name, w, h, *sources):
        return Target(name, w, h, [load(s) for s in sources])

    vga16 = ("FullGreek-VGA16", "Uni2-VGA16")
    text = target("text 8x16", 8, 16, *vga16)
    # Font number and font, in the order of the data block.
    program = [
        (10, target("font 10 (6x8)", 6, 8, "misc-fixed 5x8")),
        (0, target("font 0 (8x8)", 8, 8, "FullGreek-VGA8", "Uni2-VGA8", "misc-fixed 5x8")),
        (8, target("font 8 (8x14)", 8, 14, "Uni2-VGA14", "FullGreek-VGA16", "misc-fixed 8x13")),
        (9, target("font 9 (8x16)", 8, 16, *vga16)),
        (12, target("font 12 (12x20)", 12, 20, "misc-fixed 10x20")),
    ]

    def report(t, notes):
        for code in sorted(notes):
            print("%s %02Xh: %s" % (t.name, code, notes[code]))

    glyphs, notes = build(text, cp437)
    report(text, notes)
    write(os.path.join(root, "src/machine/text_font.cpp"),
          TEXT_FONT_CPP.format(sources=source_list(text), rows=emit_rows(glyphs, cp437, 16)))
    if preview_dir:
        preview(os.path.join(preview_dir, "text8x16.png"), glyphs)

    layouts, rows, source_lines, offset = [], [], [], 0
    for number, t in program:
        glyphs, notes = build(t, cp437)
        report(t, notes)
        row_bytes = 1 if t.width <= 8 else 2
        layouts.append("    {%d, %d, %d, %d, 0x%X, %d}," %
                       (number, t.width, t.height, row_bytes, 1 << (t.width - 1), offset))
        rows.append("    // %s\n" % t.name + emit_rows(glyphs, cp437, 16 if row_bytes == 1 else 20))
        source_lines.append("//   %s: %s" % (t.name, source_list(t)))
        offset += 256 * t.height * row_bytes
        if preview_dir:
            preview(os.path.join(preview_dir, "font%d.png" % number), glyphs)
    write(os.path.join(root, "src/display/font_data.h"),
          FONT_DATA_H.format(source_lines="\n".join(source_lines), count=len(program),
                             layouts="\n".join(layouts), total=offset))
    write(os.path.join(root, "src/display/font_data.cpp"),
          FONT_DATA_CPP.format(rows="\n".join(rows)))


if __name__ == "__main__":
    main()
