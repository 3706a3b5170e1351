#!/usr/bin/python3
"""Makes the TIFF files the reader is compared on, with third-party writers:
ImageMagick (/usr/bin/convert), libtiff's tiffcp and Pillow.

    make_tiff_fixtures.py OUTDIR

Writes OUTDIR/*.tif (and carriers .eps/.exe) and OUTDIR/manifest.txt with one
line per file: name, directory to read, and the plain TIFF a carrier holds.
"""
import os
import struct
import subprocess
import sys

CONVERT = "/usr/bin/convert"  # another "convert" may come first on PATH
TIFFCP = "/usr/bin/tiffcp"


def run(*args):
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def main(out):
    os.makedirs(out, exist_ok=True)
    manifest = []

    def p(name):
        return os.path.join(out, name)

    def im(name, source, *options):
        run(CONVERT, *source, *options, p(name))
        manifest.append((name, 0, ""))

    rgb = ["rose:"]  # 70 x 46 colour photo
    big = ["rose:", "-resize", "211x137!"]  # rows that span several strips
    grey = ["-size", "53x31", "gradient:black-white", "-rotate", "90"]
    plasma = ["-seed", "7", "-size", "45x38", "plasma:"]

    # ImageMagick: compressions, predictor, strips, depths, kinds, byte orders.
    for comp, tag in (("None", "none"), ("RLE", "packbits"), ("LZW", "lzw")):
        im(f"im_rgb_{tag}.tif", rgb, "-compress", comp)
    im("im_rgb_lzw_pred.tif", big, "-compress", "LZW", "-define", "tiff:predictor=2")
    for rows in (1, 3, 16):
        im(f"im_rgb_lzw_rps{rows}.tif", big, "-compress", "LZW",
           "-define", f"tiff:rows-per-strip={rows}")
    im("im_rgb_packbits_rps5.tif", big, "-compress", "RLE", "-define", "tiff:rows-per-strip=5")
    for depth in (1, 2, 4, 8):
        for comp in ("None", "LZW", "RLE"):
            im(f"im_grey{depth}_{comp.lower()}.tif", grey, "-colorspace", "Gray",
               "-depth", str(depth), "-compress", comp)
    im("im_bilevel_miniswhite.tif", grey, "-threshold", "50%", "-depth", "1", "-type", "Bilevel",
       "-define", "quantum:polarity=min-is-white", "-compress", "None")
    im("im_grey8_miniswhite.tif", grey, "-colorspace", "Gray", "-depth", "8",
       "-define", "quantum:polarity=min-is-white", "-compress", "LZW")
    im("im_palette8_lzw.tif", plasma, "-colors", "200", "-type", "Palette", "-compress", "LZW")
    im("im_palette4_none.tif", plasma, "-colors", "16", "-type", "Palette", "-depth", "4",
       "-compress", "None")
    im("im_palette8_pred.tif", plasma, "-colors", "100", "-type", "Palette", "-compress", "LZW",
       "-define", "tiff:predictor=2")
    im("im_cmyk_none.tif", rgb, "-colorspace", "CMYK", "-compress", "None")
    im("im_cmyk_lzw.tif", rgb, "-colorspace", "CMYK", "-compress", "LZW")
    for endian in ("MSB", "LSB"):
        order = ["-endian", endian, "-define", f"tiff:endian={endian.lower()}"]
        im(f"im_rgb_{endian.lower()}.tif", rgb, *order, "-compress", "LZW")
        im(f"im_grey4_{endian.lower()}.tif", grey, "-colorspace", "Gray", "-depth", "4",
           *order, "-compress", "None")
        im(f"im_palette8_{endian.lower()}.tif", plasma, "-colors", "64", "-type", "Palette",
           *order, "-compress", "RLE")
    im("im_rgb_plane_none.tif", rgb, "-interlace", "plane", "-compress", "None")
    im("im_rgb_plane_lzw.tif", big, "-interlace", "plane", "-compress", "LZW",
       "-define", "tiff:predictor=2")

    # Several images in one file: each directory is read in turn.
    run(CONVERT, "-respect-parentheses", *rgb, "(", *grey, "-colorspace", "Gray", "-depth", "8",
        ")", "(", *plasma, "-colors", "32",
        "-type", "Palette", ")", "-compress", "LZW", p("im_multi.tif"))
    for d in range(3):
        manifest.append(("im_multi.tif", d, ""))

    # tiffcp: compressions, planes, strips, byte orders.
    base = p("im_rgb_none.tif")
    greybase = p("im_grey8_none.tif")
    for comp in ("none", "packbits", "lzw", "lzw:2"):
        tag = comp.replace(":", "_pred")
        for src, kind in ((base, "rgb"), (greybase, "grey8")):
            name = f"cp_{kind}_{tag}.tif"
            run(TIFFCP, "-c", comp, src, p(name))
            manifest.append((name, 0, ""))
    for comp in ("none", "lzw:2", "packbits"):
        name = f"cp_rgb_separate_{comp.replace(':', '_pred')}.tif"
        run(TIFFCP, "-p", "separate", "-c", comp, base, p(name))
        manifest.append((name, 0, ""))
    for rows in (1, 7):
        name = f"cp_rgb_lzw_r{rows}.tif"
        run(TIFFCP, "-c", "lzw", "-r", str(rows), base, p(name))
        manifest.append((name, 0, ""))
    for order in ("B", "L"):
        name = f"cp_rgb_lzw_{order}.tif"
        run(TIFFCP, f"-{order}", "-c", "lzw", base, p(name))
        manifest.append((name, 0, ""))
    name = "cp_bilevel_fill_lsb.tif"
    run(TIFFCP, "-f", "lsb2msb", "-c", "packbits", p("im_grey1_none.tif"), p(name))
    manifest.append((name, 0, ""))
    # Fax codings of a WhiteIsZero bilevel image, strips of several rows.
    for comp, tag in (("g3", "g3"), ("g3:2d", "g3_2d"), ("g4", "g4")):
        name = f"cp_fax_{tag}.tif"
        run(TIFFCP, "-c", comp, "-r", "13", p("im_bilevel_miniswhite.tif"), p(name))
        manifest.append((name, 0, ""))
    name = "cp_cmyk_packbits.tif"
    run(TIFFCP, "-c", "packbits", p("im_cmyk_none.tif"), p(name))
    manifest.append((name, 0, ""))

    # Pillow's writer (with libtiff for the compressed kinds).
    from PIL import Image
    rose = Image.open(base).convert("RGB")
    for mode in ("RGB", "L", "P", "1", "CMYK"):
        img = rose.convert(mode) if mode != "P" else rose.convert("P", palette=Image.ADAPTIVE)
        for comp in (None, "tiff_lzw", "packbits"):
            if mode == "1" and comp == "tiff_lzw":
                continue
            name = f"pil_{mode.lower()}_{comp or 'none'}.tif"
            if comp:
                img.save(p(name), compression=comp)
            else:
                img.save(p(name))
            manifest.append((name, 0, ""))

    # Extra samples (alpha, associated or not), dropped on reading: the
    # colour samples read as libtiff gives them.
    im("im_rgba_lzw.tif", rgb, "-alpha", "set", "-channel", "A", "-evaluate", "set", "40%",
       "+channel", "-compress", "LZW")
    im("im_rgba_assoc_none.tif", rgb, "-alpha", "set", "-channel", "A", "-evaluate", "set", "70%",
       "+channel", "-define", "tiff:alpha=associated", "-compress", "None")
    im("im_greya8_packbits.tif", grey, "-colorspace", "Gray", "-depth", "8", "-alpha", "set",
       "-channel", "A", "-evaluate", "set", "50%", "+channel", "-compress", "RLE")
    im("im_greya4_none.tif", grey, "-colorspace", "Gray", "-depth", "4", "-alpha", "set",
       "-channel", "A", "-evaluate", "set", "50%", "+channel", "-compress", "None")
    for comp in ("none", "lzw:2"):
        name = f"cp_rgba_separate_{comp.replace(':', '_pred')}.tif"
        run(TIFFCP, "-p", "separate", "-c", comp, p("im_rgba_lzw.tif"), p(name))
        manifest.append((name, 0, ""))
    for mode in ("RGBA", "LA"):
        name = f"pil_{mode.lower()}_lzw.tif"
        rose.convert(mode).save(p(name), compression="tiff_lzw")
        manifest.append((name, 0, ""))

    # Files the reader refuses or reads by a mend, not in the manifest: a
    # tiled file, and a short text libtiff stores inside its entry.
    run(TIFFCP, "-t", "-w", "32", "-l", "32", "-c", "lzw", base, p("cp_rgb_tiled.tif"))
    for order, name in (("-L", "cp_grey8_bob.tif"), ("-B", "cp_grey8_bob_mm.tif")):
        run(TIFFCP, order, "-c", "none", greybase, p(name))
        run("/usr/bin/tiffset", "-s", "315", "Bob", p(name))

    # Carriers: a DOS EPS file with a TIFF preview, and a TIFF behind an
    # executable with its length in the last two bytes.
    plain = "im_rgb_lzw.tif"
    with open(p(plain), "rb") as f:
        tiff = f.read()
    postscript = (b"%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 70 46\n"
                  b"newpath 0 0 moveto 70 0 lineto 70 46 lineto closepath fill\n%%EOF\n")
    header_size = 30
    ps_offset = header_size
    tiff_offset = ps_offset + len(postscript) + 3  # not aligned on purpose
    eps = struct.pack("<IIIIIIIH", 0xC6D3D0C5, ps_offset, len(postscript), 0, 0,
                      tiff_offset, len(tiff), 0xFFFF)
    eps += postscript + b"\0\0\0" + tiff
    with open(p("carrier.eps"), "wb") as f:
        f.write(eps)
    manifest.append(("carrier.eps", 0, plain))
    stub = b"MZ" + bytes(range(256)) * 3 + b"program"
    assert len(tiff) < 65536
    with open(p("carrier.exe"), "wb") as f:
        f.write(stub + tiff + struct.pack("<H", len(tiff)))
    manifest.append(("carrier.exe", 0, plain))

    with open(p("manifest.txt"), "w") as f:
        for name, directory, plain_name in manifest:
            f.write(f"{name} {directory} {plain_name or '-'}\n")


if __name__ == "__main__":
    main(sys.argv[1])
