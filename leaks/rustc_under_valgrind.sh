#!/usr/bin/env bash
# The Rust half of the bridge under valgrind: the real rustc compiles a crate
# with hundreds of derive invocations (impls, compile errors, and every engine
# abort through the test-only derives), `#[io_forward::pinned]` on enums
# and on a struct, and trait forwarding's three macros (traits made
# forwardable, one refused; enums forwarding them, pinned or not, and one
# naming a trait that is not forwardable), and no block that valgrind finds lost
# may have been allocated by the proc macros or the engine. rustc leaks a few
# blocks of its own on purpose; those are left alone.
#
# The async derives' impls name tokio's and futures-io's traits, which are not
# here: the crate declares traits of the same signatures itself and is its own
# `tokio` and `futures_io` (`extern crate self as …`), so that their impls
# resolve and type-check, under the default paths and under paths an
# `#[io_forward(…)]` names. Any error but the expected ones fails the run.
#
#   leaks/rustc_under_valgrind.sh [ENUMS]
set -euo pipefail
cd "$(dirname "$0")/.."
enums="${1:-50}"
async_enums=$(((enums + 4) / 5))

if ! command -v valgrind >/dev/null 2>&1; then
  echo "rustc_under_valgrind.sh: valgrind not found, skipping" >&2
  exit 0
fi
target=target/leaks
# Every family, and trait forwarding: the crate below uses all of them.
cargo build --quiet --locked --lib -p io-forward -p io-forward-trait-derives \
  --features io-forward/tokio,io-forward/futures-io,io-forward/forward --target-dir "$target"
work="$target/valgrind"
mkdir -p "$work"

# The rustup proxy execs the real compiler, which valgrind would not follow.
sysroot="$(rustc --print sysroot)"
src="$work/many.rs"
# The derives from the table of derives: the async ones; the std ones that
# this (Unix) target has, as lines of a value type that implements them, a
# tab, and their names; and those of other platforms, which must each answer
# with an error naming the platform.
table=engine/include/io_forward/derives.def
async_derives=$(awk -F', ' '/^IOFWD_DERIVE\(/ && $4 != "STD" {
  printf "%sio_forward::%s", sep, $2; sep = ", " }' "$table")
std_by_value=$(awk -F', ' '/^IOFWD_DERIVE\(/ && $4 == "STD" && ($5 == "\"\"" || $5 == "\"unix\"") {
  v = substr($7, 2, length($7) - 2); if (!(v in names)) order[n++] = v
  names[v] = names[v] (v in seen ? ", " : "") "io_forward::" $2; seen[v] = 1 }
  END { for (i = 0; i < n; i++) print order[i] "\t" names[order[i]] }' "$table")
std_count=$(awk -F', ' '/^IOFWD_DERIVE\(/ && $4 == "STD" && ($5 == "\"\"" || $5 == "\"unix\"")' "$table" | wc -l)
elsewhere_derives=$(awk -F', ' '/^IOFWD_DERIVE\(/ && $4 == "STD" && $5 != "\"\"" && $5 != "\"unix\"" {
  printf "%sio_forward::%s", sep, $2; sep = ", "; n++ } END { if (n) print "" }' "$table")
