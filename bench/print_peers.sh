#!/usr/bin/env bash
# Colour PostScript of one 4000 x 3000 RGB image on A4 beside libtiff's
# tiff2ps on the same pixels in one run: print_bench times ours in-process,
# tiff2ps is timed as a whole process (median of seven) on a TIFF of the
# pixels. Prints the ratio ours / peer and both output sizes.
#   bench/print_peers.sh [build-dir]     (a non-sanitizer build)
set -euo pipefail
build="${1:-build-bench}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
command -v tiff2ps >/dev/null || { echo "tiff2ps missing (package libtiff-tools)" >&2; exit 1; }

QUOLL_PRINT_PPM="$work/image.ppm" "$build/print_bench" --benchmark_format=json \
  --benchmark_repetitions=5 --benchmark_report_aggregates_only=true >"$work/ours.json"
convert "$work/image.ppm" "$work/image.tif"
times=()
for _ in 1 2 3 4 5 6 7; do
  start=$(date +%s%N)
  tiff2ps -w 8.27 -h 6.2 "$work/image.tif" >"$work/peer.ps"
  end=$(date +%s%N)
  times+=($(((end - start) / 1000)))
done
peer=$(printf '%s\n' "${times[@]}" | sort -n | sed -n 4p | awk '{printf "%.3f", $1 / 1000}')
python3 - "$work/ours.json" "$peer" "$(stat -c %s "$work/peer.ps")" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
median = next(r for r in runs if r["name"].endswith("_median"))
ours, peer = median["real_time"], float(sys.argv[2])
print(f"colour PostScript A4: ours {ours:.1f} ms, tiff2ps {peer:.1f} ms, ratio {ours / peer:.2f}")
print(f"output bytes: ours {int(median['bytes_out'])}, tiff2ps {sys.argv[3]}")
PY
