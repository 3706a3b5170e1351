#!/usr/bin/env bash
# Builds every fuzz target with clang (libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for a while. Every target starts
# from its committed seeds (fuzz/seeds/<target>/: small files and the inputs
# earlier runs broke) and from the interoperability files the tests make
# with third-party writers, cut to the target's input (tools/fuzz_seeds.py).
# Inputs run one after another in one process, so that whatever one leaves
# behind meets the next. Any crash, leak or hang fails.
#   tools/fuzz.sh [SECONDS_PER_TARGET [WORKERS [TARGET...]]]   (15 s, 1 worker, all)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-15}"
workers="${2:-1}"
shift $(( $# > 2 ? 2 : $# ))
build=build-fuzz
tools/deps.sh test
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUOLL_FUZZ=ON -DQUOLL_BENCH=OFF -DQUOLL_WINDOW=OFF > /dev/null
targets=("$@")
if [[ ${#targets[@]} -eq 0 ]]; then
  for src in fuzz/*_fuzz.cpp; do targets+=("$(basename "$src" .cpp)"); done
fi
cmake --build "$build" -j"${QUOLL_JOBS:-$(nproc)}" --target "${targets[@]}"

tools/fuzz_seeds.py "$build/fixtures" "$build/corpus"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
parallel=()
if [[ "$workers" -gt 1 ]]; then parallel=(-fork="$workers" -ignore_crashes=0); fi
for t in "${targets[@]}"; do
  corpus="$build/corpus/$t"
  mkdir -p "$corpus"
  if [[ -d "fuzz/seeds/$t" ]]; then cp fuzz/seeds/"$t"/* "$corpus"/ 2> /dev/null || true; fi
  log="$build/$t.log"
  if ! "$build/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 "${parallel[@]}" -artifact_prefix="$build/$t-" "$corpus" > "$log" 2>&1; then
    tail -40 "$log" >&2
    echo "fuzz target $t failed; the input that broke it is in $build/$t-*" >&2
    exit 1
  fi
  # With several workers libFuzzer prints no final statistics.
  runs=$({ grep "^stat::number_of_executed_units" "$log" || true; } | awk '{s += $2} END {print s}')
  if [[ -z "$runs" ]]; then runs=$(grep -o "#[0-9]*" "$log" | tail -1 | tr -d '#'); fi
  echo "fuzz target $t: ${runs:-?} inputs in ${seconds}s with $workers worker(s), clean"
done
