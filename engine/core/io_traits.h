// The std derives' traits (std::io's four and the platforms' I/O handles):
// the methods each forwards, as Rust text.
// derives.cpp turns them into tables at compile time (io_forward/derives.def
// names each and gives its path); the tests check those tables against what
// the trait grammar makes of the same text.
//
// Every signature names standard types by absolute paths, so the generated
// impls compile whatever the user's module imports or defines. No argument is
// named `x`: the engine binds the wrapped value under that name. The trailing
// commas in some argument lists are part of the definitions and reach the
// generated methods unchanged.
#pragma once

namespace iofwd::io_traits {

inline constexpr char kRead[] =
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

inline constexpr char kWrite[] =
    "trait Write {"
    " #[inline] fn write(&mut self, buf: &[u8]) -> ::std::io::Result<usize>;"
    " #[inline] fn write_vectored(&mut self, bufs: &[::std::io::IoSlice<'_>],)"
    " -> ::std::io::Result<usize>;"
    " #[inline] fn flush(&mut self) -> ::std::io::Result<()>;"
    " #[inline] fn write_all(&mut self, buf: &[u8]) -> ::std::io::Result<()>;"
    " #[inline] fn write_fmt(&mut self, fmt: ::std::fmt::Arguments<'_>)"
    " -> ::std::io::Result<()>;"
    " }";

inline constexpr char kSeek[] =
    "trait Seek {"
    " #[inline] fn seek(&mut self, pos: ::std::io::SeekFrom) -> ::std::io::Result<u64>;"
    " }";

inline constexpr char kBufRead[] =
    "trait BufRead {"
    " #[inline] fn fill_buf(&mut self) -> ::std::io::Result<&[u8]>;"
    " #[inline] fn consume(&mut self, amt: usize);"
    " #[inline] fn read_until(&mut self, byte: u8, buf: &mut ::std::vec::Vec<u8>,)"
    " -> ::std::io::Result<usize>;"
    " #[inline] fn read_line(&mut self, buf: &mut ::std::string::String)"
    " -> ::std::io::Result<usize>;"
    " }";

// The I/O handle traits, each named where Rust 1.63 has it (`std::os::fd`
// is public only from 1.66). derives.def gives each its platform: the impl
// of a Unix trait is compiled on Unix targets only, a Windows trait's on
// Windows only.
inline constexpr char kAsFd[] =
    "trait AsFd {"
    " #[inline] fn as_fd(&self) -> ::std::os::unix::io::BorrowedFd<'_>;"
    " }";

inline constexpr char kAsRawFd[] =
    "trait AsRawFd {"
    " #[inline] fn as_raw_fd(&self) -> ::std::os::unix::io::RawFd;"
    " }";

inline constexpr char kAsHandle[] =
    "trait AsHandle {"
    " #[inline] fn as_handle(&self) -> ::std::os::windows::io::BorrowedHandle<'_>;"
    " }";

inline constexpr char kAsRawHandle[] =
    "trait AsRawHandle {"
    " #[inline] fn as_raw_handle(&self) -> ::std::os::windows::io::RawHandle;"
    " }";

inline constexpr char kAsSocket[] =
    "trait AsSocket {"
    " #[inline] fn as_socket(&self) -> ::std::os::windows::io::BorrowedSocket<'_>;"
    " }";

inline constexpr char kAsRawSocket[] =
    "trait AsRawSocket {"
    " #[inline] fn as_raw_socket(&self) -> ::std::os::windows::io::RawSocket;"
    " }";

}  // namespace iofwd::io_traits
