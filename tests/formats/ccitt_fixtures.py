#!/usr/bin/python3
"""Makes fax-coded TIFF files with third-party writers: Ghostscript's fax
devices, libtiff's tiffcp and fax2tiff, ImageMagick and Pillow.

    ccitt_fixtures.py OUTDIR

Writes OUTDIR/*.tif and OUTDIR/manifest.txt with one file name a line.
"""
import os
import struct
import subprocess
import sys

CONVERT = "/usr/bin/convert"  # another "convert" may come first on PATH
TIFFCP = "/usr/bin/tiffcp"
GS = "/usr/bin/gs"
FAX2TIFF = "/usr/bin/fax2tiff"

# A page of text, lines and shapes: runs of every length, both colours.
PAGE = """%!PS
/Times-Roman findfont 11 scalefont setfont
0 1 38 { /i exch def 20 760 i 19 mul sub moveto
  (Fax page line ) show i 10 string cvs show
  ( - Schwarze und weisse Laeufe aller Laengen, 0123456789) show } for
/Helvetica-Bold findfont 40 scalefont setfont 60 40 moveto (QUOLL) show
4 setlinewidth 300 30 moveto 590 90 lineto stroke
400 120 60 0 360 arc fill
0 0 moveto 612 0 lineto 612 4 lineto 0 4 lineto closepath fill
showpage
"""


def run(*args):
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def strips(path):
    """The raw strips of a little-endian or big-endian single-image TIFF."""
    data = open(path, "rb").read()
    e = "<" if data[:2] == b"II" else ">"
    ifd = struct.unpack(e + "I", data[4:8])[0]
    n = struct.unpack(e + "H", data[ifd:ifd + 2])[0]
    tags = {}
    for k in range(n):
        tag, typ, count, value = struct.unpack(e + "HHII", data[ifd + 2 + 12 * k:ifd + 14 + 12 * k])
        if tag not in (273, 279):
            continue
        size = {3: 2, 4: 4}[typ]
        if count * size <= 4:
            raw = data[ifd + 10 + 12 * k:ifd + 14 + 12 * k]
        else:
            raw = data[value:value + count * size]
        fmt = e + ("H" if size == 2 else "I") * count
        tags[tag] = struct.unpack(fmt, raw[:count * size])
    return [data[o:o + c] for o, c in zip(tags[273], tags[279])]


def main(out):
    os.makedirs(out, exist_ok=True)
    names = []

    def p(name):
        return os.path.join(out, name)

    ps = p("page.ps")
    with open(ps, "w") as f:
        f.write(PAGE)
    for device in ("tiffg3", "tiffg32d", "tiffg4", "tiffcrle"):
        name = f"gs_{device}.tif"
        run(GS, "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", f"-sDEVICE={device}", "-r100",
            "-g850x1100", f"-sOutputFile={p(name)}", ps)
        names.append(name)
    # A bilevel picture for the other writers.
    plain = p("plain.tif")
    run(GS, "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=tiffg4", "-r75",
        "-g620x820", f"-sOutputFile={p('src.tif')}", ps)
    run(TIFFCP, "-c", "none", p("src.tif"), plain)
    for comp, tag in (("g3", "g3"), ("g3:2d", "g32d"), ("g3:2d:fill", "g32dfill"), ("g4", "g4")):
        for rows, suffix in (("100000", ""), ("37", "_rps37")):
            name = f"tiffcp_{tag}{suffix}.tif"
            run(TIFFCP, "-c", comp, "-r", rows, plain, p(name))
            names.append(name)
    run(TIFFCP, "-c", "g4", "-f", "lsb2msb", plain, p("tiffcp_g4_lsb.tif"))
    names.append("tiffcp_g4_lsb.tif")
    # Compression 2 in a BlackIsZero file: ImageMagick.
    for comp, tag in (("Group4", "g4"), ("Fax", "fax")):
        name = f"im_{tag}.tif"
        run(CONVERT, plain, "-compress", comp, p(name))
        names.append(name)
    run(CONVERT, "-size", "333x77", "pattern:checkerboard", "-monochrome", "-compress", "Group4",
        p("im_checker_g4.tif"))
    names.append("im_checker_g4.tif")
    # Pillow labels bilevel images BlackIsZero.
    from PIL import Image
    picture = Image.open(plain).convert("1")
    for comp in ("group4", "group3", "tiff_ccitt"):
        name = f"pil_{comp}.tif"
        picture.save(p(name), compression=comp)
        names.append(name)
    # fax2tiff from raw Group 3 and Group 4 streams.
    run(TIFFCP, "-c", "g3", "-r", "100000", plain, p("raw_src_g3.tif"))
    with open(p("page.g3"), "wb") as f:
        f.write(b"".join(strips(p("raw_src_g3.tif"))))
    # Default output: Group 3 two-dimensional, EOL-aligned, LSB2MSB fill order.
    for options, tag in ((["-r", "64"], "g32d"), (["-5", "-p", "-m"], "g3"), (["-8"], "g4")):
        name = f"fax2tiff_{tag}.tif"
        run(FAX2TIFF, "-M", "-1", "-X", "620", *options, "-o", p(name), p("page.g3"))
        names.append(name)
    with open(p("manifest.txt"), "w") as f:
        f.write("\n".join(names) + "\n")


if __name__ == "__main__":
    main(sys.argv[1])
