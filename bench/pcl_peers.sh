#!/usr/bin/env bash
# PCL at 300 dpi of one 4000 x 3000 RGB image on A4 beside ImageMagick's
# PCL writer on the same pixels, in one run:
#  - print_bench times our LaserJet IIP/III driver in-process into a print
#    file (median of five);
#  - whole processes, median of seven each, taken in turn: quoll loading the
#    image's TIFF and printing it through the print key with the LaserJet
#    configured, and `convert x.tif -density 300 pcl:x.pcl`.
# Prints the ratios ours / peer and the output sizes.
#   bench/pcl_peers.sh [build-dir]     (a non-sanitizer build with quoll)
set -euo pipefail
build="$(realpath "${1:-build-bench}")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
command -v convert >/dev/null || { echo "convert missing (package imagemagick)" >&2; exit 1; }
mkdir -p "$work/pics" "$work/home" "$work/tmp"

QUOLL_PRINT_PPM="$work/image.ppm" QUOLL_PRINT_CFG="$work/home/quoll.cfg" "$build/print_bench" \
  --benchmark_filter=Pcl --benchmark_format=json --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true >"$work/ours.json"
convert "$work/image.ppm" -compress none "$work/pics/image.tif"

# Microseconds of one run of the command.
micros() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s%N)
  echo $(((end - start) / 1000))
}
quoll_print() {
  rm -f "$work/pics/image.prn"
  (cd "$work/pics" && QUOLL_DISPLAY=none QUOLL_ADAPTER=vga QUOLL_HOME="$work/home" \
    QUOLL_DRIVES="D=$work/pics" TMPDIR="$work/tmp" \
    QUOLL_KEYS='D{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Esc}' "$build/quoll" /Q image.tif)
}
ours=() peer=()
for _ in 1 2 3 4 5 6 7; do
  ours+=("$(micros quoll_print)")
  peer+=("$(micros convert "$work/pics/image.tif" -density 300 pcl:"$work/peer.pcl")")
done
median() { printf '%s\n' "$@" | sort -n | sed -n 4p | awk '{printf "%.3f", $1 / 1000}'; }
[[ -s "$work/pics/image.prn" ]] || { echo "quoll wrote no print file" >&2; exit 1; }
python3 - "$work/ours.json" "$(median "${peer[@]}")" "$(median "${ours[@]}")" \
  "$(stat -c %s "$work/peer.pcl")" "$(stat -c %s "$work/pics/image.prn")" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
median = next(r for r in runs if r["name"].endswith("_median"))
inproc, peer, whole = median["real_time"], float(sys.argv[2]), float(sys.argv[3])
print(f"PCL 300 dpi A4, in-process: ours {inproc:.1f} ms, ImageMagick {peer:.1f} ms, "
      f"ratio {inproc / peer:.2f}")
print(f"PCL 300 dpi A4, whole processes: quoll {whole:.1f} ms, ImageMagick {peer:.1f} ms, "
      f"ratio {whole / peer:.2f}")
print(f"output bytes: ours {int(median['bytes_out'])} (quoll {sys.argv[5]}), "
      f"ImageMagick {sys.argv[4]}")
PY
