// The async I/O derives' traits, tokio's and futures-io's: the methods each
// forwards, as Rust text that derives.cpp turns into tables at compile time
// (io_forward/derives.def names each and gives its path), and the step that
// fills in the crate's path.
//
// `$0` stands for the crate's path (`::tokio`, `::futures_io`, or what the
// enum's `#[io_forward(…)]` names). Standard items are named from `::std`,
// which resolves in every edition wherever std is linked, as these traits
// need it. Each method that takes `self: Pin<&mut Self>` is forwarded
// through `Pin::get_mut` and `Pin::new`; `is_write_vectored`, which takes
// `&self`, is forwarded like a std method, since its default `false` would
// turn vectored writes off.
#pragma once

#include "derive.h"

namespace iofwd::async_traits {

inline constexpr char kTokioRead[] =
    "trait AsyncRead {"
    " #[inline] fn poll_read(self: ::std::pin::Pin<&mut Self>,"
    " cx: &mut ::std::task::Context<'_>, buf: &mut $0::io::ReadBuf<'_>)"
    " -> ::std::task::Poll<::std::io::Result<()>>;"
    " }";

inline constexpr char kTokioWrite[] =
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
    " }";

inline constexpr char kTokioBufRead[] =
    "trait AsyncBufRead {"
    " #[inline] fn poll_fill_buf(self: ::std::pin::Pin<&mut Self>,"
    " cx: &mut ::std::task::Context<'_>) -> ::std::task::Poll<::std::io::Result<&[u8]>>;"
    " #[inline] fn consume(self: ::std::pin::Pin<&mut Self>, amt: usize);"
    " }";

inline constexpr char kTokioSeek[] =
    "trait AsyncSeek {"
    " #[inline] fn start_seek(self: ::std::pin::Pin<&mut Self>, position: ::std::io::SeekFrom)"
    " -> ::std::io::Result<()>;"
    " #[inline] fn poll_complete(self: ::std::pin::Pin<&mut Self>,"
    " cx: &mut ::std::task::Context<'_>) -> ::std::task::Poll<::std::io::Result<u64>>;"
    " }";

inline constexpr char kFuturesRead[] =
    "trait AsyncRead {"
    " #[inline] fn poll_read(self: ::std::pin::Pin<&mut Self>,"
    " cx: &mut ::std::task::Context<'_>, buf: &mut [u8])"
    " -> ::std::task::Poll<::std::io::Result<usize>>;"
    " #[inline] fn poll_read_vectored(self: ::std::pin::Pin<&mut Self>,"
    " cx: &mut ::std::task::Context<'_>, bufs: &mut [::std::io::IoSliceMut<'_>])"
    " -> ::std::task::Poll<::std::io::Result<usize>>;"
    " }";

inline constexpr char kFuturesWrite[] =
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
    " }";

inline constexpr char kFuturesBufRead[] =
    "trait AsyncBufRead {"
    " #[inline] fn poll_fill_buf(self: ::std::pin::Pin<&mut Self>,"
    " cx: &mut ::std::task::Context<'_>) -> ::std::task::Poll<::std::io::Result<&[u8]>>;"
    " #[inline] fn consume(self: ::std::pin::Pin<&mut Self>, amt: usize);"
    " }";

inline constexpr char kFuturesSeek[] =
    "trait AsyncSeek {"
    " #[inline] fn poll_seek(self: ::std::pin::Pin<&mut Self>,"
    " cx: &mut ::std::task::Context<'_>, pos: ::std::io::SeekFrom)"
    " -> ::std::task::Poll<::std::io::Result<u64>>;"
    " }";

// The async derives' expansion step (detail::ExpansionStep): reads the
// enum's `#[io_forward(…)]`, fills `$0` of the table with the crate path of
// the trait's family, adds the `Unpin` bound and writes the impl. `context`
// is a derives::Derive of an async family.
void expand(Derive* d, const ast::EnumData& data, const void* context);

}  // namespace iofwd::async_traits
