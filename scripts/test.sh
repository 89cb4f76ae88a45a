#!/usr/bin/env bash
# Runs every test: the C++ engine's through CMake and CTest, then the Rust
# workspace's through cargo; then the robustness checks: the C++ tests under
# the sanitizers, the proc macros under valgrind inside rustc, and the Rust
# tests again on the oldest supported toolchain.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/env.sh
iofwd_test_tools

jobs="$(nproc 2>/dev/null || echo 2)"
cmake -S . -B build
cmake --build build -j "$jobs"
(cd build && ctest --output-on-failure -j "$jobs")
# --locked: the committed lock file (version 3, for Debian's cargo) must
# already be right.
cargo test --workspace --locked
# The derive crate's other sets of features (the default, the std derives
# alone, ran above): with each, the UI tests expect every family that is on
# to judge the enum as ever, and each one that is off to answer with the
# error naming its feature. The async families' real I/O runs with
# tests/async-io below, each family also alone.
for features in tokio futures-io tokio,futures-io; do
  cargo test -p io-forward --locked --features "$features" --test compile_fail
done
# The main job (demo.sh), also where dpkg and apt-get fail or are missing,
# and the test command where they are missing.
./scripts/test_demo_setup.sh
# Lints, where the toolchain has clippy (Debian's has none): code that the
# derives generate must not warn, and the tests are full of it. clippy.toml
# holds clippy to the oldest Rust the workspace supports.
if cargo clippy --version >/dev/null 2>&1; then
  cargo clippy --workspace --all-targets --locked -- -D warnings
  # The registration of every family, which the default leaves out.
  cargo clippy -p io-forward --all-targets --all-features --locked -- -D warnings
  # The run-time benchmark is a workspace of its own, with its own minimum. It
  # keeps no lock file; it depends on nothing outside the repository.
  cargo clippy --manifest-path bench/runtime/Cargo.toml --offline --target-dir target -- -D warnings
else
  echo "test.sh: cargo clippy is not available with this toolchain; skipping the lint step" >&2
fi
# Formatting, where the tools are installed: rustfmt for the Rust code,
# clang-format (.clang-format) for every C++ file of the project.
if cargo fmt --version >/dev/null 2>&1; then
  cargo fmt --all -- --check
  cargo fmt --manifest-path bench/runtime/Cargo.toml -- --check
else
  echo "test.sh: rustfmt is not available with this toolchain; skipping its check" >&2
fi
if command -v clang-format >/dev/null 2>&1; then
  find bench derives engine fuzz leaks tools -name target -prune -o \
    \( -name '*.cpp' -o -name '*.h' \) -print0 | xargs -0 clang-format --dry-run --Werror
elif [ "${CI:-}" = true ]; then
  # env.sh installs it; CI must not pass without the check it names.
  echo "test.sh: clang-format is not installed, and CI runs the format check" >&2
  exit 1
else
  echo "test.sh: clang-format is not installed; skipping its check" >&2
fi
# The published crate must build on its own: cargo packs it (the engine
# included, through the derives/engine symlink) and builds the packed copy.
# --allow-dirty: what is checked is the working tree, committed or not.
cargo package -p io-forward --offline --allow-dirty --quiet
# The licence texts that the manifest's licence names are in the package.
packaged="$(cargo package -p io-forward --offline --allow-dirty --list 2>/dev/null)"
for licence in LICENSE-MIT LICENSE-APACHE; do
  grep -qx "$licence" <<<"$packaged" || {
    echo "test.sh: the package lacks $licence" >&2
    exit 1
  }
done
# The build script on this machine's C++ toolchains
# (derives/tests/build_matrix.rs, left out of the plain cargo test): a crate
# using the derives built and tested with g++, clang++, libc++ and ccache,
# with the host's variables over broken ones, and cross-built for Windows;
# copies at 0.1.0 and 0.2.0 deriving in one program;
# the setups that must fail saying why (no compiler, a broken one, C++14, a
# sanitizer, a compile error, a library rustc could not load); and the MSVC
# command lines through clang-cl; and the derive crate and tests/trait-derives
# at -j1 and -j2, where the engine's sources share unity units. Each build
# compiles the engine afresh in a target directory of its own under
# target/tmp: about 20 s on 2 cores.
cargo test -p io-forward --locked --test build_matrix -- --ignored

