//! The async derives under `#[io_forward::pinned]`, over wrapped values that
//! are not `Unpin`: tokio-util's `StreamReader` over a stream made from an
//! `async` block, a `PhantomPinned` stream that checks it never moves, in
//! generic code bounded by the traits alone and as tokio-util's
//! `Listener::Io`; pinned in a box and on the stack; compared step by step
//! with the hand-projected `Either`s of tokio-util and futures.
//!
//! Nothing here may need a newer standard library than Rust 1.63.

// Derives of both families: the build with both features runs it.
#![cfg(all(feature = "tokio-derives", feature = "futures-derives"))]

use bytes::Bytes;
use futures::executor::block_on;
use futures::io::{AsyncBufReadExt as _, AsyncReadExt as _, AsyncSeekExt as _, AsyncWriteExt as _};
use io_forward_async_tests::anchored::{Anchored, Trail};
use io_forward_async_tests::{is_unpin, poll_once, Log, Scripted, Seen, Step};
use std::io::{self, Cursor, IoSliceMut, SeekFrom};
use std::pin::Pin;
use tokio::io::{
    AsyncBufReadExt as _, AsyncRead, AsyncReadExt as _, AsyncSeekExt as _, AsyncWrite,
    AsyncWriteExt as _, ReadBuf,
};
use tokio_util::io::StreamReader;

/// Every tokio derive, pinned.
#[io_forward::pinned]
#[derive(
    io_forward::AsyncRead, io_forward::AsyncWrite, io_forward::AsyncBufRead, io_forward::AsyncSeek,
)]
enum Tokio<S, P> {
    Stream(S),
    Pinned(P),
    Memory(Cursor<Vec<u8>>),
}

/// Every futures-io derive, pinned.
#[io_forward::pinned]
#[derive(
    io_forward::FuturesAsyncRead,
    io_forward::FuturesAsyncWrite,
    io_forward::FuturesAsyncBufRead,
    io_forward::FuturesAsyncSeek,
)]
enum Futures<P> {
    Pinned(P),
    Memory(futures::io::Cursor<Vec<u8>>),
}

/// A stream of chunks whose futures are `async` blocks, so neither it nor a
/// `StreamReader` over it is `Unpin`.
fn async_block_stream(
    chunks: &'static [&'static [u8]],
) -> impl futures::Stream<Item = io::Result<Bytes>> {
    futures::stream::unfold(0, move |i| async move {
        // An await point, so that the block's state is kept across polls.
        futures::future::ready(()).await;
        chunks
            .get(i)
            .map(|chunk| (Ok(Bytes::from_static(chunk)), i + 1))
    })
}

/// Whether the wrapped value at `inner` lies inside the enum at `outer`: the
/// projection must hand on the variant's own value, not a copy.
fn inside<E, T>(outer: &E, inner: &T) -> bool {
    let start = outer as *const E as usize;
    let at = inner as *const T as usize;
    at >= start && at + std::mem::size_of::<T>() <= start + std::mem::size_of::<E>()
}

type Plain = Cursor<Vec<u8>>;

#[test]
fn the_enum_is_unpin_exactly_when_every_wrapped_type_is() {
    let memory: Tokio<Plain, Plain> = Tokio::Memory(Cursor::new(Vec::new()));
    assert!(is_unpin!(memory));
    let pinned: Tokio<Plain, Anchored<Plain>> = Tokio::Memory(Cursor::new(Vec::new()));
    assert!(!is_unpin!(pinned));
    let stream = Tokio::<_, Plain>::Stream(StreamReader::new(async_block_stream(&[])));
    assert!(!is_unpin!(stream));
    let futures: Futures<Anchored<futures::io::Cursor<Vec<u8>>>> =
        Futures::Memory(futures::io::Cursor::new(Vec::new()));
    assert!(!is_unpin!(futures));
    // With every wrapped type `Unpin`, the enum is, and `Pin::new` works.
    let mut unpinned: Tokio<Plain, Plain> = Tokio::Memory(Cursor::new(b"abc".to_vec()));
    let mut out = Vec::new();
    block_on(Pin::new(&mut unpinned).read_to_end(&mut out)).unwrap();
    assert_eq!(out, b"abc");
}

