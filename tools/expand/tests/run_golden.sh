#!/usr/bin/env bash
# Runs one golden case of io-forward-expand and compares what it did with the
# case's expected file.
#
#   run_golden.sh EXPANDER GOLDEN_DIR NAME
#
# A case NAME in GOLDEN_DIR is:
#   NAME.rs    the input (optional); it is also what the expander gets on
#              standard input
#   NAME.args  the arguments, split at whitespace (optional; default NAME.rs);
#              `--no-rustfmt` always comes first, so that the output does not
#              depend on whether rustfmt is on PATH
#   NAME.out   the expected exit status, standard output and standard error:
#                status: N
#                --- stdout
#                ...
#                --- stderr
#                ...
# The expander runs in GOLDEN_DIR, so file names in messages are as written.
# `{std derives}` in NAME.out stands for the std family's derives of the
# table of derives, as messages list them ("Read, Write, Seek or BufRead"),
# so that a new row needs no case rewritten.
# With IOFWD_BLESS=1 the expected file is written instead of compared; read
# every rewritten one before committing it.
set -u
expander=$1
dir=$2
name=$3
table="$(cd "$(dirname "$0")/../../.." && pwd)/engine/include/io_forward/derives.def"
cd "$dir" || exit 2

std_derives=$(awk -F', ' '/^IOFWD_DERIVE\(/ && $4 == "STD" { names[n++] = $2 }
  END { for (i = 0; i < n; i++) printf "%s%s", (i == 0 ? "" : i == n - 1 ? " or " : ", "), names[i] }' "$table")
[ -n "$std_derives" ] || { echo "run_golden.sh: no std derives in $table"; exit 2; }

args=("$name.rs")
if [ -f "$name.args" ]; then
  read -r -a args <"$name.args" || true
fi
input=/dev/null
if [ -f "$name.rs" ]; then input="$name.rs"; fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
"$expander" --no-rustfmt "${args[@]}" <"$input" >"$scratch/stdout" 2>"$scratch/stderr"
status=$?
{
  echo "status: $status"
  echo "--- stdout"
  cat "$scratch/stdout"
  echo "--- stderr"
  cat "$scratch/stderr"
} >"$scratch/actual"

if [ "${IOFWD_BLESS:-}" = 1 ]; then
  awk -v list="$std_derives" '{ while ((i = index($0, list)) > 0)
    $0 = substr($0, 1, i - 1) "{std derives}" substr($0, i + length(list)); print }' \
    "$scratch/actual" >"$name.out"
  echo "wrote $dir/$name.out"
  exit 0
fi
if [ ! -f "$name.out" ]; then
  echo "$dir/$name.out is missing; run with IOFWD_BLESS=1 to write it:"
  cat "$scratch/actual"
  exit 1
fi
awk -v list="$std_derives" '{ while ((i = index($0, "{std derives}")) > 0)
  $0 = substr($0, 1, i - 1) list substr($0, i + 13); print }' "$name.out" >"$scratch/expected"
if ! diff -u "$scratch/expected" "$scratch/actual"; then
  echo "io-forward-expand ${args[*]} did not do what $name.out says (diff: expected, actual)"
  exit 1
fi
