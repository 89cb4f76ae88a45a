#!/usr/bin/env bash
# The main job's set-up away from Debian, on a PATH where dpkg, apt-get and
# sudo are stubs that fail and log each call: with cargo and a C++ compiler
# (the current toolchain, or Debian's alone) the demo passes and calls none
# of them; without them it installs only
# cargo and g++ where there is an apt-get, and elsewhere names what is
# missing. The test command without dpkg and apt stops at once, saying what
# it needs, and one unknown package of a set keeps none of the others from
# being installed. Run by scripts/test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
work="$root/target/tmp/demo-setup"
rm -rf "$work"
mkdir -p "$work/stubs" "$work/bare" "$work/home"
calls="$work/calls"
for tool in dpkg dpkg-query apt-get apt sudo; do
  printf '#!/bin/sh\necho "%s $*" >>"%s"\nexit 1\n' "$tool" "$calls" >"$work/stubs/$tool"
  chmod +x "$work/stubs/$tool"
done
# A system with no Rust and no C++ compiler: only what the scripts need
# before they look for those.
for tool in dirname id env; do
  ln -s "$(command -v "$tool")" "$work/bare/$tool"
done

failures=0
fail() {
  echo "test_demo_setup.sh: $1" >&2
  failures=$((failures + 1))
}
# expect_said CASE FILE PHRASE...
expect_said() {
  local case="$1" file="$2"
  shift 2
  local phrase
  for phrase in "$@"; do
    grep -qF -- "$phrase" "$file" || fail "$case: no \`$phrase\` in: $(cat "$file")"
  done
}
# expect_calls CASE EXPECTED: the stubs' calls, one a line
expect_calls() {
  local said=""
  if [ -f "$calls" ]; then said="$(cat "$calls")"; fi
  [ "$said" = "$2" ] || fail "$1: the stubs were called as [$said], expected [$2]"
  rm -f "$calls"
}

# Cargo and a C++ compiler: the demo runs through, touching no package tool.
if ! PATH="$work/stubs:$PATH" ./scripts/demo.sh >"$work/out1" 2>&1; then
  fail "the demo failed with dpkg and apt-get failing: $(tail -20 "$work/out1")"
fi
expect_said "the demo" "$work/out1" "demo: every output matched"
expect_calls "the demo" ""

# A fresh Debian machine once apt has installed the two packages the demo
# asks for: Debian's cargo and rustc (1.63), no toolchain under ~/.cargo.
if ! PATH="$work/stubs:/usr/bin:/bin" HOME="$work/home" CARGO_TARGET_DIR="$root/target/demo-debian" \
  ./scripts/demo.sh >"$work/out6" 2>&1; then
  fail "the demo failed with Debian's toolchain: $(tail -20 "$work/out6")"
fi
expect_said "Debian's toolchain" "$work/out6" "demo: every output matched"
expect_calls "Debian's toolchain" ""

# A C++ compiler named by CXX that is not there: said at once, since
# installing another would not change what the build runs.
if PATH="$work/stubs:$PATH" CXX="iofwd-no-such-c++ -O1" ./scripts/demo.sh >"$work/out2" 2>&1; then
  fail "the demo passed with CXX naming no compiler"
fi
expect_said "CXX missing" "$work/out2" "\`iofwd-no-such-c++\` (from CXX) is not found"
expect_calls "CXX missing" ""

# Neither cargo nor a C++ compiler, and an apt-get (that fails): it asks
# for those two and nothing else.
if env -u CXX -u HOST_CXX PATH="$work/stubs:$work/bare" HOME="$work/home" \
  /bin/bash scripts/demo.sh >"$work/out3" 2>&1; then
  fail "the demo passed without cargo and a compiler"
fi
expect_said "apt-get" "$work/out3" "env.sh: installing cargo g++" "could not install cargo g++"
case "$(id -u)" in
  # The install fails, so it fetches the package lists and stops there.
  0) expect_calls "apt-get" "apt-get install -y --no-install-recommends cargo g++
apt-get update" ;;
  *) expect_calls "apt-get" "sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends cargo g++
sudo apt-get update" ;;
esac

# Neither, and no apt-get: it names both and installs nothing.
if env -u CXX -u HOST_CXX PATH="$work/bare" HOME="$work/home" \
  /bin/bash scripts/demo.sh >"$work/out4" 2>&1; then
  fail "the demo passed without cargo, a compiler and apt-get"
fi
expect_said "no apt-get" "$work/out4" "env.sh: missing: cargo" "env.sh: missing: a C++ compiler"
expect_calls "no apt-get" ""

# The test command without dpkg and apt: it stops before building anything.
if PATH="$work/bare" HOME="$work/home" /bin/bash scripts/test.sh >"$work/out5" 2>&1; then
  fail "the test command passed without dpkg and apt-get"
fi
expect_said "the test command" "$work/out5" "needs Debian's dpkg-query and apt-get" "libgtest-dev"
[ "$(wc -l <"$work/out5")" -le 4 ] || fail "the test command went on: $(cat "$work/out5")"
expect_calls "the test command" ""

# One package that apt cannot install among several: the others are still
# installed, one at a time once the batch has failed, and only that one is
# named.
mkdir -p "$work/apt"
printf '#!/bin/sh\necho "apt-get $*" >>"%s"\ncase " $* " in *" iofwd-unknown "*) exit 100 ;; esac\n' \
  "$calls" >"$work/apt/apt-get"
printf '#!/bin/sh\nexit 1\n' >"$work/apt/dpkg-query"
printf '#!/bin/sh\nexec "$@"\n' >"$work/apt/sudo"
chmod +x "$work/apt/apt-get" "$work/apt/dpkg-query" "$work/apt/sudo"
if PATH="$work/apt:$PATH" bash -c '. scripts/env.sh && iofwd_install_missing check pkg-a iofwd-unknown pkg-b' \
  >"$work/out7" 2>&1; then
  fail "installing a set with an unknown package passed"
fi
expect_said "one unknown package" "$work/out7" "check: could not install iofwd-unknown"
if grep -q "could not install.*pkg-" "$work/out7"; then
  fail "one unknown package: the others were named: $(cat "$work/out7")"
fi
expect_calls "one unknown package" "apt-get install -y pkg-a iofwd-unknown pkg-b
apt-get update
apt-get install -y pkg-a iofwd-unknown pkg-b
apt-get install -y pkg-a
apt-get install -y iofwd-unknown
apt-get install -y pkg-b"

if [ "$failures" -ne 0 ]; then
  echo "test_demo_setup.sh: $failures check(s) failed" >&2
  exit 1
fi
echo "test_demo_setup.sh: the demo's set-up passed with and without apt"
