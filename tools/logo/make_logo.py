#!/usr/bin/python3
"""Makes the start-up logo, a small 16-colour Intel-order TIFF, and writes it
as a C++ constant to src/formats/logo_image.cpp.

    tools/logo/make_logo.py
"""
import io
import os

from PIL import Image, ImageDraw, ImageFont

W, H = 320, 112
root = os.path.join(os.path.dirname(__file__), "..", "..")

# A 16-entry palette: a blue ramp for the background, white and gold.
palette = []
for i in range(12):
    palette += [8 + 6 * i, 16 + 9 * i, 64 + 15 * i]
palette += [255, 255, 255, 250, 200, 40, 30, 30, 60, 0, 0, 0]
img = Image.new("P", (W, H))
img.putpalette(palette + [0] * (768 - len(palette)))
draw = ImageDraw.Draw(img)
for y in range(H):
    draw.line([(0, y), (W, y)], fill=min(11, y * 12 // H))
# The name in large block letters: the bitmap font scaled up.
font = ImageFont.load_default()
word = Image.new("1", (40, 12))
ImageDraw.Draw(word).text((2, 0), "QUOLL", fill=1, font=font)
big = word.resize((40 * 6, 12 * 6), Image.NEAREST)
img.paste(14, (24, 10), big)
img.paste(12, (20, 6), big)
draw.rectangle([0, 0, W - 1, H - 1], outline=13)

buffer = io.BytesIO()
img.save(buffer, format="TIFF", compression="packbits")
data = buffer.getvalue()
assert data[:2] == b"II"

lines = ["// The start-up logo: a 320 x 112 16-colour TIFF (Packbits), made by",
         "// tools/logo/make_logo.py. Do not edit.",
         '#include "formats/logo_image.h"', "", "namespace formats {", "",
         "const uint8_t kLogoTiff[] = {"]
for i in range(0, len(data), 16):
    lines.append("    " + ", ".join(f"0x{b:02X}" for b in data[i:i + 16]) + ",")
lines += ["};", "const size_t kLogoTiffSize = sizeof(kLogoTiff);", "", "}  // namespace formats", ""]
with open(os.path.join(root, "src", "formats", "logo_image.cpp"), "w") as f:
    f.write("\n".join(lines))
print(len(data), "bytes")
