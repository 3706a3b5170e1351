#!/usr/bin/python3
"""Draws the bundled sample picture (samples/sample.tif): a small landscape
with sky, sun, hills and a lake, saved as an LZW TIFF with predictor.

Run: /usr/bin/python3 tools/samples/make_sample.py samples/sample.tif
"""
import math
import sys

from PIL import Image, ImageDraw

W, H = 640, 480
img = Image.new("RGB", (W, H))
px = img.load()
for y in range(H):
    t = y / (H * 0.62)
    for x in range(W):
        if t <= 1.0:
            r = int(40 + 180 * t)
            g = int(90 + 110 * t)
            b = int(200 - 40 * t)
        else:
            r, g, b = 30, 60, 110
        px[x, y] = (r, g, b)

d = ImageDraw.Draw(img)
d.ellipse((440, 70, 540, 170), fill=(255, 214, 90))
for i, (base, amp, colour) in enumerate(
        [(260, 40, (70, 120, 80)), (300, 30, (40, 95, 55)), (330, 18, (25, 70, 40))]):
    pts = [(0, H)]
    for x in range(0, W + 1, 8):
        pts.append((x, base - amp * math.sin(x / (90 + 30 * i) + i)))
    pts.append((W, H))
    d.polygon(pts, fill=colour)
d.rectangle((0, 360, W, H), fill=(35, 80, 140))
for y in range(362, H, 6):
    d.line((20 + (y * 37) % 200, y, 120 + (y * 53) % 300, y), fill=(90, 140, 200))
d.rectangle((120, 300, 150, 360), fill=(90, 60, 40))
d.ellipse((95, 240, 175, 310), fill=(30, 110, 50))
img.save(sys.argv[1], compression="tiff_lzw")
