#!/usr/bin/env bash
# The main job: builds the example program `iocat` (examples/iocat), whose
# inputs and outputs are enums that get their std::io impls from io-forward's
# derives, and runs it on real input: its built-in text, a file with output
# files and seeking, and standard input. Each run's output is checked against
# what independent tools (cat -n, wc, tail -c, zlib's crc32 through python3 or
# gzip) say about the same bytes.
#
# It needs cargo and a C++ compiler and nothing else that POSIX systems lack
# (files are compared by cksum, which every one has); where one of the two is
# missing it installs it with apt, or says what to install where there is no
# apt.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/env.sh
iofwd_demo_tools

echo "== building iocat"
cargo build --locked -p iocat
iocat="${CARGO_TARGET_DIR:-target}/debug/iocat"

work="$(mktemp -d "${TMPDIR:-/tmp}/iocat-demo.XXXXXX")"
trap 'rm -rf "$work"' EXIT

# CRC-32 (zlib's) of a file, computed without iocat.
crc32() {
  if command -v python3 >/dev/null 2>&1; then
    python3 -c 'import sys, zlib; print("%08x" % zlib.crc32(open(sys.argv[1], "rb").read()))' "$1"
  else
    # gzip's trailer: the CRC-32, then the size, both little-endian.
    gzip -c "$1" | tail -c 8 | head -c 4 | od -An -tx1 | awk '{ print $4 $3 $2 $1 }'
  fi
}
failures=0
check() { # check WHAT EXPECTED ACTUAL
  if [ "$2" = "$3" ]; then
    echo "   ok: $1"
  else
    echo "   MISMATCH: $1"
    echo "     expected: $2"
    echo "     actual:   $3"
    failures=$((failures + 1))
  fi
}
# wc's counts without the padding some systems' wc puts before them.
count() { # count -l|-c FILE
  echo $(($(wc "$1" <"$2")))
}
summary_of() { # summary_of LINES BYTES FILE: the counts part of iocat's summary
  echo "$1 lines, $2 bytes, crc32 $(crc32 "$3")"
}

echo
echo "== 1. no arguments: the built-in text, numbered (summary on stderr)"
"$iocat" >"$work/out1" 2>"$work/err1"
cat "$work/out1" "$work/err1"
# The same bytes as the program's source file, checked with other tools.
text=examples/iocat/src/default.txt
check "output equals cat -n of $text" "$(cat -n "$text" | cksum)" "$(cksum <"$work/out1")"
check "summary agrees with wc and crc32" \
  "iocat: built-in text: $(summary_of "$(count -l "$text")" "$(count -c "$text")" "$text") (from byte 0 of $(count -c "$text"))" \
  "$(cat "$work/err1")"

echo
echo "== 2. a file to two output files (tee), then the last 120 bytes (a seek)"
input="$work/input.txt"
{
  for i in $(seq 1 40); do echo "line $i of a file written by demo.sh"; done
  printf 'a last line without a newline'
} >"$input"
"$iocat" "$input" -o "$work/a.txt" -o "$work/b.txt" 2>"$work/err2"
cat "$work/err2"
check "a.txt equals cat -n" "$(cat -n "$input" | cksum)" "$(cksum <"$work/a.txt")"
check "b.txt equals a.txt" "$(cksum <"$work/a.txt")" "$(cksum <"$work/b.txt")"
size="$(count -c "$input")"
check "summary" \
  "iocat: $input: $(summary_of 41 "$size" "$input") (from byte 0 of $size)" "$(cat "$work/err2")"
"$iocat" "$input" --plain --last 120 >"$work/last" 2>"$work/err3"
cat "$work/last"
echo
cat "$work/err3"
tail -c 120 "$input" >"$work/tail"
check "--last 120 equals tail -c 120" "$(cksum <"$work/tail")" "$(cksum <"$work/last")"
check "summary starts at the seeked byte" \
  "iocat: $input: $(summary_of 4 120 "$work/tail") (from byte $((size - 120)) of $size)" \
  "$(cat "$work/err3")"

echo
echo "== 3. standard input, which cannot seek: --offset 7 reads and drops 7 bytes"
printf 'skip me\nfirst\nsecond\n' | "$iocat" - --offset 7 2>"$work/err4" | tee "$work/out4"
cat "$work/err4"
printf '\nfirst\nsecond\n' >"$work/expected4"
check "summary" "iocat: standard input: $(summary_of 3 14 "$work/expected4") (from byte 7)" \
  "$(cat "$work/err4")"

echo
if [ "$failures" -ne 0 ]; then
  echo "demo: $failures check(s) failed"
  exit 1
fi
echo "demo: every output matched cat -n, tail -c, wc and crc32"
