#!/usr/bin/python3
"""Decodes an image file with one peer and writes its pixels as R, G, B
bytes, rows from the top:  peer_decode.py pillow|imagemagick|netpbm FILE OUT
Prints the width and height. A missing tool names its Debian package."""
import io
import shutil
import subprocess
import sys

peer, name, out = sys.argv[1:4]
try:
    from PIL import Image
except ImportError:
    sys.exit("Pillow is missing: install the Debian package python3-pil")
if peer == "pillow":
    im = Image.open(name)
else:
    if peer == "imagemagick":
        command, package = ["/usr/bin/convert", name, "-depth", "8", "PPM:-"], "imagemagick"
    else:
        tool = "pcxtoppm" if name.lower().endswith(".pcx") else "bmptoppm"
        command, package = [tool, name], "netpbm"
    if shutil.which(command[0]) is None:
        sys.exit(f"{command[0]} is missing: install the Debian package {package}")
    im = Image.open(io.BytesIO(subprocess.run(command, check=True, capture_output=True).stdout))
im = im.convert("RGB")
with open(out, "wb") as f:
    f.write(im.tobytes())
print(im.size[0], im.size[1])
