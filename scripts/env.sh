# shellcheck shell=bash
# Sourced by the other scripts: makes sure the tools the build and the tests
# need are there, installing what is missing. Only this file installs anything.
#
# Tools: cargo and rustc (the toolchain under ~/.cargo when it is installed,
# and Debian's at /usr/bin), cmake, a C++ compiler, GoogleTest,
# valgrind, python3 for the fuzz seeds, the sources of tokio and
# futures for the async tests, and the other toolchains of the build tests.

# The current toolchain comes first whenever it is installed, also when
# Debian's older cargo is already on PATH: the lints and some checks need it.
if [ -f "$HOME/.cargo/env" ]; then
  # shellcheck disable=SC1091
  . "$HOME/.cargo/env"
fi

iofwd_apt_install() {
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  # A fresh machine may have no package lists yet; fetch them only then.
  if ! $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y "$@"; then
    $sudo apt-get update &&
      $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y "$@"
  fi
}

iofwd_missing=()
# The librust-*-dev packages are crate sources, not libraries: the async
# test crate (tests/async-io) builds offline against them as a directory
# source. It depends on tokio, futures-io and futures; futures-util and the
# rest come with those as their dependencies.
# The build tests (derives/tests/build_matrix.rs) build the derive crate
# with clang++ (whose clang-cl also checks the MSVC command lines), against
# libc++, behind ccache, and for Windows with Debian's Rust, whose standard
# library for that target is libstd-rust-dev-windows; llvm brings the
# llvm-lib that archives clang-cl's objects. The fuzz runs need clang's
# sanitizer and libFuzzer runtimes (libclang-rt-dev), which apt installs
# with clang only where it installs recommended packages.
for iofwd_pkg in cmake g++ libgtest-dev valgrind \
  librust-tokio-dev librust-futures-io-dev librust-futures-dev \
  clang libc++-dev libc++abi-dev ccache libstd-rust-dev-windows \
  llvm libclang-rt-dev; do
  if ! dpkg-query -W -f='${Status}' "$iofwd_pkg" 2>/dev/null | grep -q 'install ok installed'; then
    iofwd_missing+=("$iofwd_pkg")
  fi
done
if ! command -v python3 >/dev/null 2>&1; then
  iofwd_missing+=(python3)
fi
# Debian's cargo and rustc at /usr/bin are also the oldest toolchain that the
# tests run with, beside the current one.
if ! command -v cargo >/dev/null 2>&1 || ! command -v rustc >/dev/null 2>&1 ||
  [ ! -x /usr/bin/cargo ] || [ ! -x /usr/bin/rustc ]; then
  iofwd_missing+=(cargo rustc)
fi
if [ "${#iofwd_missing[@]}" -ne 0 ]; then
  echo "env.sh: installing ${iofwd_missing[*]}" >&2
  iofwd_apt_install "${iofwd_missing[@]}" || {
    echo "env.sh: could not install ${iofwd_missing[*]}" >&2
    return 1
  }
fi
unset iofwd_missing iofwd_pkg
