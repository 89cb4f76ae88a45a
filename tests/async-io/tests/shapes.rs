//! Enums of every shape the async derives must take: lifetime, type and
//! const parameters together, bounds inline and in a where clause, a
//! parameter with a default; an enum that a `macro_rules!` macro writes
//! (its types arrive as `$t:ty` fragments); a type that is not `Unpin`,
//! wrapped the way that works, `Pin<Box<T>>`; and the crate paths named
//! through a re-export. Each is used at concrete arguments, with real
//! reads and writes through it.

// Derives of both families: the build with both features runs it.
#![cfg(all(feature = "tokio-derives", feature = "futures-derives"))]

use futures::executor::block_on;
use io_forward_async_tests::{poll_once, Seen};
use std::cell::RefCell;
use std::io::{self, Cursor};
use std::marker::PhantomPinned;
use std::pin::Pin;
use std::task::{Context, Poll};
use tokio::io::{AsyncReadExt, AsyncWriteExt, DuplexStream, ReadBuf};

/// Reads its text and takes writes, and is not `Unpin`. It needs no
/// `unsafe`: it only ever looks at itself through `Pin::get_ref`, and keeps
/// what changes in a `RefCell`.
struct Pinned {
    text: RefCell<Cursor<Vec<u8>>>,
    _pin: PhantomPinned,
}

impl Pinned {
    fn new(text: &[u8]) -> Pinned {
        Pinned {
            text: RefCell::new(Cursor::new(text.to_vec())),
            _pin: PhantomPinned,
        }
    }

    fn cursor(self: Pin<&mut Self>) -> std::cell::RefMut<'_, Cursor<Vec<u8>>> {
        self.into_ref().get_ref().text.borrow_mut()
    }
}

impl tokio::io::AsyncRead for Pinned {
    fn poll_read(
        self: Pin<&mut Self>,
        cx: &mut Context<'_>,
        buf: &mut ReadBuf<'_>,
    ) -> Poll<io::Result<()>> {
        tokio::io::AsyncRead::poll_read(Pin::new(&mut *self.cursor()), cx, buf)
    }
}

impl tokio::io::AsyncWrite for Pinned {
    fn poll_write(
        self: Pin<&mut Self>,
        cx: &mut Context<'_>,
        buf: &[u8],
    ) -> Poll<io::Result<usize>> {
        tokio::io::AsyncWrite::poll_write(Pin::new(&mut *self.cursor()), cx, buf)
    }
    fn poll_flush(self: Pin<&mut Self>, _: &mut Context<'_>) -> Poll<io::Result<()>> {
        Poll::Ready(Ok(()))
    }
    fn poll_shutdown(self: Pin<&mut Self>, _: &mut Context<'_>) -> Poll<io::Result<()>> {
        Poll::Ready(Ok(()))
    }
}

impl futures_io::AsyncRead for Pinned {
    fn poll_read(
        self: Pin<&mut Self>,
        _: &mut Context<'_>,
        buf: &mut [u8],
    ) -> Poll<io::Result<usize>> {
        Poll::Ready(io::Read::read(&mut *self.cursor(), buf))
    }
}

mod tokio_shapes {
    use super::*;
    use io_forward::{AsyncRead, AsyncWrite};

