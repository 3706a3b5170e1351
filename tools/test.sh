#!/usr/bin/env bash
# Builds QUOLL with AddressSanitizer and UndefinedBehaviorSanitizer, warnings
# as errors, and runs every test (unit, machine, end-to-end, peer
# interoperability, layer checks).
#   QUOLL_JOBS=N tools/test.sh   build and test jobs (default: every core)
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="${QUOLL_JOBS:-$(nproc)}"
tools/deps.sh test
build=build-test
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON -DQUOLL_WERROR=ON \
  -DQUOLL_SANITIZE=ON -DQUOLL_BENCH=OFF > /dev/null
cmake --build "$build" -j"$jobs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$build" -j"$jobs" --output-on-failure
