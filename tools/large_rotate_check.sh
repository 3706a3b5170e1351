#!/usr/bin/env bash
# The large-image run of the quarter turn: a 12000 x 9000 RGB image (324 MB)
# made by ImageMagick from a known pattern, loaded with QUOLL_HEAP=64M so
# that most of it lives in the swap file, turned by 90 degrees with Alt-F1
# and saved as an uncompressed TIFF. Checks spot rows of the result against
# the pattern, that the swap file is gone afterwards, and prints the wall
# time and the peak memory of the process.
#   tools/large_rotate_check.sh [quoll binary]   (a non-sanitizer build)
set -euo pipefail
quoll="$(realpath "${1:-build-bench/quoll}")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/pics" "$work/tmp" "$work/home"
width=12000 height=9000

# The pattern: pixel (x, y) with k = y mod 256 is (5x + k, k, 3x + 7k) mod
# 256, except that pixel 0 of each row carries the row number.
/usr/bin/python3 - "$work/big.rgb" "$width" "$height" <<'PY'
import sys
path, W, H = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
rows = []
for k in range(256):
    b = bytearray(3 * W)
    b[0::3] = bytes((x * 5 + k) & 255 for x in range(W))
    b[1::3] = bytes([k]) * W
    b[2::3] = bytes((x * 3 + 7 * k) & 255 for x in range(W))
    rows.append(bytes(b))
with open(path, "wb") as f:
    for y in range(H):
        f.write(bytes([y & 255, y >> 8, 77]) + rows[y % 256][3:])
PY
/usr/bin/convert -size "${width}x${height}" -depth 8 "rgb:$work/big.rgb" -compress none \
  "$work/pics/big.tif"
rm "$work/big.rgb"

cd "$work/pics"
QUOLL_ADAPTER=vesa QUOLL_HOME="$work/home" "$(dirname "$0")/first_setup.sh" "$quoll"
/usr/bin/time -v env QUOLL_HEAP=64M QUOLL_DISPLAY=none QUOLL_ADAPTER=vesa \
  QUOLL_KEYS='{Alt-F1}S{Enter}{Enter}TURNED.TIF{Enter}UI{Esc}' \
  QUOLL_DRIVES="D=$work/pics;E=$work/tmp" QUOLL_HOME="$work/home" TMPDIR="$work/tmp" \
  "$quoll" /Q big.tif >"$work/out.txt" 2>"$work/time.txt" || {
  cat "$work/time.txt"
  echo "quoll failed" >&2
  exit 1
}
grep -E 'Elapsed|Maximum resident' "$work/time.txt"
if [[ -n "$(ls -A "$work/tmp")" ]]; then
  echo "FAIL: the swap file is still there: $(ls "$work/tmp")" >&2
  exit 1
fi
echo "swap file deleted"

/usr/bin/python3 - "$work/pics" "$width" "$height" <<'PY'
import os, sys
from PIL import Image
folder, W, H = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
name = next(n for n in os.listdir(folder) if n.upper() == "TURNED.TIF")
Image.MAX_IMAGE_PIXELS = None
im = Image.open(os.path.join(folder, name))
assert im.size == (H, W), im.size
def source(x, y):
    if x == 0:
        return (y & 255, y >> 8, 77)
    k = y % 256
    return ((5 * x + k) & 255, k, (3 * x + 7 * k) & 255)
bad = 0
for i in (0, 1, 2, 7, 5999, 11998, 11999):
    row = im.crop((0, i, H, i + 1)).tobytes()
    # Destination row i is source column i read from the bottom up.
    want = b"".join(bytes(source(i, H - 1 - j)) for j in range(H))
    if row != want:
        bad += 1
        print(f"FAIL: row {i} differs")
print("spot rows match" if bad == 0 else f"{bad} rows differ")
sys.exit(1 if bad else 0)
PY
