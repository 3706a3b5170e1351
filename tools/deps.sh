#!/usr/bin/env bash
# Makes sure the Debian packages a purpose needs are installed.
#   tools/deps.sh build   - to build and run QUOLL
#   tools/deps.sh test    - to build and run every test (peers, Xvfb, ...)
# As root it installs what is missing; otherwise it prints the one apt-get
# line to run and fails.
set -euo pipefail

build_packages=(cmake g++ make pkg-config libsdl2-dev zlib1g-dev)
test_packages=(libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
  xvfb xauth imagemagick libtiff-tools libtiff-dev netpbm python3 python3-pil
  libjpeg-turbo-progs libturbojpeg0-dev giflib-tools libgif-dev gifsicle ghostscript libstb-dev
  libvips-tools pngquant bc util-linux mount libsixel-bin libsixel-dev xterm xfonts-base x11-apps x11-utils kitty
  tmux xdotool)

purpose="${1:-build}"
wanted=("${build_packages[@]}")
if [[ "$purpose" == test ]]; then wanted+=("${test_packages[@]}"); fi

missing=()
for p in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

if [[ $(id -u) -eq 0 ]]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "QUOLL needs these Debian packages; install them with:" >&2
  echo "  sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
