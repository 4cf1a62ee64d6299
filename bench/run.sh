#!/usr/bin/env bash
# Builds the benchmarks (Release, build-bench/) and runs them all, then prints the table: each
# row's median, its floor's median from the same run, and the ratio.
#
#   bench/run.sh                      everything (10,000 intake files, 100,000-row table)
#   NORVANE_BENCH_CHECKS=1000 NORVANE_BENCH_ROWS=20000 bench/run.sh    a quick run
#   NORVANE_BENCH_NO_MAIL=1 bench/run.sh                               without the mail servers
#   NORVANE_BENCH_NO_SLOW_LINK=1 bench/run.sh    without the 10 Mbit/s Check Mail (~2 minutes)
#
# The work files (e-check files, filled databases) stay in build-bench/bench-work between runs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-bench
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j2 --target bench_cipher bench_receiver >/dev/null

export QT_QPA_PLATFORM=offscreen
export NORVANE_BENCH_DIR=${NORVANE_BENCH_DIR:-$build/bench-work}
rows=${NORVANE_BENCH_ROWS:-100000}
out=$build/bench-results
mkdir -p "$out" "$NORVANE_BENCH_DIR"

servers=""
cleanup() { if [ -n "$servers" ]; then "$root/scripts/test-servers.sh" stop "$servers" >/dev/null 2>&1 || true; rm -rf "$servers"; fi; }
trap cleanup EXIT
if [ -z "${NORVANE_BENCH_NO_MAIL:-}" ]; then
  servers=$(mktemp -d /tmp/norvane-bench-servers.XXXXXX)
  chmod 755 "$servers" # the mail daemons run as their own users
  "$root/scripts/test-servers.sh" start "$servers" >/dev/null
  set -a; . "$servers/env"; set +a
fi

cd "$NORVANE_BENCH_DIR"
"$build/bench/bench_cipher" --benchmark_repetitions=9 --benchmark_report_aggregates_only=true \
  --benchmark_format=json >"$out/cipher.json"
"$build/bench/bench_receiver" --benchmark_report_aggregates_only=true \
  --benchmark_format=json >"$out/receiver.json" 2>"$out/receiver.log"
"$build/bench/bench_receiver" --prepare 0 2>/dev/null
"$build/bench/bench_receiver" --prepare "$rows" 2>/dev/null
"$build/bench/bench_receiver" --peak-rss 0 >"$out/rss-empty.txt" 2>/dev/null
"$build/bench/bench_receiver" --peak-rss "$rows" >"$out/rss-full.txt" 2>/dev/null
rm -f "$out/slow-link.txt" "$out/check-mail-pairs.txt"
if [ -z "${NORVANE_BENCH_NO_MAIL:-}" ]; then
  "$build/bench/bench_receiver" --check-mail-pairs 41 >"$out/check-mail-pairs.txt" 2>/dev/null
fi
if [ -z "${NORVANE_BENCH_NO_MAIL:-}" ] && [ -z "${NORVANE_BENCH_NO_SLOW_LINK:-}" ]; then
  "$build/bench/bench_receiver" --slow-link >"$out/slow-link.txt" 2>"$out/slow-link.log"
fi

/usr/bin/python3 "$root/bench/table.py" "$out" "$rows" "${NORVANE_BENCH_CHECKS:-10000}"
