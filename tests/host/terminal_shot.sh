#!/bin/sh
# Shows a file's bytes in a terminal and takes a picture of its window.
#   terminal_shot.sh BYTES OUT.png WIDTHxHEIGHT xterm|kitty [terminal options...]
# Run under an X server (xvfb-run). The terminal sits at the screen's top
# left without border, padding or scroll bar, so its text area starts at
# 0,0; the picture (cut to WIDTHxHEIGHT) is taken once two screenshots in a
# row agree, after the bytes are written. OUT.png.window gets the window's
# width and height in pixels.
set -eu
bytes=$1 out=$2 size=$3 terminal=$4
shift 4
for tool in "$terminal" xwd xwininfo convert; do
  command -v "$tool" >/dev/null || { echo "$tool missing (tools/deps.sh test)" >&2; exit 2; }
done
work=$(mktemp -d)
pid=""
# The terminal may still be writing its cache while it goes: wait for it,
# and never let the clean-up decide the result.
trap 'if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
rm -rf "$work" 2>/dev/null || true' EXIT
show="printf '\033[?25l'; cat '$bytes'; touch '$work/written'; exec sleep 120"
case "$terminal" in
  xterm)
    xterm -b 0 -w 0 +sb -bg black -fg white "$@" -geometry +0+0 -e sh -c "$show" &
    ;;
  kitty)
    # Its own configuration and cache only, and software OpenGL.
    XDG_CONFIG_HOME="$work" XDG_CACHE_HOME="$work" KITTY_CONFIG_DIRECTORY="$work" \
      LIBGL_ALWAYS_SOFTWARE=1 kitty --config NONE -o window_padding_width=0 \
      -o placement_strategy=top-left -o remember_window_size=no -o background=black \
      -o cursor_blink_interval=0 "$@" sh -c "$show" >"$work/kitty.log" 2>&1 &
    ;;
  *)
    echo "unknown terminal $terminal" >&2
    exit 2
    ;;
esac
pid=$!
tries=0
until [ -f "$work/written" ]; do
  tries=$((tries + 1))
  [ $tries -gt 300 ] && { echo "$terminal did not show the bytes" >&2; exit 1; }
  sleep 0.1
done
previous=""
for _ in $(seq 40); do
  sleep 0.25
  xwd -root -silent | convert xwd:- -crop "$size+0+0" +repage "PNG24:$work/shot.png"
  sum=$(md5sum <"$work/shot.png")
  if [ "$sum" = "$previous" ]; then
    cp "$work/shot.png" "$out"
    xwininfo -root -tree | sed -n "s/.*(\"$terminal\" .*)  *\([0-9]*\)x\([0-9]*\)+.*/\1 \2/p" |
      head -1 >"$out.window"
    exit 0
  fi
  previous=$sum
done
echo "the $terminal window did not settle" >&2
exit 1
