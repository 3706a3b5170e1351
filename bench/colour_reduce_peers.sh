#!/usr/bin/env bash
# Colour reduction beside ImageMagick and pngquant, whole processes on the
# same image in the same run:
#   bench/colour_reduce_peers.sh QUOLL_BINARY [WIDTHxHEIGHT] [KEYS] [IMAGE]
# Makes a photo-like RGB TIFF (IMAGE: "mixed", ImageMagick's rose enlarged
# with a plasma layer for fine detail, the default; "rose"; "plasma"), reduces it to 256 colours with error diffusion
# through quoll's key script (default: median cut, Floyd-Steinberg) and
# saves it as TIFF; ImageMagick runs "-dither FloydSteinberg -colors 256"
# from and to TIFF, pngquant from and to PNG. Prints seconds of each and
# the ratio to ImageMagick, and the PSNR of each result against the source.
set -euo pipefail

quoll="$(realpath "$1")"
size="${2:-4000x3000}"
default_keys="OM256{Enter}F"
keys="${3:-$default_keys}"
image="${4:-mixed}"
for tool in convert compare pngquant; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (Debian packages imagemagick, pngquant)" >&2; exit 1; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/pics" "$work/tmp" "$work/home"
# The configuration a first start writes, so that the timed run meets the
# viewer and not the set-up dialog.
QUOLL_ADAPTER=vga QUOLL_HOME="$work/home" "$(dirname "$0")/../tools/first_setup.sh" "$quoll"
cd "$work/pics"
case "$image" in
  rose) convert rose: -resize "$size!" -depth 8 -type TrueColor -compress none photo.tif ;;
  plasma) convert -size "$size" -seed 7 plasma:fractal -blur 0x2 -depth 8 -type TrueColor \
    -compress none photo.tif ;;
  *) convert rose: -resize "$size!" \( -size "$size" -seed 7 plasma:fractal -blur 0x2 \) \
    -compose blend -define compose:args=70 -composite -depth 8 -type TrueColor -compress none photo.tif ;;
esac
convert photo.tif photo.png

seconds() {
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}

run_quoll() {
  env QUOLL_DISPLAY=none QUOLL_ADAPTER=vga QUOLL_HEAP=2G \
    QUOLL_KEYS="${keys}S{Enter}{Enter}OUT.TIF{Enter}UI{Esc}" \
    QUOLL_DRIVES="D=$work/pics;E=$work/tmp" QUOLL_HOME="$work/home" TMPDIR="$work/tmp" \
    "$quoll" /Q photo.tif
}

t_quoll=$(seconds run_quoll)
t_magick=$(seconds convert photo.tif -dither FloydSteinberg -colors 256 -compress none magick.tif)
t_pngquant=$(seconds pngquant --force --output pngquant.png 256 photo.png)

psnr() { compare -metric PSNR photo.tif "$1" null: 2>&1 || true; }
printf '%-12s %8.3f s  ratio to ImageMagick %5.2f  PSNR %s dB\n' \
  quoll "$t_quoll" "$(echo "$t_quoll / $t_magick" | bc -l)" "$(psnr out.tif)"
printf '%-12s %8.3f s  ratio to ImageMagick %5.2f  PSNR %s dB\n' \
  ImageMagick "$t_magick" 1 "$(psnr magick.tif)"
printf '%-12s %8.3f s  ratio to ImageMagick %5.2f  PSNR %s dB\n' \
  pngquant "$t_pngquant" "$(echo "$t_pngquant / $t_magick" | bc -l)" "$(psnr pngquant.png)"