#[tokio::test]
async fn a_stream_reader_over_async_blocks_reads_boxed_and_on_the_stack() {
    const CHUNKS: &[&[u8]] = &[b"one ", b"two ", b"three"];
    let reader = StreamReader::new(async_block_stream(CHUNKS));
    let mut boxed = Box::pin(Tokio::<_, Plain>::Stream(reader));
    let mut text = String::new();
    boxed.read_to_string(&mut text).await.unwrap();
    assert_eq!(text, "one two three");

    let reader = StreamReader::new(async_block_stream(CHUNKS));
    let on_stack = Tokio::<_, Plain>::Stream(reader);
    tokio::pin!(on_stack);
    let mut lines = Vec::new();
    // Through the buffered methods too: `read_until` is fill_buf and consume.
    on_stack.read_until(b' ', &mut lines).await.unwrap();
    assert_eq!(lines, b"one ");
    let mut rest = Vec::new();
    on_stack.read_to_end(&mut rest).await.unwrap();
    assert_eq!(rest, b"two three");
}

#[tokio::test]
async fn a_pinned_stream_stays_where_it_was_pinned_through_every_tokio_method() {
    let trail = Trail::default();
    let anchored = Anchored::tracked(Cursor::new(Vec::new()), &trail);
    let mut boxed: Pin<Box<Tokio<Plain, _>>> = Box::pin(Tokio::Pinned(anchored));
    boxed.write_all(b"hello, pinned world").await.unwrap();
    boxed.flush().await.unwrap();
    let written = boxed
        .write_vectored(&[io::IoSlice::new(b"!"), io::IoSlice::new(b"?")])
        .await
        .unwrap();
    assert!(written >= 1);
    assert_eq!(boxed.seek(SeekFrom::Start(7)).await.unwrap(), 7);
    let mut word = [0; 6];
    boxed.read_exact(&mut word).await.unwrap();
    assert_eq!(&word, b"pinned");
    assert_eq!(boxed.fill_buf().await.unwrap()[..6], *b" world");
    Pin::new(&mut boxed).consume(6);
    boxed.shutdown().await.unwrap();
    match &*boxed {
        Tokio::Pinned(anchored) => {
            assert!(inside(&*boxed, anchored));
            assert!(anchored.polls() >= 8, "{} polls", anchored.polls());
            assert_eq!(anchored.inner().position(), 19);
        }
        _ => unreachable!(),
    }
    drop(boxed);
    trail.assert_stayed("every tokio method");
}

#[test]
fn a_pinned_stream_stays_where_it_was_pinned_through_every_futures_method() {
    let trail = Trail::default();
    block_on(async {
        let anchored = Anchored::tracked(futures::io::Cursor::new(Vec::new()), &trail);
        let stack = Futures::Pinned(anchored);
        futures::pin_mut!(stack);
        stack.write_all(b"first\nsecond\n").await.unwrap();
        stack.flush().await.unwrap();
        stack.close().await.unwrap();
        assert_eq!(stack.seek(SeekFrom::Start(0)).await.unwrap(), 0);
        let mut line = String::new();
        stack.read_line(&mut line).await.unwrap();
        assert_eq!(line, "first\n");
        let (mut a, mut b) = ([0; 3], [0; 4]);
        let mut bufs = [IoSliceMut::new(&mut a), IoSliceMut::new(&mut b)];
        let n = stack.read_vectored(&mut bufs).await.unwrap();
        assert_eq!(n, 7);
        assert_eq!((&a, &b), (b"sec", b"ond\n"));
        match &*stack {
            Futures::Pinned(anchored) => {
                assert!(inside(&*stack, anchored));
                assert!(anchored.polls() >= 6, "{} polls", anchored.polls());
            }
            Futures::Memory(_) => unreachable!(),
        }
    });
    trail.assert_stayed("every futures method");
}

/// Generic code that knows only the traits, as in tokio-util's own uses of
/// its `Either`.
#[io_forward::pinned]
#[derive(io_forward::AsyncRead, io_forward::AsyncWrite)]
enum Either<A, B> {
    Left(A),
    Right(B),
}

async fn read_all<A: AsyncRead, B: AsyncRead>(either: Either<A, B>) -> Vec<u8> {
    tokio::pin!(either);
    let mut out = Vec::new();
    either.read_to_end(&mut out).await.unwrap();
    out
}

async fn write_unpinned<A: AsyncWrite + Unpin, B: AsyncWrite + Unpin>(
    either: Either<A, B>,
    bytes: &[u8],
) -> Either<A, B> {
    let mut either = either;
    either.write_all(bytes).await.unwrap();
    either
}

