#!/usr/bin/env bash
# The Epson Stylus at 360 dpi: one 4000 x 3000 RGB image on A4 beside
# Ghostscript's LQ-850 driver (24-pin ESC/P at 360 x 360 dpi) printing the
# same pixels at the same size and place, in one run. column_graphics_bench
# times ours in-process; Ghostscript is timed as a whole process (median of
# seven) on a page that reads the raw pixels. Prints the ratio ours / peer
# and both output sizes.
#   bench/column_graphics_peers.sh [build-dir]     (a non-sanitizer build)
set -euo pipefail
build="${1:-build-bench}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
command -v gs >/dev/null || { echo "gs missing (package ghostscript)" >&2; exit 1; }

QUOLL_PRINT_RGB="$work/image.rgb" "$build/column_graphics_bench" --benchmark_format=json \
  --benchmark_repetitions=5 --benchmark_report_aggregates_only=true >"$work/ours.json"
# 210 x 157.5 mm with its top edge 227.25 mm above the bottom of A4.
cat >"$work/page.ps" <<PS
%!PS
<< /PageSize [595.28 841.89] >> setpagedevice
0 197.6 translate 595.28 446.46 scale
/DeviceRGB setcolorspace
<< /ImageType 1 /Width 4000 /Height 3000 /BitsPerComponent 8 /Decode [0 1 0 1 0 1]
   /ImageMatrix [4000 0 0 -3000 0 3000] /DataSource ($work/image.rgb) (r) file >> image
showpage
PS
times=()
for _ in 1 2 3 4 5 6 7; do
  start=$(date +%s%N)
  gs -q -dBATCH -dNOPAUSE --permit-file-read="$work/" -sDEVICE=lq850 -r360x360 \
    -o "$work/peer.lq" "$work/page.ps"
  end=$(date +%s%N)
  times+=($(((end - start) / 1000)))
done
peer=$(printf '%s\n' "${times[@]}" | sort -n | sed -n 4p | awk '{printf "%.3f", $1 / 1000}')
python3 - "$work/ours.json" "$peer" "$(stat -c %s "$work/peer.lq")" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
median = next(r for r in runs if r["name"].endswith("_median"))
ours, peer = median["real_time"], float(sys.argv[2])
print(f"Stylus 360 dpi A4: ours {ours:.1f} ms, gs lq850 {peer:.1f} ms, ratio {ours / peer:.2f}")
print(f"output bytes: ours {int(median['bytes_out'])}, gs lq850 {sys.argv[3]}")
PY
