#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs every one of them briefly, from its seeds, as
# many at a time as there are cores. A crash, a failed check, a slow input or a memory blow-up
# fails the script; the input that caused it is kept in build/fuzz/fuzz/findings/.
#   scripts/fuzz-briefly.sh [seconds per target]   (default 20, or QEL_FUZZ_SECONDS)
# scripts/test.sh runs it after the tests.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-${QEL_FUZZ_SECONDS:-20}}"
build=build/fuzz
jobs=$(nproc)

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQEL_FUZZ=ON \
  -DQEL_BUILD_TESTS=OFF -DQEL_BUILD_BENCH=OFF -DQEL_BUILD_GUI=OFF
cmake --build "$build" --target fuzzers -j "$jobs"

# Every target fuzz/CMakeLists.txt declares; fuzz_<name> starts from seeds/<name> when there is one.
mapfile -t targets < <(sed -n 's/^qel_add_fuzzer(\(fuzz_[a-z_]*\).*/\1/p' fuzz/CMakeLists.txt)
if [ "${#targets[@]}" -eq 0 ]; then
  echo "no fuzz targets found in fuzz/CMakeLists.txt" >&2
  exit 1
fi

out="$build/fuzz"
findings="$out/findings"
mkdir -p "$findings"
# The corpora grown during the run and the logs are scratch, removed at the end.
scratch=$(mktemp -d "$out/brief.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

run() {
  local target=$1
  local seeds="$out/seeds/${target#fuzz_}"
  local corpus="$scratch/corpus/$target"
  mkdir -p "$corpus"
  [ -d "$seeds" ] || seeds=""
  local status=0
  "$out/$target" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$findings/$target-" "$corpus" ${seeds:+"$seeds"} >"$scratch/$target.log" 2>&1 ||
    status=$?
  echo "$status" >"$scratch/$target.status"
}

for target in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
    wait -n || true
  done
  run "$target" &
done
wait

failed=0
for target in "${targets[@]}"; do
  status=$(cat "$scratch/$target.status" 2>/dev/null || echo "missing")
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$scratch/$target.log")
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$scratch/$target.log")
  if [ "$status" = 0 ]; then
    echo "$target: ${runs:-?} runs in ${seconds} s (${speed:-?}/s), nothing found"
  else
    failed=1
    echo "$target: FAILED (exit status $status); the log ends:" >&2
    tail -n 60 "$scratch/$target.log" >&2
    echo "replay with: $out/$target $findings/$target-<file>" >&2
  fi
done
exit "$failed"
