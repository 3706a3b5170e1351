#!/usr/bin/env bash
# Builds every fuzz target with clang (libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for a short time, seeded with
# the bundled images where they fit and with fuzz/seeds/<target>/. Any
# crash, leak or hang fails.
#   tools/fuzz.sh [SECONDS_PER_TARGET]   (default 15)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-15}"
build=build-fuzz
tools/deps.sh test
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUOLL_FUZZ=ON -DQUOLL_BENCH=OFF -DQUOLL_WINDOW=OFF > /dev/null
targets=()
for src in fuzz/*_fuzz.cpp; do targets+=("$(basename "$src" .cpp)"); done
cmake --build "$build" -j"${QUOLL_JOBS:-$(nproc)}" --target "${targets[@]}"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
for t in "${targets[@]}"; do
  corpus="$build/corpus/$t"
  mkdir -p "$corpus"
  if [[ "$t" == tiff_reader_fuzz ]]; then cp samples/*.tif "$corpus"/; fi
  if [[ -d "fuzz/seeds/$t" ]]; then cp "fuzz/seeds/$t"/* "$corpus"/; fi
  log="$build/$t.log"
  if ! "$build/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$build/$t-" "$corpus" > "$log" 2>&1; then
    tail -40 "$log" >&2
    echo "fuzz target $t failed; the input that broke it is in $build/$t-*" >&2
    exit 1
  fi
  runs=$(grep -m1 "^stat::number_of_executed_units" "$log" | awk '{print $2}')
  echo "fuzz target $t: ${runs:-?} inputs in ${seconds}s, clean"
done
