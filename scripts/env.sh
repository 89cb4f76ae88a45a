# shellcheck shell=bash
# Sourced by the other scripts: finds the tools a script needs and installs
# what is missing, with Debian's apt where there is one. Installing goes
# through iofwd_apt_install; iofwd_install_missing, which skips what dpkg
# lists as installed, serves the test set below and bench.sh's own packages.
#
# - iofwd_demo_tools: what the main job (demo.sh) uses: cargo and rustc,
#   and a C++ compiler for the build script. Nothing else, on any system.
# - iofwd_test_tools: the test command's whole toolchain matrix, which is
#   Debian's packages: cmake, a C++ compiler, GoogleTest, valgrind,
#   clang-format for the format check, python3 for the fuzz seeds, the
#   sources of tokio, tokio-util and futures for the async tests, the other
#   toolchains of the build tests, and Debian's own cargo and rustc as the
#   oldest supported Rust.

# The current toolchain comes first whenever it is installed, also when
# Debian's older cargo is already on PATH: the lints and some checks need it.
if [ -f "$HOME/.cargo/env" ]; then
  # shellcheck disable=SC1091
  . "$HOME/.cargo/env"
fi

iofwd_sudo() {
  if [ "$(id -u)" -ne 0 ]; then sudo "$@"; else "$@"; fi
}

iofwd_apt_get_install() {
  iofwd_sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y "$@"
}

iofwd_apt_install() {
  # A fresh machine may have no package lists yet; fetch them only then.
  if ! iofwd_apt_get_install "$@"; then
    iofwd_sudo apt-get update && iofwd_apt_get_install "$@"
  fi
}

# iofwd_install_missing WHO PACKAGE...: installs those of the Debian
# packages that dpkg does not list as installed; WHO names the script in
# what it says.
iofwd_install_missing() {
  local who="$1" missing=() pkg
  shift
  for pkg in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$pkg")
    fi
  done
  if [ "${#missing[@]}" -eq 0 ]; then return 0; fi
  echo "$who: installing ${missing[*]}" >&2
  if iofwd_apt_install "${missing[@]}"; then return 0; fi
  # apt installs nothing when one package of the set is unknown or broken;
  # one at a time (the lists are fresh by now), the rest still get installed
  # and the message names only the packages that are really missing.
  if [ "${#missing[@]}" -gt 1 ]; then
    local failed=()
    for pkg in "${missing[@]}"; do
      iofwd_apt_get_install "$pkg" || failed+=("$pkg")
    done
    if [ "${#failed[@]}" -eq 0 ]; then return 0; fi
    missing=("${failed[@]}")
  fi
  echo "$who: could not install ${missing[*]}" >&2
  return 1
}

# The C++ compiler the build script will run: the first word of CXX (or
# HOST_CXX, which it prefers) when set, else `c++`. Where `c++` is missing
# but g++ or clang++ is there, CXX is set to that one.
iofwd_find_cxx() {
  local set_cxx="${HOST_CXX:-${CXX:-}}"
  if [ -n "$set_cxx" ]; then
    command -v "${set_cxx%% *}" >/dev/null 2>&1
    return
  fi
  local cxx
  for cxx in c++ g++ clang++; do
    if command -v "$cxx" >/dev/null 2>&1; then
      if [ "$cxx" != c++ ]; then export CXX="$cxx"; fi
      return 0
    fi
  done
  return 1
}

iofwd_demo_tools() {
  local missing=() packages=()
  if ! command -v cargo >/dev/null 2>&1 || ! command -v rustc >/dev/null 2>&1; then
    missing+=(cargo)
    packages+=(cargo)
  fi
  if ! iofwd_find_cxx; then
    local set_cxx="${HOST_CXX:-${CXX:-}}"
    if [ -n "$set_cxx" ]; then
      # Installing another compiler would not help: the build uses this one.
      echo "env.sh: the C++ compiler \`${set_cxx%% *}\` (from ${HOST_CXX:+HOST_}CXX) is not found" >&2
      return 1
    fi
    missing+=("a C++ compiler (c++, g++ or clang++)")
    packages+=(g++)
  fi
  if [ "${#missing[@]}" -eq 0 ]; then return 0; fi
  if ! command -v apt-get >/dev/null 2>&1; then
    local m
    for m in "${missing[@]}"; do echo "env.sh: missing: $m" >&2; done
    echo "env.sh: install Rust (cargo and rustc, 1.63 or newer) and a C++17 compiler, then run this again" >&2
    return 1
  fi
  echo "env.sh: installing ${packages[*]}" >&2
  # Without recommended packages: rustc's would bring llvm, which the demo
  # does not use.
  if ! { iofwd_apt_install --no-install-recommends "${packages[@]}" && iofwd_find_cxx; }; then
    echo "env.sh: could not install ${packages[*]}" >&2
    return 1
  fi
}

iofwd_test_tools() {
  # The librust-*-dev packages are crate sources, not libraries: the async
  # test crate (tests/async-io) builds offline against them as a directory
  # source. It depends on tokio, tokio-util (StreamReader over a stream that
  # is not Unpin, and Listener), futures-io, futures and hyper (its
  # Connection forwarded by the forward feature), with tokio-rustls and
  # rustls-pemfile for its TLS variant; futures-util, h2, rustls, ring,
  # webpki and the rest come with those as their dependencies.
  # The build tests (derives/tests/build_matrix.rs) build the derive crate
  # with clang++ (whose clang-cl also checks the MSVC command lines), against
  # libc++, behind ccache, and for Windows with Debian's Rust, whose standard
  # library for that target is libstd-rust-dev-windows; llvm brings the
  # llvm-lib that archives clang-cl's objects. The fuzz runs need clang's
  # sanitizer and libFuzzer runtimes (libclang-rt-dev), which apt installs
  # with clang only where it installs recommended packages.
  local packages=(cmake g++ libgtest-dev valgrind clang-format
    librust-tokio-dev librust-tokio-util-dev librust-futures-io-dev librust-futures-dev
    librust-hyper-dev librust-tokio-rustls-dev librust-rustls-pemfile-dev
    clang libc++-dev libc++abi-dev ccache libstd-rust-dev-windows
    llvm libclang-rt-dev python3 cargo rustc)
  if ! command -v dpkg-query >/dev/null 2>&1 || ! command -v apt-get >/dev/null 2>&1; then
    {
      echo "env.sh: the test command needs Debian's dpkg-query and apt-get, to test with"
      echo "  Debian's packages ${packages[*]}"
      echo "  (its cargo and rustc at /usr/bin are the oldest supported Rust)."
      echo "  The main job needs only cargo and a C++ compiler: ./scripts/demo.sh"
    } >&2
    return 1
  fi
  iofwd_install_missing env.sh "${packages[@]}"
}
