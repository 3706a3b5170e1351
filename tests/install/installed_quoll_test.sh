#!/usr/bin/env bash
# Installs the build into a temporary prefix and runs the installed quoll
# from another directory as a user would: the syntax with /?, then the
# README's headless example key script on the installed sample, which must
# end with exit code 0 and leave a snapshot showing the sample.
#   installed_quoll_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build="$1"
source="$2"
python=/usr/bin/python3
if ! "$python" -c 'import PIL' 2> /dev/null; then
  echo "Pillow is missing: install the Debian package python3-pil" >&2
  exit 1
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" > /dev/null
for program in quoll selektor slide; do
  [[ -x "$work/prefix/bin/$program" ]] || { echo "bin/$program was not installed" >&2; exit 1; }
done
sample="$work/prefix/share/quoll/sample.tif"
[[ -f "$sample" ]] || { echo "the sample was not installed" >&2; exit 1; }

mkdir -p "$work/elsewhere" "$work/home"
cd "$work/elsewhere"
export QUOLL_DISPLAY=none QUOLL_HOME="$work/home"
syntax="$("$work/prefix/bin/quoll" '/?')" || { echo "quoll /? failed" >&2; exit 1; }
grep -q '^Syntax:' <<< "$syntax" || { echo "quoll /? printed no syntax: $syntax" >&2; exit 1; }

# A first start runs the set-up dialog; the README's key script starts at the
# viewer, as tools/run.sh's runs do once tools/first_setup.sh has answered it.
"$source/tools/first_setup.sh" "$work/prefix/bin/quoll"

# The key script of the README's first command.
keys="$(sed -n "s/^ *QUOLL_KEYS='\([^']*\)' tools\/run\.sh\$/\1/p" "$source/README.md")"
[[ -n "$keys" ]] || { echo "README.md has no example key script for tools/run.sh" >&2; exit 1; }
snapshot="$(sed -n 's/.*{snap \([^}]*\)}.*/\1/p' <<< "$keys")"
code=0
QUOLL_KEYS="$keys" "$work/prefix/bin/quoll" "$sample" > out.txt 2> err.txt || code=$?
if [[ $code -ne 0 ]]; then
  echo "the README's key script ended with exit code $code" >&2
  cat err.txt >&2
  exit 1
fi
# The picture is the sample at 1:1; only the program's title box covers a
# small part of it.
"$python" - "$snapshot" "$sample" << 'PY'
import sys
from PIL import Image
shown = Image.open(sys.argv[1]).convert("RGB")
sample = Image.open(sys.argv[2]).convert("RGB")
if shown.size != sample.size:
    sys.exit(f"snapshot is {shown.size}, the sample {sample.size}")
a, b = shown.getdata(), sample.getdata()
same = sum(1 for p, q in zip(a, b) if p == q) / len(a)
if same < 0.95:
    sys.exit(f"only {same:.1%} of the snapshot's pixels are the sample's")
PY
