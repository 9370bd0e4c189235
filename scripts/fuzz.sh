#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer (build-fuzz/) and runs each for SECONDS
# (default 60), at most JOBS at a time (default 4). Inputs that grow coverage go to a scratch
# corpus in build-fuzz/corpus/TARGET, seeded from fuzz/corpus/TARGET; a crash input is written
# to build-fuzz/crashes/TARGET/ and ends the run with exit code 1: copy it to
# fuzz/regressions/TARGET/ so the test suite replays it from then on.
# Usage: scripts/fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
shift || true
jobs="${JOBS:-4}"
build=build-fuzz
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(level_pack prefs_file remote_settings ntp script json data_files svg_check wav_cache replay_file submission)
command -v clang++ >/dev/null || { echo "fuzz: clang++ is not installed" >&2; exit 2; }

CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTL_FUZZ=ON \
  -DTL_BUILD_TESTS=OFF -DTL_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target "${targets[@]/#/fuzz_}"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
run_one() {
  local t="$1"
  mkdir -p "$build/corpus/$t" "$build/crashes/$t"
  local regressions=()
  [ -d "fuzz/regressions/$t" ] && regressions=("fuzz/regressions/$t")
  # The system's SVG library leaks a few bytes on some malformed art (its own buffer, not ours);
  # that target looks for hangs and crashes.
  local leaks=1
  [ "$t" = svg_check ] && leaks=0
  if ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=$leaks" \
      "$build/fuzz_$t" "$build/corpus/$t" "fuzz/corpus/$t" "${regressions[@]}" -detect_leaks="$leaks" \
      -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$build/crashes/$t/" -print_final_stats=1 >"$build/$t.log" 2>&1; then
    echo "fuzz: $t: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$build/$t.log" | grep -o '[0-9]*$') runs in ${seconds} s, no crash"
  else
    echo "fuzz: $t: FAILED, see $build/$t.log and $build/crashes/$t/" >&2
    tail -n 30 "$build/$t.log" >&2
    return 1
  fi
}
failed=0
pids=()
for t in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || failed=1; done
  run_one "$t" &
  pids+=($!)
done
for p in "${pids[@]}"; do wait "$p" || failed=1; done
exit "$failed"
