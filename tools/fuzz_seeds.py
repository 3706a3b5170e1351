#!/usr/bin/python3
"""Seeds for the fuzz targets from the files the interoperability tests make
with third-party writers, cut to each target's input layout.

    fuzz_seeds.py FIXTURES CORPORA

Runs the TIFF and fax fixture generators of tests/formats into FIXTURES,
then fills CORPORA/<target>/: whole files for the TIFF readers, raw strips
(behind the parameter bytes each harness reads first) for the LZW, fax and
Packbits decoders. The committed seeds of fuzz/seeds/<target>/ are copied by
tools/fuzz.sh beside these.
"""
import glob
import os
import shutil
import struct
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
GENERATORS = {"tiff": "make_tiff_fixtures.py", "fax": "ccitt_fixtures.py"}
WHOLE_FILE_TARGETS = ("tiff_reader_fuzz", "tiff_load_draw_fuzz")
STRIPS_PER_FILE = 2
REVERSED = bytes(int(f"{b:08b}"[::-1], 2) for b in range(256))


def first_directory(data):
    """Tag -> tuple of values of a TIFF's first IFD (integer types only)."""
    e = "<" if data[:2] == b"II" else ">"
    ifd = struct.unpack(e + "I", data[4:8])[0]
    n = struct.unpack(e + "H", data[ifd:ifd + 2])[0]
    tags = {}
    for k in range(n):
        entry = data[ifd + 2 + 12 * k:ifd + 14 + 12 * k]
        tag, typ, count = struct.unpack(e + "HHI", entry[:8])
        size = {1: 1, 3: 2, 4: 4}.get(typ)
        if size is None or count == 0:
            continue
        if count * size <= 4:
            raw = entry[8:8 + count * size]
        else:
            at = struct.unpack(e + "I", entry[8:12])[0]
            raw = data[at:at + count * size]
        code = {1: "B", 2: "H", 4: "I"}[size]
        if len(raw) == count * size:
            tags[tag] = struct.unpack(e + code * count, raw)
    return tags


def strips(data, tags):
    offsets, counts = tags.get(273, ()), tags.get(279, ())
    return [data[o:o + c] for o, c in zip(offsets, counts)][:STRIPS_PER_FILE]


def seeds_of(path):
    """(target, bytes) pairs cut from one TIFF file."""
    data = open(path, "rb").read()
    if data[:2] not in (b"II", b"MM"):
        return []
    tags = first_directory(data)
    one = lambda tag, default: tags.get(tag, (default,))[0]
    compression, width = one(259, 1), one(256, 1)
    samples, bits, predictor = one(277, 1), one(258, 1), one(317, 1)
    fill_order, t4options = one(266, 1), one(292, 0)
    out = []
    for strip in strips(data, tags):
        if fill_order == 2:
            strip = strip.translate(REVERSED)
        if compression == 5:
            row_bytes = (width * samples * bits + 7) // 8
            head = bytes([min(255, max(0, row_bytes - 1) // 4), (samples - 1) % 4,
                          1 if predictor == 2 else 0])
            out.append(("tiff_lzw_fuzz", head + strip))
        elif compression in (2, 3, 4):
            w = min(width, 8192) - 1
            mode = 0 if compression == 2 else 2 if t4options & 1 else 1
            head = bytes([w & 0xFF, (w >> 8) & 0x1F, mode])
            target = "ccitt_g4_fuzz" if compression == 4 else "ccitt_g3_fuzz"
            out.append((target, head + strip))
        elif compression == 32773:
            out.append(("packbits_fuzz", bytes([len(strip) % 256]) + strip))
    return out


def main(fixtures, corpora):
    files = []
    for kind, script in GENERATORS.items():
        out = os.path.join(fixtures, kind)
        subprocess.run(["/usr/bin/python3", os.path.join(ROOT, "tests", "formats", script), out],
                       check=True, stdout=subprocess.DEVNULL)
        files += sorted(glob.glob(os.path.join(out, "*.tif")))
        files += sorted(glob.glob(os.path.join(out, "*.eps")) + glob.glob(os.path.join(out, "*.exe")))
    files += sorted(glob.glob(os.path.join(ROOT, "samples", "*.tif")))
    counts = {}
    for target in WHOLE_FILE_TARGETS:
        os.makedirs(os.path.join(corpora, target), exist_ok=True)
    for path in files:
        stem = os.path.basename(os.path.dirname(path)) + "_" + os.path.basename(path)
        for target in WHOLE_FILE_TARGETS:
            shutil.copyfile(path, os.path.join(corpora, target, stem))
            counts[target] = counts.get(target, 0) + 1
        if not path.endswith(".tif"):
            continue
        for k, (target, seed) in enumerate(seeds_of(path)):
            os.makedirs(os.path.join(corpora, target), exist_ok=True)
            with open(os.path.join(corpora, target, f"{stem}.{k}"), "wb") as f:
                f.write(seed)
            counts[target] = counts.get(target, 0) + 1
    for target in sorted(counts):
        print(f"seeds for {target}: {counts[target]} from the interoperability files")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
