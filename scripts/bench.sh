#!/usr/bin/env bash
# Runs every benchmark and prints the tables of figures (see bench/run.py).
# Arguments go to bench/run.py: `--only engine,compiler,calls,build,runtime`,
# `--quick`. Takes about a quarter of an hour; not part of the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/env.sh
iofwd_test_tools

# What only the benchmarks need: Google Benchmark, Python, perf (instruction
# counts; without it, or where the kernel does not let it count, the tables
# give times only), and Debian's syn, quote and proc-macro2 sources for the
# build-time baseline.
bench_missing=()
for pkg in libbenchmark-dev python3 linux-perf librust-syn-dev librust-quote-dev librust-proc-macro2-dev; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
    bench_missing+=("$pkg")
  fi
done
if [ "${#bench_missing[@]}" -ne 0 ]; then
  echo "bench.sh: installing ${bench_missing[*]}" >&2
  iofwd_apt_install "${bench_missing[@]}"
fi

exec python3 bench/run.py "$@"
