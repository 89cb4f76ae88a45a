#!/usr/bin/env bash
# Lexes the standard library's sources of every rustc in reach (the one on
# PATH, rustup's, Debian's), from `$(rustc --print sysroot)/lib/rustlib/src`.
# Only `library/` is taken where it exists: the rest of a full source tree
# holds the compiler's own tests, many of them deliberately unlexable.
#
#   lex_std_sources.sh LEX_CORPUS
#
# Skips (exit 77) when no sysroot has the sources (rustup's `rust-src`
# component, Debian's `rust-src` package).
set -u
lex_corpus=$1
roots=()
for rustc in "$(command -v rustc 2>/dev/null)" "$HOME/.cargo/bin/rustc" /usr/bin/rustc; do
  [ -n "$rustc" ] && [ -x "$rustc" ] || continue
  sysroot=$("$rustc" --print sysroot 2>/dev/null) || continue
  src="$sysroot/lib/rustlib/src"
  [ -d "$src" ] || continue
  if [ -d "$src/rust/library" ]; then src="$src/rust/library"; fi
  src=$(cd "$src" && pwd -P)
  case " ${roots[*]-} " in *" $src "*) continue ;; esac
  roots+=("$src")
done
if [ "${#roots[@]}" -eq 0 ]; then
  echo "SKIP: no rustc here has the standard library's sources (rust-src) installed"
  exit 77
fi
exec "$lex_corpus" "${roots[@]}"
