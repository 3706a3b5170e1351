# shellcheck shell=bash
# Sourced by the peer scripts that set one print benchmark of ours beside
# one peer command: strict mode, the build folder (the script's first
# argument, a non-sanitizer build) and a scratch folder removed on exit.
set -euo pipefail
# shellcheck disable=SC2034  # the sourcing script runs its programs from there
build="${1:-build-bench}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Stops unless the peer's command is there: require_tool COMMAND PACKAGE
require_tool() {
  command -v "$1" >/dev/null || { echo "$1 missing (package $2)" >&2; exit 1; }
}

# Our benchmark (its command line given) as the median of five runs, in
# $work/ours.json.
time_ours() {
  "$@" --benchmark_format=json --benchmark_repetitions=5 \
    --benchmark_report_aggregates_only=true >"$work/ours.json"
}

# The median of seven whole-process runs of the command, in milliseconds.
peer_median_ms() {
  local times=() start end
  for _ in 1 2 3 4 5 6 7; do
    start=$(date +%s%N)
    "$@" >/dev/null  # the median is what the caller captures
    end=$(date +%s%N)
    times+=($(((end - start) / 1000)))
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n 4p | awk '{printf "%.3f", $1 / 1000}'
}

# Prints our median beside the peer's, the ratio ours / peer and both
# output sizes: report_beside LABEL PEER_NAME PEER_MS PEER_OUTPUT_FILE
report_beside() {
  python3 - "$work/ours.json" "$@" "$(stat -c %s "$4")" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
label, name, peer, size = sys.argv[2], sys.argv[3], float(sys.argv[4]), sys.argv[6]
median = next(r for r in runs if r["name"].endswith("_median"))
ours = median["real_time"]
print(f"{label}: ours {ours:.1f} ms, {name} {peer:.1f} ms, ratio {ours / peer:.2f}")
print(f"output bytes: ours {int(median['bytes_out'])}, {name} {size}")
PY
}
