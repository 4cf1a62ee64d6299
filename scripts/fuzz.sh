#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan) and runs them over their corpora.
#   scripts/fuzz.sh smoke          every target over its corpus and the regression inputs (seconds)
#   scripts/fuzz.sh run SECONDS [TARGET...]   fuzz each target (all by default) for SECONDS,
#                                             growing build-fuzz/corpus/TARGET
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-smoke}
seconds=${2:-600}
shift $(( $# > 2 ? 2 : $# ))
only=" $* "
build=build-fuzz

CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DNORVANE_FUZZ=ON -DNORVANE_SANITIZE=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target norvane_fuzzers >/dev/null

export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export QT_QPA_PLATFORM=offscreen
status=0
for bin in "$build"/fuzz/fuzz_*; do
  [ -f "$bin" ] && [ -x "$bin" ] || continue
  name=$(basename "$bin"); name=${name#fuzz_}
  [ "$only" = "  " ] || [[ "$only" == *" $name "* ]] || continue
  seeds=fuzz/corpus/$name
  regress=tests/data/fuzz/$name
  inputs=("$seeds"); [ -d "$regress" ] && inputs+=("$regress")
  case "$mode" in
    smoke)
      echo "fuzz smoke: $name"
      # libFuzzer adds what it finds to its first folder: keep the committed seeds untouched.
      scratch=$build/smoke-corpus/$name; rm -rf "$scratch"; mkdir -p "$scratch"
      "$bin" -runs=2000 -max_len=70000 "$scratch" "${inputs[@]}" >"$build/smoke-$name.log" 2>&1 \
        || { cat "$build/smoke-$name.log"; status=1; } ;;
    run)
      work=$build/corpus/$name; mkdir -p "$work"
      echo "fuzzing $name for $seconds s"
      "$bin" -max_total_time="$seconds" -max_len=70000 -print_final_stats=1 \
        -artifact_prefix="$build/crash-$name-" "$work" "${inputs[@]}" \
        >"$build/fuzz-$name.log" 2>&1 || status=1
      grep -aE 'stat::number_of_executed_units|cov:|ERROR' "$build/fuzz-$name.log" | tail -3 ;;
    *) echo "usage: scripts/fuzz.sh smoke | run SECONDS" >&2; exit 2 ;;
  esac
done
exit $status
