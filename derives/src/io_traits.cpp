// The four I/O derives: for each, the trait path and a trait definition that
// lists exactly the methods to forward, and the C entry point the Rust side calls.
//
// Every signature names standard types by absolute paths, so the generated
// impls compile whatever the user's module imports or defines. No argument is
// named `x`: the engine binds the wrapped value under that name. The trailing
// commas in some argument lists are part of the definitions and reach the
// generated methods unchanged.
#include "io_traits.h"

#include "bridge/bridge.h"
#include "lib/parse_input.h"

namespace {

using iofwd::ast::EnumData;
using iofwd::tokens::TokenStream;

constexpr const char* kReadPath = "::std::io::Read";
constexpr const char* kReadDefinition =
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

constexpr const char* kWritePath = "::std::io::Write";
constexpr const char* kWriteDefinition =
    "trait Write {"
    " #[inline] fn write(&mut self, buf: &[u8]) -> ::std::io::Result<usize>;"
    " #[inline] fn write_vectored(&mut self, bufs: &[::std::io::IoSlice<'_>],)"
    " -> ::std::io::Result<usize>;"
    " #[inline] fn flush(&mut self) -> ::std::io::Result<()>;"
    " #[inline] fn write_all(&mut self, buf: &[u8]) -> ::std::io::Result<()>;"
    " #[inline] fn write_fmt(&mut self, fmt: ::std::fmt::Arguments<'_>)"
    " -> ::std::io::Result<()>;"
    " }";

constexpr const char* kSeekPath = "::std::io::Seek";
constexpr const char* kSeekDefinition =
    "trait Seek {"
    " #[inline] fn seek(&mut self, pos: ::std::io::SeekFrom) -> ::std::io::Result<u64>;"
    " }";

constexpr const char* kBufReadPath = "::std::io::BufRead";
constexpr const char* kBufReadDefinition =
    "trait BufRead {"
    " #[inline] fn fill_buf(&mut self) -> ::std::io::Result<&[u8]>;"
    " #[inline] fn consume(&mut self, amt: usize);"
    " #[inline] fn read_until(&mut self, byte: u8, buf: &mut ::std::vec::Vec<u8>,)"
    " -> ::std::io::Result<usize>;"
    " #[inline] fn read_line(&mut self, buf: &mut ::std::string::String)"
    " -> ::std::io::Result<usize>;"
    " }";

TokenStream expand_read(EnumData data) {
  return iofwd::detail::derive_from_text(data, kReadPath, kReadDefinition, {});
}
TokenStream expand_write(EnumData data) {
  return iofwd::detail::derive_from_text(data, kWritePath, kWriteDefinition, {});
}
TokenStream expand_seek(EnumData data) {
  return iofwd::detail::derive_from_text(data, kSeekPath, kSeekDefinition, {});
}
TokenStream expand_buf_read(EnumData data) {
  return iofwd::detail::derive_from_text(data, kBufReadPath, kBufReadDefinition, {});
}

}  // namespace

extern "C" void iofwd_derive_read(const iofwd_stream* input, iofwd_output* out) {
  iofwd::bridge::run_derive(input, expand_read, out);
}
extern "C" void iofwd_derive_write(const iofwd_stream* input, iofwd_output* out) {
  iofwd::bridge::run_derive(input, expand_write, out);
}
extern "C" void iofwd_derive_seek(const iofwd_stream* input, iofwd_output* out) {
  iofwd::bridge::run_derive(input, expand_seek, out);
}
extern "C" void iofwd_derive_buf_read(const iofwd_stream* input, iofwd_output* out) {
  iofwd::bridge::run_derive(input, expand_buf_read, out);
}
