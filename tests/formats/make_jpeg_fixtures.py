#!/usr/bin/python3
"""Makes the JPEG files the decoder is compared on, with third-party writers:
libjpeg-turbo's cjpeg and wrjpgcom, ImageMagick (/usr/bin/convert) and
Pillow, and the reference decoding of each by djpeg -dct int -nosmooth.

    make_jpeg_fixtures.py OUTDIR

Writes OUTDIR/*.jpg, their decodings OUTDIR/*.pnm and OUTDIR/manifest.txt
with one line per file: name, quality (0 when not known), reference name.
Files the decoder must refuse are listed in OUTDIR/refused.txt.
"""
import io
import os
import struct
import subprocess
import sys

from PIL import Image

CONVERT = "/usr/bin/convert"  # another "convert" may come first on PATH
CJPEG = "/usr/bin/cjpeg"
DJPEG = "/usr/bin/djpeg"
WRJPGCOM = "/usr/bin/wrjpgcom"


def run(*args, stdout=subprocess.DEVNULL):
    subprocess.run(args, check=True, stdout=stdout, stderr=subprocess.DEVNULL)


def main(out):
    os.makedirs(out, exist_ok=True)
    manifest = []
    refused = []

    def p(name):
        return os.path.join(out, name)

    def reference(name, quality):
        ref = name.rsplit(".", 1)[0] + ".pnm"
        with open(p(ref), "wb") as f:
            run(DJPEG, "-dct", "int", "-nosmooth", "-pnm", p(name), stdout=f)
        manifest.append((name, quality, ref))

    # Sources: a photo with fine detail, a smooth one, and small odd sizes.
    run(CONVERT, "-seed", "11", "rose:", "-resize", "203x141!", "-attenuate", "0.3", "+noise", "Gaussian",
        p("photo.ppm"))
    run(CONVERT, "-seed", "3", "-size", "97x61", "plasma:", p("plasma.ppm"))

    def cj(name, source, quality, *options):
        run(CJPEG, "-quality", str(quality), *options, "-outfile", p(name), p(source))
        reference(name, quality)

    for q in (10, 50, 75, 90, 95, 100):
        for sample in ("1x1", "2x1", "2x2"):
            cj(f"cj_q{q}_{sample}.jpg", "photo.ppm", q, "-sample", sample)
        cj(f"cj_q{q}_grey.jpg", "photo.ppm", q, "-grayscale")
    cj("cj_plasma_2x2.jpg", "plasma.ppm", 85, "-sample", "2x2")
    cj("cj_restart_rows.jpg", "photo.ppm", 85, "-restart", "1")
    cj("cj_restart_blocks.jpg", "photo.ppm", 85, "-restart", "5B", "-sample", "2x2")
    cj("cj_restart_grey.jpg", "photo.ppm", 85, "-restart", "3B", "-grayscale")
    cj("cj_norestart_blocks.jpg", "photo.ppm", 85, "-sample", "2x2")
    cj("cj_optimize.jpg", "photo.ppm", 80, "-optimize")
    cj("cj_baseline_q5.jpg", "photo.ppm", 5, "-baseline")
    for w, h in ((1, 1), (2, 3), (7, 9), (8, 8), (9, 7), (15, 16), (16, 15), (17, 17), (17, 1),
                 (1, 17), (13, 5)):
        src = f"small_{w}x{h}.ppm"
        run(CONVERT, "rose:", "-resize", f"{w}x{h}!", p(src))
        for sample in ("1x1", "2x1", "2x2"):
            cj(f"cj_{w}x{h}_{sample}.jpg", src, 90, "-sample", sample)
        cj(f"cj_{w}x{h}_grey.jpg", src, 90, "-grayscale")

    # ImageMagick.
    def im(name, quality, *options):
        run(CONVERT, p("photo.ppm"), "-quality", str(quality), *options, p(name))
        reference(name, quality)

    im("im_q85.jpg", 85)
    im("im_q92_422.jpg", 92, "-sampling-factor", "2x1")
    im("im_q75_444.jpg", 75, "-sampling-factor", "1x1")
    im("im_grey.jpg", 88, "-colorspace", "Gray")

    # Pillow, with EXIF and ICC segments.
    photo = Image.open(p("photo.ppm"))
    icc = b"\0" * 128 + b"acsp" + bytes(range(256)) * 4  # only carried, never read
    exif = Image.Exif()
    exif[0x010F] = "QuollTest"
    for q, sub in ((75, 0), (80, 1), (95, 2), (85, 2)):
        name = f"pil_q{q}_sub{sub}.jpg"
        photo.save(p(name), quality=q, subsampling=sub)
        reference(name, q)
    photo.save(p("pil_exif_icc.jpg"), quality=90, exif=exif.tobytes(), icc_profile=icc)
    reference("pil_exif_icc.jpg", 90)
    photo.convert("L").save(p("pil_grey.jpg"), quality=90)
    reference("pil_grey.jpg", 90)

    # A comment segment and a 128-byte preamble.
    with open(p("comment.jpg"), "wb") as f:
        run(WRJPGCOM, "-comment", "Ein Kommentar", p("cj_q90_2x2.jpg"), stdout=f)
    reference("comment.jpg", 90)
    with open(p("cj_q90_2x1.jpg"), "rb") as f:
        data = f.read()
    with open(p("preamble.jpg"), "wb") as f:
        f.write(b"MacBinary".ljust(128, b"\x01") + data)
    manifest.append(("preamble.jpg", 90, "cj_q90_2x1.pnm"))

    # Width 4000 is read; 4001 is refused.
    for w in (4000, 4001):
        run(CONVERT, "-size", f"{w}x8", "gradient:red-blue", p(f"wide{w}.ppm"))
        run(CJPEG, "-quality", "90", "-outfile", p(f"wide{w}.jpg"), p(f"wide{w}.ppm"))
    reference("wide4000.jpg", 90)
    refused.append("wide4001.jpg")

    # Codings the decoder does not read.
    run(CJPEG, "-progressive", "-outfile", p("progressive.jpg"), p("photo.ppm"))
    run(CJPEG, "-arithmetic", "-outfile", p("arithmetic.jpg"), p("photo.ppm"))
    refused += ["progressive.jpg", "arithmetic.jpg"]
    # 12-bit and lossless frames: a baseline file with its frame header changed.
    base = bytearray(open(p("cj_q75_1x1.jpg"), "rb").read())
    sof = base.index(b"\xff\xc0")
    twelve = bytearray(base)
    twelve[sof + 1] = 0xC1
    twelve[sof + 4] = 12
    open(p("precision12.jpg"), "wb").write(twelve)
    lossless = bytearray(base)
    lossless[sof + 1] = 0xC3
    open(p("lossless.jpg"), "wb").write(lossless)
    refused += ["precision12.jpg", "lossless.jpg"]

    with open(p("manifest.txt"), "w") as f:
        for name, quality, ref in manifest:
            f.write(f"{name} {quality} {ref}\n")
    with open(p("refused.txt"), "w") as f:
        for name in refused:
            f.write(name + "\n")


if __name__ == "__main__":
    main(sys.argv[1])
