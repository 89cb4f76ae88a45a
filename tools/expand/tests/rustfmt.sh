#!/usr/bin/env bash
# The rustfmt path of io-forward-expand, with stand-ins for rustfmt on PATH:
# one that fails and one that changes a token must both leave the built-in
# layout in place; one that passes the text through unchanged must be used.
# With the real rustfmt (when installed) the output must hold the same impls.
#
#   rustfmt.sh EXPANDER COMPARE_IMPLS FIXTURE
set -u
expander=$1
compare=$2
fixture=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

"$expander" --no-rustfmt "$fixture" >"$scratch/builtin" || fail "--no-rustfmt did not expand $fixture"

stand_in() { # NAME BODY: a directory holding a `rustfmt` that runs BODY
  mkdir -p "$scratch/$1"
  printf '#!/bin/sh\n%s\n' "$2" >"$scratch/$1/rustfmt"
  chmod +x "$scratch/$1/rustfmt"
}
stand_in failing 'cat >/dev/null; echo "rustfmt: broken" >&2; exit 1'
stand_in renaming 'sed s/read/reed/g'
stand_in passing 'cat'

for name in failing renaming; do
  PATH="$scratch/$name:$PATH" "$expander" "$fixture" >"$scratch/$name.out" 2>"$scratch/$name.err"
  cmp -s "$scratch/builtin" "$scratch/$name.out" ||
    fail "with a $name rustfmt the output is not the built-in layout"
  [ -s "$scratch/$name.err" ] && fail "with a $name rustfmt something was printed on stderr"
done

PATH="$scratch/passing:$PATH" "$expander" "$fixture" >"$scratch/passing.out"
if cmp -s "$scratch/builtin" "$scratch/passing.out"; then
  fail "the output of a working rustfmt was not used"
fi
"$compare" "$scratch/builtin" "$scratch/passing.out" >/dev/null ||
  fail "the output through a pass-through rustfmt holds other impls"

if command -v rustfmt >/dev/null 2>&1; then
  "$expander" "$fixture" >"$scratch/real.out"
  "$compare" "$scratch/builtin" "$scratch/real.out" || fail "rustfmt's output holds other impls"
  echo "checked with $(rustfmt --version)"
else
  echo "no rustfmt on PATH: only the stand-ins were checked"
fi
[ "$failures" -eq 0 ] && echo "rustfmt path: ok"
[ "$failures" -eq 0 ]
