#!/usr/bin/python3
"""Writes PCX and BMP files with ImageMagick, netpbm and Pillow (and a few
by hand where no Debian tool writes the variant: padded PCX lines, runs
across lines, RLE8 deltas, top-down bitmaps) into DIR, each with the pixels
an independent decoder makes of it:

  NAME.rgb  the pixels as R, G, B bytes, row by row from the top
  NAME.idx  the palette indices (only when Pillow reads the file as "P",
            with those pixels)
  NAME.pal  Pillow's palette for them, R, G, B per entry

and DIR/manifest.txt with one line per file: NAME WIDTH HEIGHT DECODER.
A missing tool is an error that names its Debian package."""
import os
import shutil
import struct
import subprocess
import sys

try:
    from PIL import Image
except ImportError:
    sys.exit("Pillow is missing: install the Debian package python3-pil")

CONVERT = "/usr/bin/convert"
for tool, package in [(CONVERT, "imagemagick"), ("ppmtopcx", "netpbm"), ("pcxtoppm", "netpbm"),
                      ("ppmtobmp", "netpbm"), ("bmptoppm", "netpbm")]:
    if shutil.which(tool) is None:
        sys.exit(f"{tool} is missing: install the Debian package {package}")

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
W, H = 37, 23  # odd sizes: padded lines and rows show


def path(name):
    return os.path.join(out, name)


def run(args, stdout=None):
    subprocess.run(args, check=True, stdout=stdout, stderr=subprocess.DEVNULL)


# Source pictures: every pixel differs from its neighbours in both axes.
rgb = Image.new("RGB", (W, H))
px = rgb.load()
for y in range(H):
    for x in range(W):
        px[x, y] = ((x * 7 + y) % 256, (y * 11 + x * 3) % 256, ((x + y) * 5) % 256)
grey = rgb.convert("L")
ramp = Image.new("L", (256, 3))
ramp.putdata([x if y != 1 else 255 - x for y in range(3) for x in range(256)])
bilevel = rgb.convert("1")
sources = {
    "rgb": rgb, "grey": grey, "ramp": ramp, "bw": bilevel,
    "p200": rgb.quantize(200), "p16": rgb.quantize(16), "p7": rgb.quantize(7),
    "p4": rgb.quantize(4),
}
for name, im in sources.items():
    im.save(path(f"src_{name}.png"))
    im.convert("RGB").save(path(f"src_{name}.ppm"))
bilevel.save(path("src_bw.pbm"))

made = []  # (file, decoder)


def convert(src, name, *options, prefix="", decoder="netpbm"):
    run([CONVERT, path(f"src_{src}.png"), *options, prefix + path(name)])
    made.append((name, decoder))


def netpbm(tool, src, name, *options, ext="ppm"):
    with open(path(name), "wb") as f:
        run([tool, *options, path(f"src_{src}.{ext}")], stdout=f)
    made.append((name, "netpbm"))


def pillow(src, mode, name):
    im = sources[src]
    (im if im.mode == mode else im.convert(mode)).save(path(name))
    made.append((name, "netpbm"))


# ---- PCX
convert("rgb", "im_rgb.pcx")
convert("p200", "im_p200.pcx")
convert("p16", "im_p16.pcx")
convert("grey", "im_grey.pcx")
convert("bw", "im_bw.pcx")
netpbm("ppmtopcx", "p16", "nb_planar16.pcx")
netpbm("ppmtopcx", "p16", "nb_packed16.pcx", "-packed")
netpbm("ppmtopcx", "p7", "nb_planar8.pcx")
netpbm("ppmtopcx", "p4", "nb_planar4.pcx")
netpbm("ppmtopcx", "p16", "nb_8bit.pcx", "-8bit")
netpbm("ppmtopcx", "rgb", "nb_24bit.pcx", "-24bit")
netpbm("ppmtopcx", "bw", "nb_bw.pcx")
netpbm("ppmtopcx", "ramp", "nb_ramp.pcx")
pillow("bw", "1", "pil_1.pcx")
pillow("grey", "L", "pil_grey.pcx")
pillow("ramp", "L", "pil_ramp.pcx")
pillow("p200", "P", "pil_p200.pcx")
pillow("rgb", "RGB", "pil_rgb.pcx")


def pcx_runs(line):
    out_bytes = bytearray()
    i = 0
    while i < len(line):
        n = 1
        while n < 63 and i + n < len(line) and line[i + n] == line[i]:
            n += 1
        if n == 1 and line[i] < 0xC0:
            out_bytes.append(line[i])
        else:
            out_bytes += bytes([0xC0 | n, line[i]])
        i += n
    return out_bytes


def hand_pcx(name, im, bytes_per_line, across_lines):
    """An 8-bit PCX whose lines are padded to bytes_per_line; with
    across_lines the whole image is coded as one stream, so runs go on from
    one line into the next."""
    w, h = im.size
    header = bytearray(128)
    header[0:4] = bytes([10, 5, 1, 8])
    struct.pack_into("<hhhhHH", header, 4, 0, 0, w - 1, h - 1, 72, 72)
    header[65] = 1
    struct.pack_into("<HH", header, 66, bytes_per_line, 1)
    raw = im.tobytes()
    lines = [raw[y * w:(y + 1) * w] + bytes([raw[y * w + w - 1]]) * (bytes_per_line - w)
             for y in range(h)]
    body = pcx_runs(b"".join(lines)) if across_lines else b"".join(pcx_runs(l) for l in lines)
    pal = im.getpalette()[:768]
    with open(path(name), "wb") as f:
        f.write(header + body + bytes([12]) + bytes(pal + [0] * (768 - len(pal))))
    made.append((name, "netpbm"))