# The C++ tests again under AddressSanitizer and UndefinedBehaviorSanitizer.
cmake -S . -B build-sanitize -DIOFWD_SANITIZE=ON
cmake --build build-sanitize -j "$jobs"
(cd build-sanitize && ctest --output-on-failure -j "$jobs")
# The Rust half of the bridge, inside the real rustc, under valgrind.
./leaks/rustc_under_valgrind.sh
# The oldest supported Rust (rust-version in derives/Cargo.toml) is Debian's,
# called by full path, with a target directory of its own.
RUSTC=/usr/bin/rustc RUSTDOC=/usr/bin/rustdoc \
  /usr/bin/cargo test --workspace --locked --target-dir target/rust-1.63
# A minute of fuzzing the lexer, every derive of the table and the pinned attribute,
# half a minute of trait definitions through the text entry point and twenty
# seconds of trait forwarding (skipped without clang).
./fuzz/run.sh 60
./fuzz/run.sh 30 1 trait
# And of traits through trait forwarding's entry points.
./fuzz/run.sh 20 1 forward

# The async derives (tokio's and futures-io's traits) against the real
# crates: tests/async-io is a workspace of its own, outside the main one
# so that the main lock file and the derive crate stay free of
# dependencies. It builds offline against Debian's packaged crate sources
# (env.sh installs them), passed with --config, which cargo has had since
# 1.63. No lock file is kept for it (see tests/async-io/Cargo.toml), so
# the first run resolves afresh. Same steps as above: tests, the echo
# example, lints and formatting on the current toolchain, then the tests
# on Debian's 1.63.
async_io=(--manifest-path tests/async-io/Cargo.toml
  --config tests/async-io/debian-sources.toml --offline)
rm -f tests/async-io/Cargo.lock
cargo test "${async_io[@]}" --target-dir target/async-io
# Each family alone, with the derive crate's other async feature off: its
# real I/O tests (a target directory of their own, so that the UI tests
# above never meet a proc macro built with other features).
cargo test "${async_io[@]}" --target-dir target/async-io-one-family \
  --no-default-features --features tokio-derives --test tokio_real_io
cargo test "${async_io[@]}" --target-dir target/async-io-one-family \
  --no-default-features --features futures-derives --test futures_real_io
# The echo example checks its own answers over loopback TCP and a pipe.
cargo run "${async_io[@]}" --target-dir target/async-io --quiet --example echo
if cargo clippy --version >/dev/null 2>&1; then
  cargo clippy "${async_io[@]}" --all-targets --target-dir target/async-io -- -D warnings
fi
if cargo fmt --version >/dev/null 2>&1; then
  cargo fmt --manifest-path tests/async-io/Cargo.toml -- --check
fi
RUSTC=/usr/bin/rustc RUSTDOC=/usr/bin/rustdoc \
  /usr/bin/cargo test "${async_io[@]}" --target-dir target/async-io-1.63
# The pinned projection's guards against nightly's negative impls, where
# rustup has a nightly toolchain: the fixtures under tests/async-io/tests/ui/
# nightly, which only a nightly compiles (the stable fixtures' snapshots are
# the stable compiler's words). -Zallow-features keeps Debian's proc-macro2
# 1.0.47 from asking for a nightly API that current nightlies no longer have.
if command -v rustup >/dev/null 2>&1 && rustup toolchain list 2>/dev/null | grep -q '^nightly'; then
  rm -f tests/async-io/Cargo.lock
  RUSTFLAGS=-Zallow-features=negative_impls cargo +nightly test "${async_io[@]}" \
    --target-dir target/async-io-nightly --test compile_fail nightly
  rm -f tests/async-io/Cargo.lock
else
  echo "test.sh: no nightly toolchain; skipping the negative-impl fixtures" >&2
fi