#[tokio::test]
async fn generic_code_bounded_by_the_traits_alone() {
    let left: Either<_, Plain> = Either::Left(StreamReader::new(async_block_stream(&[b"left"])));
    assert_eq!(read_all(left).await, b"left");
    let right: Either<Plain, _> = Either::Right(Anchored::new(Cursor::new(b"right".to_vec())));
    assert_eq!(read_all(right).await, b"right");
    // Unpin wrapped values make an Unpin enum, for code that wants one.
    match write_unpinned(Either::<Plain, Vec<u8>>::Right(Vec::new()), b"w").await {
        Either::Right(v) => assert_eq!(v, b"w"),
        Either::Left(_) => unreachable!(),
    }
}

/// tokio-util's `Listener`, whose `Io` is only `AsyncRead + AsyncWrite`: an
/// enum of two listeners has an enum of their streams as its `Io`.
enum Listeners<L, R> {
    Left(L),
    Right(R),
}

impl<L, R> tokio_util::net::Listener for Listeners<L, R>
where
    L: tokio_util::net::Listener,
    R: tokio_util::net::Listener,
{
    type Io = Either<L::Io, R::Io>;
    type Addr = Either<L::Addr, R::Addr>;

    fn poll_accept(
        &mut self,
        cx: &mut std::task::Context<'_>,
    ) -> std::task::Poll<io::Result<(Self::Io, Self::Addr)>> {
        match self {
            Listeners::Left(l) => l
                .poll_accept(cx)
                .map_ok(|(io, addr)| (Either::Left(io), Either::Left(addr))),
            Listeners::Right(r) => r
                .poll_accept(cx)
                .map_ok(|(io, addr)| (Either::Right(io), Either::Right(addr))),
        }
    }

    fn local_addr(&self) -> io::Result<Self::Addr> {
        match self {
            Listeners::Left(l) => l.local_addr().map(Either::Left),
            Listeners::Right(r) => r.local_addr().map(Either::Right),
        }
    }
}

/// Echoes one line on whatever `Io` the listener accepts.
async fn echo_once<L: tokio_util::net::Listener>(listener: &mut L) {
    let (io, _) = listener.accept().await.unwrap();
    tokio::pin!(io);
    let mut buf = [0; 64];
    let n = io.read(&mut buf).await.unwrap();
    io.write_all(&buf[..n]).await.unwrap();
    io.shutdown().await.unwrap();
}

#[tokio::test]
async fn an_enum_of_streams_is_a_listeners_io() {
    for left in [true, false] {
        let tcp = tokio::net::TcpListener::bind("127.0.0.1:0").await.unwrap();
        let addr = tcp.local_addr().unwrap();
        let mut listeners: Listeners<_, tokio::net::TcpListener> = if left {
            Listeners::Left(tcp)
        } else {
            Listeners::Right(tcp)
        };
        let client = tokio::spawn(async move {
            let mut stream = tokio::net::TcpStream::connect(addr).await.unwrap();
            stream.write_all(b"ping").await.unwrap();
            let mut back = Vec::new();
            stream.read_to_end(&mut back).await.unwrap();
            back
        });
        echo_once(&mut listeners).await;
        assert_eq!(client.await.unwrap(), b"ping");
    }
}

/// The same pinned calls through the derived enum and through tokio-util's
/// `Either`, whose impls project the pin by hand: the same outcomes, and
/// the same calls reaching the streams.
#[test]
fn the_derived_projection_behaves_as_tokio_utils_either() {
    let steps = [Step::Ready(3), Step::Pending, Step::Fail(7), Step::Ready(0)];
    for (label, left) in [("left", true), ("right", false)] {
        let ours_log = Log::default();
        let theirs_log = Log::default();
        let script = |log: &Log| {
            let mut s = Scripted::new(label, log);
            for step in steps {
                s = s.then(step);
            }
            s
        };
        let ours = if left {
            Either::Left(Anchored::new(script(&ours_log)))
        } else {
            Either::Right(Anchored::new(script(&ours_log)))
        };
        let theirs = if left {
            tokio_util::either::Either::Left(Anchored::new(script(&theirs_log)))
        } else {
            tokio_util::either::Either::Right(Anchored::new(script(&theirs_log)))
        };
        let mut ours = Box::pin(ours);
        let mut theirs = Box::pin(theirs);
        for round in 0..steps.len() {
            let read = |e: Pin<&mut dyn AsyncRead>| {
                let mut space = [0; 8];
                let (poll, wakes) = poll_once(|cx| {
                    let mut buf = ReadBuf::new(&mut space);
                    e.poll_read(cx, &mut buf).map_ok(|()| buf.filled().to_vec())
                });
                (Seen::of(poll), wakes)
            };
            let a = read(ours.as_mut());
            let b = read(theirs.as_mut());
            assert_eq!(a, b, "{} read {}", label, round);
            let (a, _) = poll_once(|cx| AsyncWrite::poll_write(ours.as_mut(), cx, b"xy"));
            let (b, _) = poll_once(|cx| AsyncWrite::poll_write(theirs.as_mut(), cx, b"xy"));
            assert_eq!(Seen::of(a), Seen::of(b), "{} write {}", label, round);
        }
        assert_eq!(ours_log.take(), theirs_log.take(), "{}", label);
    }
}

