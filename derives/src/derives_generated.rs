// Written from engine/include/io_forward/abi.h and derives.def by
// `cargo run -p io-forward-abi-gen`: the derives' registration.
// Do not edit: the build checks the stamp against the headers.
// Stamp: abi.h and derives.def hash b0d9edc815760080.
#[doc = include_str!("docs/read.md")]
#[proc_macro_derive(Read)]
pub fn derive_read(input: TokenStream) -> TokenStream {
    derive(bridge::IOFWD_DERIVE_READ, input)
}
#[doc = include_str!("docs/write.md")]
#[proc_macro_derive(Write)]
pub fn derive_write(input: TokenStream) -> TokenStream {
    derive(bridge::IOFWD_DERIVE_WRITE, input)
}
#[doc = include_str!("docs/seek.md")]
#[proc_macro_derive(Seek)]
pub fn derive_seek(input: TokenStream) -> TokenStream {
    derive(bridge::IOFWD_DERIVE_SEEK, input)
}
#[doc = include_str!("docs/buf_read.md")]
#[proc_macro_derive(BufRead)]
pub fn derive_buf_read(input: TokenStream) -> TokenStream {
    derive(bridge::IOFWD_DERIVE_BUF_READ, input)
}
#[cfg(feature = "tokio")]
#[doc = include_str!("docs/async_read.md")]
#[doc = ""]
#[doc = "Needs the cargo feature `tokio` (see [the table of features](crate#features))."]
#[cfg_attr(docsrs, doc(cfg(feature = "tokio")))]
#[proc_macro_derive(AsyncRead, attributes(io_forward))]
pub fn derive_async_read(input: TokenStream) -> TokenStream {
    derive(bridge::IOFWD_DERIVE_TOKIO_ASYNC_READ, input)
}
#[cfg(not(feature = "tokio"))]
#[doc = include_str!("docs/async_read.md")]
#[doc = ""]
#[doc = "Needs the cargo feature `tokio` (see [the table of features](crate#features))."]
#[cfg_attr(docsrs, doc(cfg(feature = "tokio")))]
#[proc_macro_derive(AsyncRead, attributes(io_forward))]
pub fn derive_async_read(_: TokenStream) -> TokenStream {
    feature_off::error("`AsyncRead`", "`tokio`", "tokio")
}
#[cfg(feature = "tokio")]
#[doc = include_str!("docs/async_write.md")]
#[doc = ""]
#[doc = "Needs the cargo feature `tokio` (see [the table of features](crate#features))."]
#[cfg_attr(docsrs, doc(cfg(feature = "tokio")))]
#[proc_macro_derive(AsyncWrite, attributes(io_forward))]
pub fn derive_async_write(input: TokenStream) -> TokenStream {
    derive(bridge::IOFWD_DERIVE_TOKIO_ASYNC_WRITE, input)
}
#[cfg(not(feature = "tokio"))]
#[doc = include_str!("docs/async_write.md")]
#[doc = ""]
#[doc = "Needs the cargo feature `tokio` (see [the table of features](crate#features))."]
#[cfg_attr(docsrs, doc(cfg(feature = "tokio")))]
#[proc_macro_derive(AsyncWrite, attributes(io_forward))]
pub fn derive_async_write(_: TokenStream) -> TokenStream {
    feature_off::error("`AsyncWrite`", "`tokio`", "tokio")
}
#[cfg(feature = "tokio")]
#[doc = include_str!("docs/async_buf_read.md")]
#[doc = ""]
#[doc = "Needs the cargo feature `tokio` (see [the table of features](crate#features))."]
#[cfg_attr(docsrs, doc(cfg(feature = "tokio")))]
#[proc_macro_derive(AsyncBufRead, attributes(io_forward))]
pub fn derive_async_buf_read(input: TokenStream) -> TokenStream {
    derive(bridge::IOFWD_DERIVE_TOKIO_ASYNC_BUF_READ, input)
}
#[cfg(not(feature = "tokio"))]
#[doc = include_str!("docs/async_buf_read.md")]
#[doc = ""]
#[doc = "Needs the cargo feature `tokio` (see [the table of features](crate#features))."]
#[cfg_attr(docsrs, doc(cfg(feature = "tokio")))]
#[proc_macro_derive(AsyncBufRead, attributes(io_forward))]
pub fn derive_async_buf_read(_: TokenStream) -> TokenStream {
    feature_off::error("`AsyncBufRead`", "`tokio`", "tokio")
}
#[cfg(feature = "tokio")]
#[doc = include_str!("docs/async_seek.md")]
#[doc = ""]
#[doc = "Needs the cargo feature `tokio` (see [the table of features](crate#features))."]
#[cfg_attr(docsrs, doc(cfg(feature = "tokio")))]
#[proc_macro_derive(AsyncSeek, attributes(io_forward))]
pub fn derive_async_seek(input: TokenStream) -> TokenStream {
    derive(bridge::IOFWD_DERIVE_TOKIO_ASYNC_SEEK, input)
}
#[cfg(not(feature = "tokio"))]
#[doc = include_str!("docs/async_seek.md")]
#[doc = ""]
#[doc = "Needs the cargo feature `tokio` (see [the table of features](crate#features))."]
#[cfg_attr(docsrs, doc(cfg(feature = "tokio")))]
#[proc_macro_derive(AsyncSeek, attributes(io_forward))]
pub fn derive_async_seek(_: TokenStream) -> TokenStream {
    feature_off::error("`AsyncSeek`", "`tokio`", "tokio")
}
#[cfg(feature = "futures-io")]
#[doc = include_str!("docs/futures_async_read.md")]
#[doc = ""]
#[doc = "Needs the cargo feature `futures-io` (see [the table of features](crate#features))."]
#[cfg_attr(docsrs, doc(cfg(feature = "futures-io")))]
#[proc_macro_derive(FuturesAsyncRead, attributes(io_forward))]
pub fn derive_futures_async_read(input: TokenStream) -> TokenStream {
    derive(bridge::IOFWD_DERIVE_FUTURES_ASYNC_READ, input)
}
#[cfg(not(feature = "futures-io"))]
#[doc = include_str!("docs/futures_async_read.md")]
#[doc = ""]
#[doc = "Needs the cargo feature `futures-io` (see [the table of features](crate#features))."]
#[cfg_attr(docsrs, doc(cfg(feature = "futures-io")))]
#[proc_macro_derive(FuturesAsyncRead, attributes(io_forward))]
pub fn derive_futures_async_read(_: TokenStream) -> TokenStream {
    feature_off::error("`FuturesAsyncRead`", "`futures-io`", "futures-io")
}
#[cfg(feature = "futures-io")]
#[doc = include_str!("docs/futures_async_write.md")]
#[doc = ""]
#[doc = "Needs the cargo feature `futures-io` (see [the table of features](crate#features))."]
#[cfg_attr(docsrs, doc(cfg(feature = "futures-io")))]
#[proc_macro_derive(FuturesAsyncWrite, attributes(io_forward))]
pub fn derive_futures_async_write(input: TokenStream) -> TokenStream {
    derive(bridge::IOFWD_DERIVE_FUTURES_ASYNC_WRITE, input)
}
#[cfg(not(feature = "futures-io"))]
#[doc = include_str!("docs/futures_async_write.md")]
#[doc = ""]
#[doc = "Needs the cargo feature `futures-io` (see [the table of features](crate#features))."]
#[cfg_attr(docsrs, doc(cfg(feature = "futures-io")))]
#[proc_macro_derive(FuturesAsyncWrite, attributes(io_forward))]
pub fn derive_futures_async_write(_: TokenStream) -> TokenStream {
    feature_off::error("`FuturesAsyncWrite`", "`futures-io`", "futures-io")
}
#[cfg(feature = "futures-io")]
#[doc = include_str!("docs/futures_async_buf_read.md")]
#[doc = ""]
#[doc = "Needs the cargo feature `futures-io` (see [the table of features](crate#features))."]
#[cfg_attr(docsrs, doc(cfg(feature = "futures-io")))]
#[proc_macro_derive(FuturesAsyncBufRead, attributes(io_forward))]
pub fn derive_futures_async_buf_read(input: TokenStream) -> TokenStream {
    derive(bridge::IOFWD_DERIVE_FUTURES_ASYNC_BUF_READ, input)
}
#[cfg(not(feature = "futures-io"))]
#[doc = include_str!("docs/futures_async_buf_read.md")]
#[doc = ""]
#[doc = "Needs the cargo feature `futures-io` (see [the table of features](crate#features))."]
#[cfg_attr(docsrs, doc(cfg(feature = "futures-io")))]
#[proc_macro_derive(FuturesAsyncBufRead, attributes(io_forward))]
pub fn derive_futures_async_buf_read(_: TokenStream) -> TokenStream {
    feature_off::error("`FuturesAsyncBufRead`", "`futures-io`", "futures-io")
}
#[cfg(feature = "futures-io")]
#[doc = include_str!("docs/futures_async_seek.md")]
#[doc = ""]
#[doc = "Needs the cargo feature `futures-io` (see [the table of features](crate#features))."]
#[cfg_attr(docsrs, doc(cfg(feature = "futures-io")))]
#[proc_macro_derive(FuturesAsyncSeek, attributes(io_forward))]
pub fn derive_futures_async_seek(input: TokenStream) -> TokenStream {
    derive(bridge::IOFWD_DERIVE_FUTURES_ASYNC_SEEK, input)
}
#[cfg(not(feature = "futures-io"))]
#[doc = include_str!("docs/futures_async_seek.md")]
#[doc = ""]
#[doc = "Needs the cargo feature `futures-io` (see [the table of features](crate#features))."]
#[cfg_attr(docsrs, doc(cfg(feature = "futures-io")))]
#[proc_macro_derive(FuturesAsyncSeek, attributes(io_forward))]
pub fn derive_futures_async_seek(_: TokenStream) -> TokenStream {
    feature_off::error("`FuturesAsyncSeek`", "`futures-io`", "futures-io")
}
#[doc = include_str!("docs/as_fd.md")]
#[proc_macro_derive(AsFd)]
pub fn derive_as_fd(input: TokenStream) -> TokenStream {
    derive(bridge::IOFWD_DERIVE_AS_FD, input)
}
#[doc = include_str!("docs/as_raw_fd.md")]
#[proc_macro_derive(AsRawFd)]
pub fn derive_as_raw_fd(input: TokenStream) -> TokenStream {
    derive(bridge::IOFWD_DERIVE_AS_RAW_FD, input)
}
#[doc = include_str!("docs/as_handle.md")]
#[proc_macro_derive(AsHandle)]
pub fn derive_as_handle(input: TokenStream) -> TokenStream {
    derive(bridge::IOFWD_DERIVE_AS_HANDLE, input)
}
#[doc = include_str!("docs/as_raw_handle.md")]
#[proc_macro_derive(AsRawHandle)]
pub fn derive_as_raw_handle(input: TokenStream) -> TokenStream {
    derive(bridge::IOFWD_DERIVE_AS_RAW_HANDLE, input)
}
#[doc = include_str!("docs/as_socket.md")]
#[proc_macro_derive(AsSocket)]
pub fn derive_as_socket(input: TokenStream) -> TokenStream {
    derive(bridge::IOFWD_DERIVE_AS_SOCKET, input)
}
#[doc = include_str!("docs/as_raw_socket.md")]
#[proc_macro_derive(AsRawSocket)]
pub fn derive_as_raw_socket(input: TokenStream) -> TokenStream {
    derive(bridge::IOFWD_DERIVE_AS_RAW_SOCKET, input)
}
#[cfg(any(feature = "tokio", feature = "futures-io"))]
#[doc = include_str!("pinned.md")]
#[doc = ""]
#[doc = "Needs the cargo feature `tokio` or `futures-io` (see [the table of features](crate#features))."]
#[cfg_attr(docsrs, doc(cfg(any(feature = "tokio", feature = "futures-io"))))]
#[proc_macro_attribute]
pub fn pinned(args: TokenStream, item: TokenStream) -> TokenStream {
    // SAFETY: as for `derive`; the one array holds both streams.
    bridge::expand_attribute(args, item, &mut |tokens, args_len, len, out| unsafe {
        bridge::iofwd_attribute_pinned(tokens, args_len, len, out)
    })
}
// The item stays, so that its own derives run and nothing it
// defines goes missing.
#[cfg(not(any(feature = "tokio", feature = "futures-io")))]
#[doc = include_str!("pinned.md")]
#[doc = ""]
#[doc = "Needs the cargo feature `tokio` or `futures-io` (see [the table of features](crate#features))."]
#[cfg_attr(docsrs, doc(cfg(any(feature = "tokio", feature = "futures-io"))))]
#[proc_macro_attribute]
pub fn pinned(_: TokenStream, item: TokenStream) -> TokenStream {
    let mut out = feature_off::error("`#[io_forward::pinned]`", "`tokio` or `futures-io`", "tokio");
    out.extend(item);
    out
}
