#!/usr/bin/env bash
# Colour PostScript of one 4000 x 3000 RGB image on A4 beside libtiff's
# tiff2ps on the same pixels in one run: print_bench times ours in-process,
# tiff2ps is timed as a whole process (median of seven) on a TIFF of the
# pixels. Prints the ratio ours / peer and both output sizes.
#   bench/print_peers.sh [build-dir]     (a non-sanitizer build)
source "$(dirname "$0")/peer_timing.sh"
require_tool tiff2ps libtiff-tools

QUOLL_PRINT_PPM="$work/image.ppm" time_ours "$build/print_bench" --benchmark_filter=PostScript
convert "$work/image.ppm" "$work/image.tif"
peer_ps() { tiff2ps -w 8.27 -h 6.2 "$work/image.tif" >"$work/peer.ps"; }
report_beside "colour PostScript A4" tiff2ps "$(peer_median_ms peer_ps)" "$work/peer.ps"
