#!/usr/bin/env bash
# The Epson Stylus at 360 dpi: one 4000 x 3000 RGB image on A4 beside
# Ghostscript's LQ-850 driver (24-pin ESC/P at 360 x 360 dpi) printing the
# same pixels at the same size and place, in one run. column_graphics_bench
# times ours in-process; Ghostscript is timed as a whole process (median of
# seven) on a page that reads the raw pixels. Prints the ratio ours / peer
# and both output sizes.
#   bench/column_graphics_peers.sh [build-dir]     (a non-sanitizer build)
source "$(dirname "$0")/peer_timing.sh"
require_tool gs ghostscript

QUOLL_PRINT_PPM="$work/image.ppm" time_ours "$build/column_graphics_bench"
# The page reads the pixels without the PPM header.
tail -c $((4000 * 3000 * 3)) "$work/image.ppm" >"$work/image.rgb"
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
peer_lq() {
  gs -q -dBATCH -dNOPAUSE --permit-file-read="$work/" -sDEVICE=lq850 -r360x360 \
    -o "$work/peer.lq" "$work/page.ps"
}
report_beside "Stylus 360 dpi A4" "gs lq850" "$(peer_median_ms peer_lq)" "$work/peer.lq"