    /// Lifetimes, a bounded type parameter with a default and a where
    /// clause. Every variant's type must be `AsyncWrite` and `Unpin` at
    /// the arguments used; those that mention no type parameter get no
    /// bound and must be so on their own.
    #[derive(AsyncWrite)]
    enum Sink<'a, 'b: 'a, S: Send = DuplexStream>
    where
        S: 'b,
    {
        /// A lifetime is no type parameter: no bound.
        Borrowed(&'a mut Vec<u8>),
        /// The same parameter in two types: a bound for each.
        Owned(S),
        Boxed(Box<S>),
        Array(Cursor<Box<[u8]>>),
        Dyn(Pin<Box<dyn tokio::io::AsyncWrite + Send + 'b>>),
    }

    /// A const parameter, which is no type parameter either, beside a type
    /// parameter and a lifetime, in a different order.
    #[derive(AsyncRead)]
    enum Source<'a, const N: usize, R>
    where
        R: Send,
    {
        Slice(&'a [u8]),
        Fixed(Cursor<[u8; N]>),
        Given(R),
        Boxed(Box<R>),
    }

    #[tokio::test]
    async fn every_variant_of_a_generic_enum_writes() {
        let mut borrowed = Vec::new();
        let (near, mut far) = tokio::io::duplex(64);
        let (boxed_near, mut boxed_far) = tokio::io::duplex(64);
        let mut dyn_target = Vec::new();
        {
            let mut outputs: Vec<Sink<'_, '_>> = vec![
                Sink::Borrowed(&mut borrowed),
                Sink::Owned(near),
                Sink::Boxed(Box::new(boxed_near)),
                Sink::Array(Cursor::new(vec![0; 8].into_boxed_slice())),
                Sink::Dyn(Box::pin(&mut dyn_target)),
            ];
            for out in &mut outputs {
                out.write_all(b"generic").await.unwrap();
                out.shutdown().await.unwrap();
            }
            match &outputs[3] {
                Sink::Array(c) => assert_eq!(&c.get_ref()[..], b"generic\0"),
                _ => unreachable!(),
            }
        }
        assert_eq!(borrowed, b"generic");
        assert_eq!(dyn_target, b"generic");
        for far in [&mut far, &mut boxed_far] {
            let mut got = Vec::new();
            far.read_to_end(&mut got).await.unwrap();
            assert_eq!(got, b"generic");
        }
    }

    #[tokio::test]
    async fn every_variant_of_a_generic_enum_reads() {
        let (a, mut b) = tokio::io::duplex(64);
        let (c, mut d) = tokio::io::duplex(64);
        b.write_all(b"given").await.unwrap();
        d.write_all(b"boxed").await.unwrap();
        drop((b, d));
        let sources: Vec<Source<'_, 3, DuplexStream>> = vec![
            Source::Slice(b"slice"),
            Source::Fixed(Cursor::new(*b"abc")),
            Source::Given(a),
            Source::Boxed(Box::new(c)),
        ];
        let mut texts = Vec::new();
        for mut source in sources {
            let mut text = String::new();
            source.read_to_string(&mut text).await.unwrap();
            texts.push(text);
        }
        assert_eq!(texts, ["slice", "abc", "given", "boxed"]);
    }

    macro_rules! connection {
        ($(#[$meta:meta])* $vis:vis enum $name:ident { $($variant:ident($ty:ty)),* $(,)? }) => {
            $(#[$meta])*
            $vis enum $name { $($variant($ty)),* }
        };
    }

    connection! {
        #[derive(AsyncRead, AsyncWrite)]
        pub(crate) enum Made {
            Duplex(DuplexStream),
            Memory(Cursor<Vec<u8>>),
            Boxed(Pin<Box<Pinned>>),
        }
    }

    #[tokio::test]
    async fn an_enum_written_by_a_macro_forwards() {
        let (a, mut b) = tokio::io::duplex(64);
        let mut made = Made::Duplex(a);
        made.write_all(b"from a macro").await.unwrap();
        made.shutdown().await.unwrap();
        let mut got = Vec::new();
        b.read_to_end(&mut got).await.unwrap();
        assert_eq!(got, b"from a macro");

        let mut memory = Made::Memory(Cursor::new(b"memory".to_vec()));
        let mut text = String::new();
        memory.read_to_string(&mut text).await.unwrap();
        assert_eq!(text, "memory");
    }

    /// What does not move must go behind `Pin<Box<_>>`, which is `Unpin`
    /// and implements the traits; also through a type parameter.
    #[derive(AsyncRead, AsyncWrite)]
    enum Holder<T> {
        Pinned(Pin<Box<Pinned>>),
        Given(Pin<Box<T>>),
    }

    #[tokio::test]
    async fn a_type_that_is_not_unpin_works_behind_pin_box() {
        for mut holder in [
            Holder::Pinned(Box::pin(Pinned::new(b"pinned"))),
            Holder::Given(Box::pin(Pinned::new(b"pinned"))),
        ] {
            let mut text = String::new();
            holder.read_to_string(&mut text).await.unwrap();
            assert_eq!(text, "pinned");
            holder.write_all(b" and written").await.unwrap();
            let inner = match &mut holder {
                Holder::Pinned(p) | Holder::Given(p) => p.as_mut().cursor().get_ref().clone(),
            };
            assert_eq!(inner, b"pinned and written");
        }
        let mut made = Made::Boxed(Box::pin(Pinned::new(b"made")));
        let mut text = String::new();
        made.read_to_string(&mut text).await.unwrap();
        assert_eq!(text, "made");
    }

    /// tokio reached through a re-export, as a crate that wraps tokio for
    /// its users would name it.
    mod runtime {
        pub use ::tokio as reexported;
    }

    #[derive(AsyncRead)]
    #[io_forward(tokio = "crate::tokio_shapes::runtime::reexported")]
    enum ThroughReexport {
        Memory(Cursor<Vec<u8>>),
    }

    #[test]
    fn the_tokio_path_may_name_a_reexport() {
        let mut r = ThroughReexport::Memory(Cursor::new(b"abc".to_vec()));
        let mut memory = [0u8; 8];
        let mut buf = ReadBuf::new(&mut memory);
        let (poll, _) =
            poll_once(|cx| tokio::io::AsyncRead::poll_read(Pin::new(&mut r), cx, &mut buf));
        assert_eq!(Seen::of(poll), Seen::Ready("()".into()));
        assert_eq!(buf.filled(), b"abc");
    }
}

/// The attribute reaches the derive through a macro as the fragments rustc
/// wraps in invisible groups: the whole attribute as `$m:meta`, the path
/// as `$s:literal`. The path names a stand-in for tokio whose trait only the
/// derive can have implemented, so the impls below exist only if the
/// attribute was read.
mod attribute_fragments {
    use std::io::{self, Cursor};
    use std::pin::Pin;
    use std::task::{Context, Poll};

    pub mod stand_in {
        pub mod io {
            pub use tokio::io::ReadBuf;

            /// Shaped like tokio's trait, and implemented here for a cursor
            /// only.
            pub trait AsyncRead {
                fn poll_read(
                    self: std::pin::Pin<&mut Self>,
                    cx: &mut std::task::Context<'_>,
                    buf: &mut ReadBuf<'_>,
                ) -> std::task::Poll<std::io::Result<()>>;
            }
        }
    }

    impl stand_in::io::AsyncRead for Cursor<Vec<u8>> {
        fn poll_read(
            self: Pin<&mut Self>,
            cx: &mut Context<'_>,
            buf: &mut tokio::io::ReadBuf<'_>,
        ) -> Poll<io::Result<()>> {
            tokio::io::AsyncRead::poll_read(self, cx, buf)
        }
    }

    macro_rules! with_attributes {
        ($(#[$meta:meta])* enum $name:ident { $($variant:ident($ty:ty)),* $(,)? }) => {
            $(#[$meta])*
            enum $name { $($variant($ty)),* }
        };
    }

    with_attributes! {
        #[derive(io_forward::AsyncRead)]
        #[io_forward(tokio = "crate::attribute_fragments::stand_in")]
        enum ThroughMeta {
            Memory(Cursor<Vec<u8>>),
        }
    }

    macro_rules! with_tokio_path {
        ($name:ident, $path:literal) => {
            #[derive(io_forward::AsyncRead)]
            #[io_forward(tokio = $path)]
            enum $name {
                Memory(Cursor<Vec<u8>>),
            }
        };
    }

    with_tokio_path!(ThroughLiteral, "crate::attribute_fragments::stand_in");

    fn read_through_stand_in<T: stand_in::io::AsyncRead + Unpin>(mut reader: T) -> Vec<u8> {
        let mut memory = [0u8; 8];
        let mut buf = tokio::io::ReadBuf::new(&mut memory);
        let (poll, _) = io_forward_async_tests::poll_once(|cx| {
            stand_in::io::AsyncRead::poll_read(Pin::new(&mut reader), cx, &mut buf)
        });
        assert!(matches!(poll, Poll::Ready(Ok(()))));
        buf.filled().to_vec()
    }

    #[test]
    fn the_path_arrives_through_meta_and_literal_fragments() {
        let meta = ThroughMeta::Memory(Cursor::new(b"meta".to_vec()));
        assert_eq!(read_through_stand_in(meta), b"meta");
        let literal = ThroughLiteral::Memory(Cursor::new(b"literal".to_vec()));
        assert_eq!(read_through_stand_in(literal), b"literal");
    }
}

mod futures_shapes {
    use super::*;
    use futures::io::{AllowStdIo, AsyncReadExt, AsyncWriteExt};
    use io_forward::{FuturesAsyncRead, FuturesAsyncWrite};

    #[derive(FuturesAsyncRead, FuturesAsyncWrite)]
    enum Mixed<'a, W: ?Sized + Unpin, const N: usize>
    where
        W: Send,
    {
        Borrowed(&'a mut W),
        Owned(futures::io::Cursor<Vec<u8>>),
        Std(AllowStdIo<io::Cursor<[u8; N]>>),
    }

    #[test]
    fn every_variant_of_a_generic_enum_reads_and_writes() {
        block_on(async {
            let mut target = futures::io::Cursor::new(Vec::new());
            {
                let mut by_ref: Mixed<'_, futures::io::Cursor<Vec<u8>>, 4> =
                    Mixed::Borrowed(&mut target);
                by_ref.write_all(b"borrowed").await.unwrap();
                by_ref.close().await.unwrap();
            }
            assert_eq!(target.into_inner(), b"borrowed");

            let mut owned: Mixed<'_, futures::io::Cursor<Vec<u8>>, 4> =
                Mixed::Owned(futures::io::Cursor::new(Vec::new()));
            owned.write_all(b"owned").await.unwrap();
            match owned {
                Mixed::Owned(c) => assert_eq!(c.into_inner(), b"owned"),
                _ => unreachable!(),
            }

            let mut array: Mixed<'_, futures::io::Cursor<Vec<u8>>, 4> =
                Mixed::Std(AllowStdIo::new(io::Cursor::new(*b"four")));
            let mut text = String::new();
            array.read_to_string(&mut text).await.unwrap();
            assert_eq!(text, "four");
        });
    }

    #[derive(FuturesAsyncRead)]
    enum Holder<T: ?Sized> {
        Pinned(Pin<Box<Pinned>>),
        Given(Pin<Box<T>>),
        Slice(&'static [u8]),
    }

    #[test]
    fn a_type_that_is_not_unpin_works_behind_pin_box() {
        let holders: Vec<Holder<dyn futures_io::AsyncRead + Send>> = vec![
            Holder::Pinned(Box::pin(Pinned::new(b"pinned"))),
            Holder::Given(Box::pin(futures::io::Cursor::new(b"given"))),
            Holder::Slice(b"slice"),
        ];
        let texts: Vec<String> = holders
            .into_iter()
            .map(|mut h| {
                let mut text = String::new();
                block_on(h.read_to_string(&mut text)).unwrap();
                text
            })
            .collect();
        assert_eq!(texts, ["pinned", "given", "slice"]);
    }

    /// The traits through the `futures` crate, which re-exports them at its
    /// root: a user who depends on `futures` alone names it so.
    #[derive(FuturesAsyncRead)]
    #[io_forward(futures_io = "futures")]
    enum ThroughFutures {
        Memory(futures::io::Cursor<Vec<u8>>),
    }

    #[test]
    fn the_futures_path_may_name_the_futures_crate() {
        let mut r = ThroughFutures::Memory(futures::io::Cursor::new(b"abc".to_vec()));
        let mut got = Vec::new();
        block_on(r.read_to_end(&mut got)).unwrap();
        assert_eq!(got, b"abc");
    }
}
