#!/bin/sh
# Shows a file's bytes in an xterm and takes a picture of its window.
#   xterm_shot.sh BYTES OUT.png WIDTHxHEIGHT [xterm options...]
# Run under an X server (xvfb-run). The xterm sits at the screen's top left
# without border or scroll bar, so its text area starts at 0,0; the picture
# is taken once two screenshots in a row agree, after the bytes are written.
set -eu
bytes=$1 out=$2 size=$3
shift 3
for tool in xterm xwd convert; do
  command -v "$tool" >/dev/null || { echo "$tool missing (tools/deps.sh test)" >&2; exit 2; }
done
work=$(mktemp -d)
pid=""
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT
xterm -b 0 -w 0 +sb -bg black -fg white "$@" -geometry +0+0 \
  -e sh -c "printf '\033[?25l'; cat '$bytes'; touch '$work/written'; exec sleep 120" &
pid=$!
tries=0
until [ -f "$work/written" ]; do
  tries=$((tries + 1))
  [ $tries -gt 300 ] && { echo "xterm did not show the bytes" >&2; exit 1; }
  sleep 0.1
done
previous=""
for _ in $(seq 40); do
  sleep 0.25
  xwd -root -silent | convert xwd:- -crop "$size+0+0" +repage "$work/shot.png"
  sum=$(md5sum <"$work/shot.png")
  [ "$sum" = "$previous" ] && { cp "$work/shot.png" "$out"; exit 0; }
  previous=$sum
done
echo "the xterm window did not settle" >&2
exit 1