hand_pcx("hand_pad128.pcx", sources["p200"], 128, False)
hand_pcx("hand_across.pcx", sources["p200"], 40, True)

# ---- BMP
convert("rgb", "im3_rgb.bmp", prefix="BMP3:")
convert("p200", "im3_p200.bmp", prefix="BMP3:")
convert("p16", "im3_p16.bmp", prefix="BMP3:")
convert("grey", "im3_grey.bmp", prefix="BMP3:")
convert("bw", "im3_bw.bmp", prefix="BMP3:")
# netpbm refuses ImageMagick's run-length rows (they code the padded row)
# and Pillow's decoder stops short at an end of bitmap: ImageMagick decodes.
convert("p200", "im3_rle.bmp", "-compress", "RLE", prefix="BMP3:", decoder="imagemagick")
convert("p16", "im3_rle16.bmp", "-type", "Palette", "-compress", "RLE", prefix="BMP3:",
        decoder="imagemagick")
convert("rgb", "im_v5_rgb.bmp")
convert("p16", "im_v5_p16.bmp")
for bpp, src in [("24", "rgb"), ("8", "p200"), ("4", "p16"), ("1", "bw")]:
    netpbm("ppmtobmp", src, f"nb_{bpp}.bmp", "-bpp", bpp)
pillow("bw", "1", "pil_1.bmp")
pillow("grey", "L", "pil_grey.bmp")
pillow("p200", "P", "pil_p200.bmp")
pillow("rgb", "RGB", "pil_rgb.bmp")


def bmp_file(name, w, h, bits, compression, table, data, decoder):
    offset = 14 + 40 + len(table)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, bits, compression, len(data), 2835, 2835,
                       len(table) // 4, 0)
    head = b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset)
    with open(path(name), "wb") as f:
        f.write(head + info + table + data)
    made.append((name, decoder))


def bmp_table(im):
    pal = im.getpalette()[:768]
    pal += [0] * (768 - len(pal))
    return b"".join(bytes([pal[3 * i + 2], pal[3 * i + 1], pal[3 * i], 0]) for i in range(256))


# Top-down bitmaps: a negative height, rows from the top.
p200 = sources["p200"]
stride8 = (W + 3) // 4 * 4
rows8 = [p200.tobytes()[y * W:(y + 1) * W].ljust(stride8, b"\0") for y in range(H)]
bmp_file("hand_topdown8.bmp", W, -H, 8, 0, bmp_table(p200), b"".join(rows8), "pillow")
stride24 = (W * 3 + 3) // 4 * 4
bgr = rgb.tobytes("raw", "BGR")
rows24 = [bgr[y * W * 3:(y + 1) * W * 3].ljust(stride24, b"\0") for y in range(H)]
bmp_file("hand_topdown24.bmp", W, -H, 24, 0, b"", b"".join(rows24), "pillow")

# RLE8 with every escape: runs, absolute runs of odd and even length with
# their pad byte, early ends of rows, a delta across rows, end of bitmap
# before the last rows.
rle = bytearray()
rle += bytes([5, 1, 0, 3, 2, 3, 4, 0, 0, 4, 4, 5, 6, 7, 0, 0])  # row 0 (bottom)
rle += bytes([0, 2, 3, 1, 2, 9])  # delta: right 3, up 1 -> row 1 at x 3; run
rle += bytes([0, 2, 4, 2])  # delta: right 4, up 2 -> row 3 at x 16
rle += bytes([21, 7, 0, 0])  # row 3 to its end
rle += bytes([37, 8, 0, 0])  # row 4 full
rle += bytes([0, 37]) + bytes(range(100, 137)) + b"\0" + bytes([0, 0])  # row 5 absolute, odd
rle += bytes([0, 1, 0, 0])  # end of bitmap: rows 6.. stay 0 (ImageMagick reads two bytes on)
palette = Image.new("P", (1, 1))
palette.putpalette([(i * 37) % 256 for i in range(768)])
bmp_file("hand_rle_escapes.bmp", W, 10, 8, 1, bmp_table(palette), bytes(rle), "imagemagick")

# ---- the reference decodings
with open(path("manifest.txt"), "w") as manifest:
    for name, decoder in made:
        target = path(name + ".rgb")
        try:
            im = Image.open(path(name))
            im.load()
        except Exception:
            im = None
        if decoder == "netpbm":
            tool = "pcxtoppm" if name.endswith(".pcx") else "bmptoppm"
            ppm = subprocess.run([tool, path(name)], check=False, capture_output=True).stdout
            if not ppm:
                decoder = "pillow"
            else:
                ref = Image.open(__import__("io").BytesIO(ppm)).convert("RGB")
        if decoder == "imagemagick":
            ref = Image.open(__import__("io").BytesIO(subprocess.run(
                [CONVERT, path(name), "-depth", "8", "PPM:-"], check=True, capture_output=True).stdout))
            ref = ref.convert("RGB")
        if decoder == "pillow":
            ref = im.convert("RGB")
        with open(target, "wb") as f:
            f.write(ref.tobytes())
        # Pillow's indices where its pixels are the reference's (its run-length
        # decoder differs at deltas and early ends).
        if im is not None and im.mode == "P" and im.convert("RGB").tobytes() == ref.tobytes():
            with open(path(name + ".idx"), "wb") as f:
                f.write(im.tobytes())
            with open(path(name + ".pal"), "wb") as f:
                f.write(bytes(im.getpalette()))
        manifest.write(f"{name} {ref.size[0]} {ref.size[1]} {decoder}\n")
