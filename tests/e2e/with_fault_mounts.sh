#!/usr/bin/env bash
# Runs a command where two folders misbehave as real disks do, in a mount
# namespace of its own: FULL becomes a tmpfs of KB kilobytes holding what
# FULL held (filled up with a filler file when FILL=1), READONLY a read-only
# mount of itself. Afterwards what the tmpfs holds (but the filler) is put
# back into FULL, so that the caller can check every byte. Exits with the
# command's exit code.
#   with_fault_mounts.sh FULL KB READONLY COMMAND...
set -euo pipefail
if [[ "${QUOLL_IN_FAULT_MOUNTS:-}" != 1 ]]; then
  command -v unshare > /dev/null || { echo "unshare is missing (Debian package util-linux)" >&2; exit 1; }
  if unshare --map-root-user --mount --propagation private true 2> /dev/null; then
    QUOLL_IN_FAULT_MOUNTS=1 exec unshare --map-root-user --mount --propagation private "$0" "$@"
  fi
  # A chroot refuses user namespaces and has no mount of its own at "/", so
  # the propagation cannot be changed there: as root, a mount namespace that
  # keeps it does the job (the mounts are undone below either way).
  if [[ "$(id -u)" == 0 ]] && unshare --mount --propagation unchanged true 2> /dev/null; then
    QUOLL_IN_FAULT_MOUNTS=1 exec unshare --mount --propagation unchanged "$0" "$@"
  fi
  echo "unshare cannot make a mount namespace here" >&2
  exit 1
fi
full="$1" kb="$2" readonly="$3"
shift 3
kept="$(mktemp -d)"
trap 'rm -rf "$kept"' EXIT
cp -a "$full/." "$kept/"
mount -t tmpfs -o "size=${kb}k" tmpfs "$full"
cp -a "$kept/." "$full/"
if [[ "${FILL:-0}" == 1 ]]; then
  dd if=/dev/zero of="$full/.filler" bs=1k 2> /dev/null || true
fi
mount --bind "$readonly" "$readonly"
mount -o remount,bind,ro "$readonly"

code=0
"$@" || code=$?

rm -f "$full/.filler"
rm -rf "$kept" && mkdir "$kept"
cp -a "$full/." "$kept/"
umount "$readonly" "$full"
find "$full" -mindepth 1 -delete
cp -a "$kept/." "$full/"
exit "$code"
