#!/usr/bin/env bash
# Answers the set-up dialog of a first start with its defaults, so that a
# scripted run starts at the viewer: when the program directory holds no
# configuration yet, the viewer runs once headless and writes it.
#   tools/first_setup.sh QUOLL_BINARY
# The program directory and the adapter are the ones the later runs use
# (QUOLL_HOME, QUOLL_ADAPTER and the other host settings are passed on).
#
# The key script is Enter on everything: the adapter found, the proposal of
# each video mode (and the byte order of a 24-bit mode), "Kein Drucker", and
# the key that closes the dialog. How many modes there are depends on the
# adapter, so the script types more Enters than any mode table needs and
# names an image that does not exist: once the dialog has written the
# configuration, the load fails, one Enter passes its message and the quick
# start (/Q) ends the program with the other Enters unused.
set -euo pipefail
quoll="$(realpath "$1")"

home="${QUOLL_HOME:-}"
if [[ -z "$home" ]]; then
  if [[ -n "${XDG_CONFIG_HOME:-}" ]]; then home="$XDG_CONFIG_HOME/quoll"; else home="$HOME/.config/quoll"; fi
fi
has_config() { [[ -d "$home" ]] && [[ -n "$(find "$home" -maxdepth 1 -iname quoll.cfg -print -quit)" ]]; }
has_config && exit 0

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
keys="$(printf '{Enter}%.0s' $(seq 300))"
code=0
(cd "$work" && env -u QUOLL_KEYS_FILE -u QUOLL_CHILD_KEYS QUOLL_DISPLAY=none QUOLL_HOME="$home" \
  TMPDIR="$work" QUOLL_KEYS="$keys" "$quoll" /Q KEINBILD.TIF > "$work/out.txt" 2>&1) || code=$?
if [[ $code -ne 0 ]] || ! has_config; then
  echo "the set-up run wrote no configuration into $home (exit code $code):" >&2
  tail -c 2000 "$work/out.txt" >&2
  exit 1
fi
