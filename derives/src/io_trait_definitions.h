// The four I/O derives' trait paths and definitions: the methods each one
// forwards, as Rust text and as the token tables made from it at compile time.
//
// Every signature names standard types by absolute paths, so the generated
// impls compile whatever the user's module imports or defines. No argument is
// named `x`: the engine binds the wrapped value under that name. The trailing
// commas in some argument lists are part of the definitions and reach the
// generated methods unchanged.
#pragma once

#include <string_view>

#include "tokens/fixed.h"

namespace iofwd::io_traits {

inline constexpr std::string_view kReadPath = "::std::io::Read";
inline constexpr std::string_view kReadDefinition =
    "trait Read {"
    " #[inline] fn read(&mut self, buf: &mut [u8]) -> ::std::io::Result<usize>;"
    " #[inline] fn read_vectored(&mut self, bufs: &mut [::std::io::IoSliceMut<'_>],)"
    " -> ::std::io::Result<usize>;"
    " #[inline] fn read_to_end(&mut self, buf: &mut ::std::vec::Vec<u8>)"
    " -> ::std::io::Result<usize>;"
    " #[inline] fn read_to_string(&mut self, buf: &mut ::std::string::String,)"
    " -> ::std::io::Result<usize>;"
    " #[inline] fn read_exact(&mut self, buf: &mut [u8]) -> ::std::io::Result<()>;"
    " }";

inline constexpr std::string_view kWritePath = "::std::io::Write";
inline constexpr std::string_view kWriteDefinition =
    "trait Write {"
    " #[inline] fn write(&mut self, buf: &[u8]) -> ::std::io::Result<usize>;"
    " #[inline] fn write_vectored(&mut self, bufs: &[::std::io::IoSlice<'_>],)"
    " -> ::std::io::Result<usize>;"
    " #[inline] fn flush(&mut self) -> ::std::io::Result<()>;"
    " #[inline] fn write_all(&mut self, buf: &[u8]) -> ::std::io::Result<()>;"
    " #[inline] fn write_fmt(&mut self, fmt: ::std::fmt::Arguments<'_>)"
    " -> ::std::io::Result<()>;"
    " }";

inline constexpr std::string_view kSeekPath = "::std::io::Seek";
inline constexpr std::string_view kSeekDefinition =
    "trait Seek {"
    " #[inline] fn seek(&mut self, pos: ::std::io::SeekFrom) -> ::std::io::Result<u64>;"
    " }";

inline constexpr std::string_view kBufReadPath = "::std::io::BufRead";
inline constexpr std::string_view kBufReadDefinition =
    "trait BufRead {"
    " #[inline] fn fill_buf(&mut self) -> ::std::io::Result<&[u8]>;"
    " #[inline] fn consume(&mut self, amt: usize);"
    " #[inline] fn read_until(&mut self, byte: u8, buf: &mut ::std::vec::Vec<u8>,)"
    " -> ::std::io::Result<usize>;"
    " #[inline] fn read_line(&mut self, buf: &mut ::std::string::String)"
    " -> ::std::io::Result<usize>;"
    " }";

// Tokenised at compile time: a derive copies these tables instead of lexing
// the text again.
inline constexpr auto kReadPathTokens = IOFWD_FIXED_TOKENS(kReadPath);
inline constexpr auto kReadDefinitionTokens = IOFWD_FIXED_TOKENS(kReadDefinition);
inline constexpr auto kWritePathTokens = IOFWD_FIXED_TOKENS(kWritePath);
inline constexpr auto kWriteDefinitionTokens = IOFWD_FIXED_TOKENS(kWriteDefinition);
inline constexpr auto kSeekPathTokens = IOFWD_FIXED_TOKENS(kSeekPath);
inline constexpr auto kSeekDefinitionTokens = IOFWD_FIXED_TOKENS(kSeekDefinition);
inline constexpr auto kBufReadPathTokens = IOFWD_FIXED_TOKENS(kBufReadPath);
inline constexpr auto kBufReadDefinitionTokens = IOFWD_FIXED_TOKENS(kBufReadDefinition);

}  // namespace iofwd::io_traits
