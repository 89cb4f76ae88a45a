#!/usr/bin/env bash
# The Rust half of the bridge under valgrind: the real rustc compiles a crate
# with hundreds of derive invocations (impls, compile errors, and every engine
# abort through the test-only derives), and no block that valgrind finds lost
# may have been allocated by the proc macros or the engine. rustc leaks a few
# blocks of its own on purpose; those are left alone.
#
#   leaks/rustc_under_valgrind.sh [ENUMS]
set -euo pipefail
cd "$(dirname "$0")/.."
enums="${1:-50}"

if ! command -v valgrind >/dev/null 2>&1; then
  echo "rustc_under_valgrind.sh: valgrind not found, skipping" >&2
  exit 0
fi
target=target/leaks
cargo build --quiet --locked --lib -p io-forward -p io-forward-trait-derives --target-dir "$target"
work="$target/valgrind"
mkdir -p "$work"

# The rustup proxy execs the real compiler, which valgrind would not follow.
sysroot="$(rustc --print sysroot)"
src="$work/many.rs"
{
  echo '#![allow(dead_code)]'
  for i in $(seq 1 "$enums"); do
    echo "#[derive(io_forward::Read, io_forward::Write, io_forward::Seek, io_forward::BufRead)]"
    echo "enum Generic$i<T> where T: Clone { A(std::io::Cursor<Vec<u8>>), B(T) }"
    echo "#[derive(io_forward::Read)] struct NotEnum$i(u8);"
  done
  for d in UnparsableDefinition UnparsablePath MethodWithBody NoInputs ArgumentFirst \
    BoxedReceiver QualifiedReceiver SecondReceiver; do
    echo "#[derive(io_forward_trait_derives::$d)] enum Abort$d { A(u8) }"
  done
} >"$src"

log="$work/valgrind.log"
set +e
LD_LIBRARY_PATH="$sysroot/lib" valgrind --leak-check=full --num-callers=40 --show-leak-kinds=definite,indirect,possible \
  --log-file="$log" "$sysroot/bin/rustc" --edition 2021 --crate-type lib --emit=metadata \
  --out-dir "$work" --extern io_forward="$target/debug/libio_forward.so" \
  --extern io_forward_trait_derives="$target/debug/libio_forward_trait_derives.so" \
  "$src" 2>"$work/rustc.stderr"
set -e

# The crate must fail with exactly the expected errors, or the paths did not run.
errors=$(grep -c '^error: expected `enum`' "$work/rustc.stderr" || true)
panics=$(grep -c '^error: proc-macro derive panicked' "$work/rustc.stderr" || true)
if [ "$errors" -ne "$enums" ] || [ "$panics" -ne 8 ]; then
  echo "rustc_under_valgrind.sh: expected $enums compile errors and 8 derive panics, got $errors and $panics" >&2
  tail -40 "$work/rustc.stderr" >&2
  exit 1
fi
grep -q 'ERROR SUMMARY' "$log" || {
  echo "rustc_under_valgrind.sh: valgrind did not finish; see $log" >&2
  exit 1
}
# One loss record per paragraph; ours if any frame is in our libraries.
ours=$(awk '/ are (definitely|indirectly|possibly) lost /{rec=1; buf=""} rec{buf=buf $0 "\n"}
  rec && /^==[0-9]+== *$/{ if (buf ~ /io_forward|iofwd/) { printf "%s", buf; n++ } rec=0 }
  END{ exit n>0 }' "$log") || {
  echo "rustc_under_valgrind.sh: memory lost in the proc macros or the engine:" >&2
  echo "$ours" >&2
  exit 1
}
invocations=$((enums * 5 + 8))
echo "rustc_under_valgrind.sh: $invocations derive invocations, nothing lost in io-forward's code"