/// Every futures-io derive, pinned, on two variants of the same type, for
/// the comparison with futures' own `Either`.
#[io_forward::pinned]
#[derive(
    io_forward::FuturesAsyncRead,
    io_forward::FuturesAsyncWrite,
    io_forward::FuturesAsyncBufRead,
    io_forward::FuturesAsyncSeek,
)]
enum FuturesEither<A, B> {
    Left(A),
    Right(B),
}

/// The same for futures' `Either`, over every method of the four futures-io
/// traits, each step's wakes compared too.
#[test]
fn the_derived_projection_behaves_as_futures_either() {
    use futures_io::{AsyncBufRead, AsyncRead, AsyncSeek, AsyncWrite};
    let steps = [Step::Ready(4), Step::Pending, Step::Fail(3), Step::Ready(2)];
    for left in [true, false] {
        let label = if left { "left" } else { "right" };
        let ours_log = Log::default();
        let theirs_log = Log::default();
        let script = |log: &Log| {
            let mut s = Scripted::new(label, log);
            for _ in 0..4 {
                for step in steps {
                    s = s.then(step);
                }
            }
            Anchored::new(s)
        };
        let (ours, theirs) = if left {
            (
                FuturesEither::Left(script(&ours_log)),
                futures::future::Either::Left(script(&theirs_log)),
            )
        } else {
            (
                FuturesEither::Right(script(&ours_log)),
                futures::future::Either::Right(script(&theirs_log)),
            )
        };
        let mut ours = Box::pin(ours);
        let mut theirs = Box::pin(theirs);
        // The same call on both, compared by what it returned and how often
        // it woke the context.
        macro_rules! same {
            ($what:expr, |$e:ident, $cx:ident| $call:expr) => {{
                let (a, a_wakes) = poll_once(|$cx| {
                    let $e = ours.as_mut();
                    $call
                });
                let (b, b_wakes) = poll_once(|$cx| {
                    let $e = theirs.as_mut();
                    $call
                });
                assert_eq!(
                    (Seen::of(a), a_wakes),
                    (Seen::of(b), b_wakes),
                    "{}: {}",
                    label,
                    $what
                );
            }};
        }
        for round in 0..steps.len() {
            let mut space = [0; 8];
            same!(round, |e, cx| AsyncRead::poll_read(e, cx, &mut space));
            let (mut a, mut b) = ([0; 2], [0; 3]);
            same!(round, |e, cx| {
                let mut bufs = [IoSliceMut::new(&mut a), IoSliceMut::new(&mut b)];
                AsyncRead::poll_read_vectored(e, cx, &mut bufs)
            });
            same!(round, |e, cx| AsyncWrite::poll_write(e, cx, b"xyz"));
            same!(round, |e, cx| {
                AsyncWrite::poll_write_vectored(e, cx, &[io::IoSlice::new(b"uv")])
            });
            same!(round, |e, cx| AsyncWrite::poll_flush(e, cx));
            same!(round, |e, cx| AsyncWrite::poll_close(e, cx));
            same!(round, |e, cx| AsyncBufRead::poll_fill_buf(e, cx)
                .map_ok(|filled| filled.to_vec()));
            AsyncBufRead::consume(ours.as_mut(), 1);
            AsyncBufRead::consume(theirs.as_mut(), 1);
            same!(round, |e, cx| AsyncSeek::poll_seek(
                e,
                cx,
                SeekFrom::Current(2)
            ));
        }
        assert_eq!(ours_log.take(), theirs_log.take(), "{}", label);
    }
}
