#!/usr/bin/env bash
# Builds QUOLL and starts the viewer on the bundled sample image.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh build
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build build -j"${QUOLL_JOBS:-$(nproc)}" --target quoll
exec build/quoll samples/sample.tif "$@"
