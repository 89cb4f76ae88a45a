#!/usr/bin/env bash
# The expander against the compiler: every golden fixture that runs with the
# default arguments (NAME.rs without NAME.args, unless its first line says it
# is "not compared with rustc") is expanded by rustc with the real proc macro
# (`RUSTC_BOOTSTRAP=1 rustc -Zunpretty=expanded`, which stable accepts for that
# one call) and by io-forward-expand. The impls must be the same tokens
# (compare_impls), and the errors the same text: the compiler's error blocks,
# warnings and its closing "aborting" line left out, against the expander's.
#
#   compare_with_rustc.sh EXPANDER COMPARE_IMPLS GOLDEN_DIR REPO_ROOT WORK_DIR
#
# Skips (exit 77) only when there is no rustc. The proc macro is built with
# cargo in WORK_DIR, never in the workspace's own target directory, and with
# RUSTC set so that the compiler that loads it is the one that built it.
set -u
expander=$1
compare=$2
golden=$3
root=$4
work=$5

if ! command -v rustc >/dev/null 2>&1 && [ -f "$HOME/.cargo/env" ]; then
  # shellcheck disable=SC1091
  . "$HOME/.cargo/env"
fi
if ! command -v rustc >/dev/null 2>&1; then
  echo "SKIP: rustc is not installed, so there is no compiler expansion to compare with"
  exit 77
fi
rustc=$(command -v rustc)
if ! command -v cargo >/dev/null 2>&1; then
  echo "FAIL: rustc is here but cargo, needed to build the proc macro, is not"
  exit 1
fi
echo "comparing with $("$rustc" --version)"

mkdir -p "$work"
if ! RUSTC="$rustc" cargo build -p io-forward --offline --message-format=json \
  --manifest-path "$root/Cargo.toml" --target-dir "$work/cargo" >"$work/build.json" 2>"$work/build.log"; then
  echo "FAIL: building the proc macro failed:"
  cat "$work/build.log"
  exit 1
fi
so=$(grep '"reason":"compiler-artifact"' "$work/build.json" | grep '"proc-macro"' |
  sed -n 's/.*"filenames":\["\([^"]*\)".*/\1/p' | head -n 1)
if [ -z "$so" ] || [ ! -f "$so" ]; then
  echo "FAIL: cargo built no proc-macro library"
  exit 1
fi

# The error blocks of a diagnostics stream: paragraphs that start with
# `error`, without the compiler's closing count.
errors_of() {
  awk 'BEGIN { RS = ""; ORS = "\n\n" } /^error/ && !/^error: aborting due to/' "$1"
}

compared=0
failed=0
cd "$golden" || exit 1
for fixture in *.rs; do
  name=${fixture%.rs}
  [ -f "$name.args" ] && continue
  head -n 1 "$fixture" | grep -q "not compared with rustc" && continue
  compared=$((compared + 1))
  RUSTC_BOOTSTRAP=1 "$rustc" -Zunpretty=expanded --edition 2021 --crate-type lib \
    --crate-name fixture --extern io_forward="$so" "$fixture" \
    >"$work/$name.expanded" 2>"$work/$name.rustc.stderr"
  "$expander" --no-rustfmt "$fixture" >"$work/$name.out" 2>"$work/$name.stderr"
  ok=1
  if ! "$compare" "$work/$name.expanded" "$work/$name.out" >"$work/$name.compare"; then
    echo "FAIL $fixture: the impls differ"
    cat "$work/$name.compare"
    ok=0
  fi
  if ! diff -u <(errors_of "$work/$name.rustc.stderr") <(errors_of "$work/$name.stderr") \
    >"$work/$name.errors.diff"; then
    echo "FAIL $fixture: the errors differ (diff: compiler, expander)"
    cat "$work/$name.errors.diff"
    ok=0
  fi
  if [ "$ok" = 1 ]; then
    echo "ok   $fixture: $(cat "$work/$name.compare"), same errors"
  else
    failed=$((failed + 1))
  fi
done
echo "$compared fixtures compared with the compiler, $failed differ"
[ "$compared" -gt 0 ] && [ "$failed" -eq 0 ]
