#!/usr/bin/env bash
# Builds QUOLL with AddressSanitizer and UndefinedBehaviorSanitizer and runs
# every test (unit, machine, end-to-end, peer interoperability).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh test
build=build-test
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUOLL_SANITIZE=ON -DQUOLL_BENCH=OFF > /dev/null
cmake --build "$build" -j"$(nproc)"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$build" -j"$(nproc)" --output-on-failure
