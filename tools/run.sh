#!/usr/bin/env bash
# Builds QUOLL and starts the viewer on the bundled sample image. A first
# start (no configuration in the program directory) runs the set-up dialog;
# a scripted run (QUOLL_KEYS or QUOLL_KEYS_FILE) is meant for the viewer, so
# tools/first_setup.sh answers the dialog with its defaults first.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh build
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build build -j"${QUOLL_JOBS:-$(nproc)}" --target quoll
if [[ -n "${QUOLL_KEYS:-}${QUOLL_KEYS_FILE:-}" ]]; then tools/first_setup.sh build/quoll; fi
exec build/quoll samples/sample.tif "$@"
