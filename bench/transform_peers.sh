#!/usr/bin/env bash
# The geometric commands against their peers on the same 4000 x 3000 RGB
# pixels in one run: transform_bench times ours (and a memcpy of the image),
# Pillow is timed in-process, and libvips (one thread) as whole processes
# on its own .v file, less the start-up of a process that copies a 1 x 1
# image. Prints each ratio ours / peer.
#   bench/transform_peers.sh [build-dir]     (a non-sanitizer build)
set -euo pipefail
build="${1:-build-bench}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

QUOLL_TRANSFORM_PPM="$work/image.ppm" "$build/transform_bench" \
  --benchmark_format=json --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  >"$work/ours.json"

export VIPS_CONCURRENCY=1
vips copy "$work/image.ppm" "$work/image.v"
vips black "$work/tiny.v" 1 1
# The median of seven runs of a command, in milliseconds.
median_ms() {
  local times=()
  for _ in 1 2 3 4 5 6 7; do
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null
    end=$(date +%s%N)
    times+=($(((end - start) / 1000)))
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n 4p | awk '{printf "%.3f", $1 / 1000}'
}
copy=$(median_ms vips copy "$work/tiny.v" "$work/out.v")
rot=$(median_ms vips rot "$work/image.v" "$work/out.v" d90)
nearest=$(median_ms vips resize "$work/image.v" "$work/out.v" 0.25 --kernel nearest)
reduce=$(median_ms vips reduce "$work/image.v" "$work/out.v" 4 4 --kernel linear)
flop=$(median_ms vips flip "$work/image.v" "$work/out.v" horizontal)
# The sharpening kernel of the filter menu and a 5 x 5 box, in integers.
printf '3 3 6 0\n0 -1 0\n-1 10 -1\n0 -1 0\n' >"$work/sharpen.mat"
printf '5 5 25 0\n1 1 1 1 1\n1 1 1 1 1\n1 1 1 1 1\n1 1 1 1 1\n1 1 1 1 1\n' >"$work/box.mat"
conv=$(median_ms vips conv "$work/image.v" "$work/out.v" "$work/sharpen.mat" --precision integer)
box=$(median_ms vips conv "$work/image.v" "$work/out.v" "$work/box.mat" --precision integer)

/usr/bin/python3 - "$work" "$copy" "$rot" "$nearest" "$reduce" "$flop" "$conv" "$box" <<'PY'
import json, sys, timeit
from PIL import Image
work, copy, rot, nearest, reduce, flop, conv, box = sys.argv[1], *map(float, sys.argv[2:])
ours = {b["run_name"].split("/")[0]: b["real_time"] for b in
        json.load(open(f"{work}/ours.json"))["benchmarks"] if b.get("aggregate_name") == "median"}
im = Image.open(f"{work}/image.ppm")
im.load()
def pillow(f):
    return min(timeit.repeat(f, number=1, repeat=7)) * 1000
peers = {
    "Pillow transpose ROTATE_270 (90 deg clockwise)": ("Rotate90", pillow(lambda: im.transpose(Image.Transpose.ROTATE_270))),
    "Pillow transpose ROTATE_90 (270 deg clockwise)": ("Rotate270", pillow(lambda: im.transpose(Image.Transpose.ROTATE_90))),
    "Pillow transpose ROTATE_180": ("Rotate180", pillow(lambda: im.transpose(Image.Transpose.ROTATE_180))),
    "Pillow transpose FLIP_LEFT_RIGHT": ("Mirror", pillow(lambda: im.transpose(Image.Transpose.FLIP_LEFT_RIGHT))),
    "Pillow transpose FLIP_TOP_BOTTOM": ("Flip", pillow(lambda: im.transpose(Image.Transpose.FLIP_TOP_BOTTOM))),
    "Pillow resize 1000x750 BILINEAR": ("Resample", pillow(lambda: im.resize((1000, 750), Image.Resampling.BILINEAR))),
    "Pillow resize 1000x750 NEAREST": ("Scale", pillow(lambda: im.resize((1000, 750), Image.Resampling.NEAREST))),
    "vips rot d90, less start-up": ("Rotate90", rot - copy),
    "vips flip horizontal, less start-up": ("Mirror", flop - copy),
    "vips reduce 4 4 linear, less start-up": ("Resample", reduce - copy),
    "vips resize 0.25 nearest, less start-up": ("Scale", nearest - copy),
    "vips conv 3x3 sharpen integer, less start-up": ("Sharpen", conv - copy),
    "vips conv 5x5 box integer, less start-up": ("Mean5", box - copy),
    "memcpy of the image": ("Mirror", ours["Memcpy"]),
    "memcpy of the image ": ("Flip", ours["Memcpy"]),
    "memcpy of the image  ": ("Invert", ours["Memcpy"]),
    "memcpy of the image   ": ("ToGrey", ours["Memcpy"]),
    "the image read from the store and written back": ("Invert", ours["StoreCopy"]),
    "the image read from the store and written back ": ("ToGrey", ours["StoreCopy"]),
}
print(f"{'ours':10} {'ms':>8}   {'peer':48} {'ms':>8}   ratio")
for peer, (name, ms) in peers.items():
    print(f"{name:10} {ours[name]:8.2f}   {peer:48} {ms:8.2f}   {ours[name] / ms:5.2f}")
print(f"(the vips start-up taken off: {copy:.2f} ms; vips reads its image mapped from a file and writes its result to one)")
PY
