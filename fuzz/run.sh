#!/usr/bin/env bash
# Builds a libFuzzer target with clang and fuzzes it.
#
#   fuzz/run.sh SECONDS [WORKERS] [TARGET]
#
# TARGET is `pipeline` (the default: arbitrary items through every derive of
# the table of derives and the pinned attribute), `trait` (arbitrary trait
# definitions through the text entry point) or `forward` (arbitrary traits
# through trait forwarding's three entry points). fuzz/README.md has what each
# checks and the input formats.
# One worker stops at the first broken invariant (the test command's short
# run); several fork workers keep going past crashes (the long runs), so one
# bug does not hide the next. The corpus grows in build-fuzz/corpus across
# runs; crashing inputs land in build-fuzz/artifacts (IOFWD_FUZZ_BUILD picks
# another directory), to be minimised and copied into fuzz/regressions/. The
# trait target keeps corpus-trait, artifacts-trait and fuzz/trait_regressions.
# Exits 0 with a message when clang or its fuzzing runtime is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:?usage: fuzz/run.sh SECONDS [WORKERS] [TARGET]}"
workers="${2:-1}"
target="${3:-pipeline}"
case "$target" in
  pipeline) suffix="" seed_args=() regressions=fuzz/regressions ;;
  trait) suffix="-trait" seed_args=(--trait) regressions=fuzz/trait_regressions ;;
  forward) suffix="-forward" seed_args=(--forward) regressions=fuzz/forward_regressions ;;
  *)
    echo "fuzz/run.sh: unknown target $target (pipeline, trait or forward)" >&2
    exit 2
    ;;
esac
cxx="${IOFWD_FUZZ_CXX:-clang++}"
if ! command -v "$cxx" >/dev/null 2>&1; then
  echo "fuzz/run.sh: $cxx not found, skipping the fuzz run" >&2
  exit 0
fi
# clang without its sanitizer and libFuzzer runtimes cannot link the target.
probe="$(mktemp -d)"
trap 'rm -rf "$probe"' EXIT
echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' \
  >"$probe/probe.cpp"
if ! "$cxx" -fsanitize=fuzzer,address,undefined "$probe/probe.cpp" -o "$probe/probe" 2>/dev/null; then
  echo "fuzz/run.sh: $cxx cannot link libFuzzer with the sanitizers (clang's runtime libraries are missing), skipping the fuzz run" >&2
  exit 0
fi

# Long runs take a directory of their own: fork workers start the binary anew
# for every job, so a rebuild under them would change what they run.
build="${IOFWD_FUZZ_BUILD:-build-fuzz}"
cmake -S . -B "$build" -DCMAKE_CXX_COMPILER="$cxx" -DIOFWD_FUZZ=ON >/dev/null
cmake --build "$build" -j "$(( workers > 4 ? workers : 4 ))" --target "fuzz_$target" >/dev/null
python3 fuzz/seeds.py "$build/seeds$suffix" "${seed_args[@]}"
mkdir -p "$build/corpus$suffix" "$build/artifacts$suffix"

args=(
  -max_total_time="$seconds"
  -max_len=65536
  -timeout=10
  -rss_limit_mb=2048
  -dict=fuzz/rust.dict
  -artifact_prefix="$build/artifacts$suffix/"
  -print_final_stats=1
)
if [ "$workers" -gt 1 ]; then
  args+=(-fork="$workers" -ignore_crashes=1)
fi
dirs=("$build/corpus$suffix" "$build/seeds$suffix")
if [ -d "$regressions" ]; then
  dirs+=("$regressions")
fi
# The first directory receives new inputs; the others only seed the run.
exec "$build/fuzz/fuzz_$target" "${args[@]}" "${dirs[@]}"
