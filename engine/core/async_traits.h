// The async I/O derives' traits, tokio's and futures-io's: the path of each
// and the methods it forwards, as Rust text that async_traits.cpp turns into
// tables at compile time.
//
// `$0` stands for the crate's path (`::tokio`, `::futures_io`, or what the
// enum's `#[io_forward(…)]` names). Standard items are named from `::std`,
// which resolves in every edition wherever std is linked, as these traits
// need it. Each method that takes `self: Pin<&mut Self>` is forwarded
// through `Pin::get_mut` and `Pin::new`; `is_write_vectored`, which takes
// `&self`, is forwarded like a std method, since its default `false` would
// turn vectored writes off.
#pragma once

#include "fixed_trait.h"

namespace iofwd::async_traits {

struct Definition {
  const char* path;
  const char* text;
};

// In iofwd_async_trait order.
inline constexpr Definition kDefinitions[] = {
    {"$0::io::AsyncRead",
     "trait AsyncRead {"
     " #[inline] fn poll_read(self: ::std::pin::Pin<&mut Self>,"
     " cx: &mut ::std::task::Context<'_>, buf: &mut $0::io::ReadBuf<'_>)"
     " -> ::std::task::Poll<::std::io::Result<()>>;"
     " }"},
    {"$0::io::AsyncWrite",
     "trait AsyncWrite {"
     " #[inline] fn poll_write(self: ::std::pin::Pin<&mut Self>,"
     " cx: &mut ::std::task::Context<'_>, buf: &[u8])"
     " -> ::std::task::Poll<::std::io::Result<usize>>;"
     " #[inline] fn poll_flush(self: ::std::pin::Pin<&mut Self>,"
     " cx: &mut ::std::task::Context<'_>) -> ::std::task::Poll<::std::io::Result<()>>;"
     " #[inline] fn poll_shutdown(self: ::std::pin::Pin<&mut Self>,"
     " cx: &mut ::std::task::Context<'_>) -> ::std::task::Poll<::std::io::Result<()>>;"
     " #[inline] fn poll_write_vectored(self: ::std::pin::Pin<&mut Self>,"
     " cx: &mut ::std::task::Context<'_>, bufs: &[::std::io::IoSlice<'_>])"
     " -> ::std::task::Poll<::std::io::Result<usize>>;"
     " #[inline] fn is_write_vectored(&self) -> bool;"
     " }"},
    {"$0::io::AsyncBufRead",
     "trait AsyncBufRead {"
     " #[inline] fn poll_fill_buf(self: ::std::pin::Pin<&mut Self>,"
     " cx: &mut ::std::task::Context<'_>) -> ::std::task::Poll<::std::io::Result<&[u8]>>;"
     " #[inline] fn consume(self: ::std::pin::Pin<&mut Self>, amt: usize);"
     " }"},
    {"$0::io::AsyncSeek",
     "trait AsyncSeek {"
     " #[inline] fn start_seek(self: ::std::pin::Pin<&mut Self>, position: ::std::io::SeekFrom)"
     " -> ::std::io::Result<()>;"
     " #[inline] fn poll_complete(self: ::std::pin::Pin<&mut Self>,"
     " cx: &mut ::std::task::Context<'_>) -> ::std::task::Poll<::std::io::Result<u64>>;"
     " }"},
    {"$0::AsyncRead",
     "trait AsyncRead {"
     " #[inline] fn poll_read(self: ::std::pin::Pin<&mut Self>,"
     " cx: &mut ::std::task::Context<'_>, buf: &mut [u8])"
     " -> ::std::task::Poll<::std::io::Result<usize>>;"
     " #[inline] fn poll_read_vectored(self: ::std::pin::Pin<&mut Self>,"
     " cx: &mut ::std::task::Context<'_>, bufs: &mut [::std::io::IoSliceMut<'_>])"
     " -> ::std::task::Poll<::std::io::Result<usize>>;"
     " }"},
    {"$0::AsyncWrite",
     "trait AsyncWrite {"
     " #[inline] fn poll_write(self: ::std::pin::Pin<&mut Self>,"
     " cx: &mut ::std::task::Context<'_>, buf: &[u8])"
     " -> ::std::task::Poll<::std::io::Result<usize>>;"
     " #[inline] fn poll_write_vectored(self: ::std::pin::Pin<&mut Self>,"
     " cx: &mut ::std::task::Context<'_>, bufs: &[::std::io::IoSlice<'_>])"
     " -> ::std::task::Poll<::std::io::Result<usize>>;"
     " #[inline] fn poll_flush(self: ::std::pin::Pin<&mut Self>,"
     " cx: &mut ::std::task::Context<'_>) -> ::std::task::Poll<::std::io::Result<()>>;"
     " #[inline] fn poll_close(self: ::std::pin::Pin<&mut Self>,"
     " cx: &mut ::std::task::Context<'_>) -> ::std::task::Poll<::std::io::Result<()>>;"
     " }"},
    {"$0::AsyncBufRead",
     "trait AsyncBufRead {"
     " #[inline] fn poll_fill_buf(self: ::std::pin::Pin<&mut Self>,"
     " cx: &mut ::std::task::Context<'_>) -> ::std::task::Poll<::std::io::Result<&[u8]>>;"
     " #[inline] fn consume(self: ::std::pin::Pin<&mut Self>, amt: usize);"
     " }"},
    {"$0::AsyncSeek",
     "trait AsyncSeek {"
     " #[inline] fn poll_seek(self: ::std::pin::Pin<&mut Self>,"
     " cx: &mut ::std::task::Context<'_>, pos: ::std::io::SeekFrom)"
     " -> ::std::task::Poll<::std::io::Result<u64>>;"
     " }"},
};

inline constexpr size_t kCount = sizeof kDefinitions / sizeof kDefinitions[0];

// The table made from kDefinitions[which], without its holes filled.
const parse::FixedTrait& fixed_trait(size_t which);

}  // namespace iofwd::async_traits
