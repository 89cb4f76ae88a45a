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
# give times only), Debian's syn, quote and proc-macro2 sources for the
# build-time baselines, and pin-project-lite, which the baseline's check
# needs besides the tokio and futures sources the tests already install.
iofwd_install_missing bench.sh libbenchmark-dev python3 linux-perf \
  librust-syn-dev librust-quote-dev librust-proc-macro2-dev librust-pin-project-lite-dev

exec python3 bench/run.py "$@"