elsewhere_count=$(awk -F', ' '/^IOFWD_DERIVE\(/ && $4 == "STD" && $5 != "\"\"" && $5 != "\"unix\""' "$table" | wc -l)
{
  echo '#![allow(dead_code)]'
  cat <<'EOF'
extern crate self as tokio;
extern crate self as futures_io;
pub mod fake {
    pub mod io {
        use std::pin::Pin;
        use std::task::{Context, Poll};
        pub struct ReadBuf<'a>(pub &'a mut [u8]);
        pub trait AsyncRead {
            fn poll_read(self: Pin<&mut Self>, cx: &mut Context<'_>, buf: &mut ReadBuf<'_>)
                -> Poll<std::io::Result<()>>;
        }
        pub trait AsyncWrite {
            fn poll_write(self: Pin<&mut Self>, cx: &mut Context<'_>, buf: &[u8])
                -> Poll<std::io::Result<usize>>;
            fn poll_flush(self: Pin<&mut Self>, cx: &mut Context<'_>) -> Poll<std::io::Result<()>>;
            fn poll_shutdown(self: Pin<&mut Self>, cx: &mut Context<'_>)
                -> Poll<std::io::Result<()>>;
            fn poll_write_vectored(self: Pin<&mut Self>, cx: &mut Context<'_>,
                bufs: &[std::io::IoSlice<'_>]) -> Poll<std::io::Result<usize>>;
            fn is_write_vectored(&self) -> bool;
        }
        pub trait AsyncBufRead {
            fn poll_fill_buf(self: Pin<&mut Self>, cx: &mut Context<'_>)
                -> Poll<std::io::Result<&[u8]>>;
            fn consume(self: Pin<&mut Self>, amt: usize);
        }
        pub trait AsyncSeek {
            fn start_seek(self: Pin<&mut Self>, position: std::io::SeekFrom) -> std::io::Result<()>;
            fn poll_complete(self: Pin<&mut Self>, cx: &mut Context<'_>)
                -> Poll<std::io::Result<u64>>;
        }
    }
    pub mod futures {
        use std::pin::Pin;
        use std::task::{Context, Poll};
        pub trait AsyncRead {
            fn poll_read(self: Pin<&mut Self>, cx: &mut Context<'_>, buf: &mut [u8])
                -> Poll<std::io::Result<usize>>;
            fn poll_read_vectored(self: Pin<&mut Self>, cx: &mut Context<'_>,
                bufs: &mut [std::io::IoSliceMut<'_>]) -> Poll<std::io::Result<usize>>;
        }
        pub trait AsyncWrite {
            fn poll_write(self: Pin<&mut Self>, cx: &mut Context<'_>, buf: &[u8])
                -> Poll<std::io::Result<usize>>;
            fn poll_write_vectored(self: Pin<&mut Self>, cx: &mut Context<'_>,
                bufs: &[std::io::IoSlice<'_>]) -> Poll<std::io::Result<usize>>;
            fn poll_flush(self: Pin<&mut Self>, cx: &mut Context<'_>) -> Poll<std::io::Result<()>>;
            fn poll_close(self: Pin<&mut Self>, cx: &mut Context<'_>) -> Poll<std::io::Result<()>>;
        }
        pub trait AsyncBufRead {
            fn poll_fill_buf(self: Pin<&mut Self>, cx: &mut Context<'_>)
                -> Poll<std::io::Result<&[u8]>>;
            fn consume(self: Pin<&mut Self>, amt: usize);
        }
        pub trait AsyncSeek {
            fn poll_seek(self: Pin<&mut Self>, cx: &mut Context<'_>, pos: std::io::SeekFrom)
                -> Poll<std::io::Result<u64>>;
        }
    }
}
// What `::tokio::io::…` and `::futures_io::…` find through the two names.
pub use fake::futures::*;
pub use fake::io;
// Traits for trait forwarding: a local one, one with a pinned receiver, a
// remote restatement, and one that is not forwardable.
#[io_forward::forwardable]
pub trait Shape {
    fn area(&self) -> u32;
    fn name(&self) -> String { String::new() }
}
#[io_forward::forwardable]
pub trait Polled {
    fn poll_it(self: std::pin::Pin<&mut Self>) -> u8;
}
#[io_forward::forwardable(remote = ::std::fmt::Display)]
pub trait Shown {
    fn fmt(&self, f: &mut std::fmt::Formatter<'_>) -> std::fmt::Result;
}
impl Shape for u8 { fn area(&self) -> u32 { 1 } }
impl Shape for u16 { fn area(&self) -> u32 { 2 } }
pub mod plain { pub trait Plain {} }
EOF
  for i in $(seq 1 "$enums"); do
    j=0
    while IFS=$'\t' read -r value derives; do
      j=$((j + 1))
      echo "#[derive($derives)]"
      echo "enum Generic${i}_$j<T> where T: Clone { A($value), B(T) }"
    done <<<"$std_by_value"
    echo "#[derive(io_forward::Read)] struct NotEnum$i(u8);"
    if [ "$elsewhere_count" -gt 0 ]; then
      echo "#[derive($elsewhere_derives)] enum Elsewhere$i { A(u8) }"
    fi
  done
  # Fewer of these: they take longer under valgrind and run the same paths.
  for i in $(seq 1 "$async_enums"); do
    echo "#[derive($async_derives)] enum Async$i<T, U> where T: Clone { A(T), B(Box<U>) }"
    echo "#[derive($async_derives)]"
    echo "#[io_forward(tokio = \"crate::fake\", futures_io = \"crate::fake::futures\")]"
    echo "enum AsyncNamed$i<'a, T> { A(&'a mut T), B(T) }"
    echo "#[derive(io_forward::FuturesAsyncWrite)] struct AsyncNotEnum$i(u8);"
    echo "#[derive(io_forward::AsyncSeek)] #[io_forward(tokio = 1)] enum Malformed$i { A(u8) }"
    echo "#[io_forward::pinned] #[derive($async_derives)]"
    echo "enum AsyncPinned$i<'a, T> where T: Clone { A(&'a mut T), B(T), #[cfg(any())] C(u8) }"
    echo "#[io_forward::pinned] #[derive(io_forward::AsyncRead)] struct PinnedNotEnum$i(u8);"
    echo "#[derive(io_forward::Forward)] #[forward(Shape, Shown)] enum Forwarded$i { A(u8), B(u16) }"
    echo "#[derive(io_forward::Forward)] #[forward(crate::plain::Plain)] enum NotForwardable$i { A(u8) }"
    echo "#[io_forward::pinned] #[derive(io_forward::Forward)] #[forward(Polled)]"
    echo "enum ForwardedPinned$i<T> { A(T), B(T) }"
    echo "#[io_forward::forwardable] pub trait Refused$i { fn new() -> Self; }"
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
malformed=$(grep -c '^error: expected a string literal holding a path' "$work/rustc.stderr" || true)
platform=$(grep -c '^error: `[A-Za-z]*` can be derived only for `cfg(' "$work/rustc.stderr" || true)
panics=$(grep -c '^error: proc-macro derive panicked' "$work/rustc.stderr" || true)
not_forwardable=$(grep -c '^error: this path names no forwardable trait' "$work/rustc.stderr" || true)
refused=$(grep -c '^error: a function without a `self` receiver' "$work/rustc.stderr" || true)
others=$(grep '^error' "$work/rustc.stderr" | grep -cv -e '^error: expected `enum`' \
  -e '^error: expected a string literal holding a path' -e '^error: proc-macro derive panicked' \
  -e '^error: `[A-Za-z]*` can be derived only for `cfg(' \
  -e '^error: this path names no forwardable trait' -e '^error: a function without a `self` receiver' \
  -e '^error: aborting due to' || true)
if [ "$errors" -ne $((enums + 2 * async_enums)) ] || [ "$malformed" -ne "$async_enums" ] ||
  [ "$platform" -ne $((enums * elsewhere_count)) ] || [ "$panics" -ne 8 ] ||
  [ "$not_forwardable" -ne "$async_enums" ] || [ "$refused" -ne "$async_enums" ] ||
  [ "$others" -ne 0 ]; then
  echo "rustc_under_valgrind.sh: expected $((enums + 2 * async_enums)) \`enum\` errors," \
    "$async_enums attribute errors, $((enums * elsewhere_count)) platform errors," \
    "8 derive panics, $async_enums of each forwarding error and nothing else;" \
    "got $errors, $malformed, $platform, $panics, $not_forwardable, $refused and $others others" >&2
  grep -A8 '^error' "$work/rustc.stderr" | head -80 >&2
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
# Per async round: each async derive on three enums, three more derives and
# two attributes; then trait forwarding's: three `Forward` derives, the four
# `__forward` calls they lead to, `pinned` and a `forwardable`. Once: three
# `forwardable`s.
async_count=$(awk -F', ' '/^IOFWD_DERIVE\(/ && $4 != "STD"' "$table" | wc -l)
invocations=$((enums * (std_count + 1 + elsewhere_count) + async_enums * (3 * async_count + 5 + 9) + 8 + 3))
echo "rustc_under_valgrind.sh: $invocations macro invocations, nothing lost in io-forward's code"
