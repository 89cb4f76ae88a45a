//! Which method of the wrapped value runs, and what comes back: every
//! forwarded method of both families is called once on an enum around a
//! `Scripted` stream, for each kind of answer the stream can give (ready,
//! `Pending`, an error), and must
//!
//! - reach the wrapped stream's method of the same name exactly once, with
//!   the same argument, and nothing else (no default built on another
//!   method, no second poll);
//! - reach it in the active variant only;
//! - answer exactly what the bare stream answers to the same call and step:
//!   the same value, `Pending` as `Pending`, and the very error (its marker
//!   survives), not one like it;
//! - hand the caller's context on: a `Pending` step wakes the caller's
//!   waker once.
//!
//! The expected answers are not written down: each call is made on a bare
//! `Scripted` with the same script as well, and the enum must agree with it.

// Derives of both families: the build with both features runs it.
#![cfg(all(feature = "tokio-derives", feature = "futures-derives"))]

use io_forward_async_tests::{poll_once, Log, Scripted, Seen, Step};
use std::io::{Cursor, IoSlice, IoSliceMut, SeekFrom};
use std::pin::Pin;
use std::task::{Context, Poll};

/// One forwarded method: its name, and a call of it that reduces the
/// answer to a `Seen`.
type Method<T> = (&'static str, fn(Pin<&mut T>, &mut Context<'_>) -> Seen);

/// The steps every method is tried with. `Ready(3)` is shorter than the
/// data and the buffers, so that a byte count that went astray shows.
const STEPS: [(&str, Step); 3] = [
    ("ready", Step::Ready(3)),
    ("pending", Step::Pending),
    ("error", Step::Fail(7)),
];

/// How an enum of the family wraps a stream: a label, which the wrapped
/// stream also logs its calls under, and the variant's constructor.
type Wrap<E> = (&'static str, fn(Scripted) -> E);

/// Runs every method with every step on every wrapping, against the same on
/// a bare stream; collects every disagreement so that one run shows all.
fn check_family<E: Unpin>(
    family: &str,
    enum_methods: &[Method<E>],
    bare_methods: &[Method<Scripted>],
    wraps: &[Wrap<E>],
) {
    assert_eq!(enum_methods.len(), bare_methods.len());
    let mut failures = Vec::new();
    let mut answers = Vec::new();
    for (&(name, on_enum), &(bare_name, on_bare)) in enum_methods.iter().zip(bare_methods) {
        assert_eq!(name, bare_name, "the two method tables must line up");
        for (step_name, step) in STEPS {
            let bare_log = Log::default();
            let mut bare = Scripted::new("bare", &bare_log).then(step);
            let (want, want_wakes) = poll_once(|cx| Poll::Ready(on_bare(Pin::new(&mut bare), cx)));
            let want_calls: Vec<(&str, String)> = bare_log
                .take()
                .into_iter()
                .map(|(_, m, a)| (m, a))
                .collect();
            // Guard against agreeing on nothing: the bare stream itself must
            // have logged this method.
            assert_eq!(
                want_calls.iter().map(|c| c.0).collect::<Vec<_>>(),
                [name],
                "the bare stream's own {}",
                name
            );
            answers.push(want.clone());

            for &(label, wrap) in wraps {
                let log = Log::default();
                let stream = Scripted::new(label, &log).then(step);
                let mut e = wrap(stream);
                let (got, wakes) = poll_once(|cx| Poll::Ready(on_enum(Pin::new(&mut e), cx)));
                let calls = log.take();
                let expected_calls: Vec<(&str, &str, String)> = want_calls
                    .iter()
                    .map(|(m, a)| (label, *m, a.clone()))
                    .collect();
                let case = format!("{} {} ({} step) in {}", family, name, step_name, label);
                if calls != expected_calls {
                    failures.push(format!(
                        "{}: the stream saw {:?}, expected {:?}",
                        case, calls, expected_calls
                    ));
                }
                if got != want {
                    failures.push(format!(
                        "{}: answered {:?}, the bare stream {:?}",
                        case, got, want
                    ));
                }
                if wakes != want_wakes {
                    failures.push(format!(
                        "{}: the caller's waker was woken {} times, by the bare stream {}",
                        case, wakes, want_wakes
                    ));
                }
            }
        }
    }
    assert!(failures.is_empty(), "\n{}", failures.join("\n"));
    // The steps did what they are for: some answers were pending, and some
    // were the scripted error itself.
    assert!(answers.contains(&Poll::Ready(Seen::Pending)));
    assert!(answers.contains(&Poll::Ready(Seen::Failed(
        std::io::ErrorKind::Other,
        Some(7)
    ))));
}

mod tokio_family {
    use super::*;
    use io_forward::{AsyncBufRead, AsyncRead, AsyncSeek, AsyncWrite};
    use tokio::io::{AsyncBufRead, AsyncRead, AsyncSeek, AsyncWrite, DuplexStream, ReadBuf};

    /// Two variants of the same type, so that only the arm taken tells
    /// them apart; a third of another type.
    #[derive(AsyncRead, AsyncWrite, AsyncBufRead, AsyncSeek)]
    enum Probe {
        First(Scripted),
        Second(Scripted),
        Other(Cursor<Vec<u8>>),
    }

    /// The same through a type parameter: the impls' bounds are what lets
    /// the calls reach `S`'s methods.
    #[derive(AsyncRead, AsyncWrite, AsyncBufRead, AsyncSeek)]
    enum Generic<S> {
        Plain(Cursor<Vec<u8>>),
        Given(S),
    }

    fn methods<T>() -> Vec<Method<T>>
    where
        T: AsyncRead + AsyncWrite + AsyncBufRead + AsyncSeek,
    {
        vec![
            ("poll_read", |s, cx| {
                let mut memory = [0u8; 8];
                let mut buf = ReadBuf::new(&mut memory);
                let poll = <T as AsyncRead>::poll_read(s, cx, &mut buf);
                Seen::of(poll.map_ok(|()| buf.filled().to_vec()))
            }),
            ("poll_fill_buf", |s, cx| {
                Seen::of(<T as AsyncBufRead>::poll_fill_buf(s, cx).map_ok(<[u8]>::to_vec))
            }),
            ("consume", |s, _| {
                <T as AsyncBufRead>::consume(s, 5);
                Seen::of(Poll::Ready(Ok(())))
            }),
            ("poll_write", |s, cx| {
                Seen::of(<T as AsyncWrite>::poll_write(s, cx, b"written"))
            }),
            ("poll_write_vectored", |s, cx| {
                let bufs = [
                    IoSlice::new(b"one"),
                    IoSlice::new(b""),
                    IoSlice::new(b"two"),
                ];
                Seen::of(<T as AsyncWrite>::poll_write_vectored(s, cx, &bufs))
            }),
            ("poll_flush", |s, cx| {
                Seen::of(<T as AsyncWrite>::poll_flush(s, cx))
            }),
            ("poll_shutdown", |s, cx| {
                Seen::of(<T as AsyncWrite>::poll_shutdown(s, cx))
            }),
            ("is_write_vectored", |s, _| {
                let answer = <T as AsyncWrite>::is_write_vectored(&*s);
                Seen::of(Poll::Ready(Ok(answer)))
            }),
            ("start_seek", |s, _| {
                Seen::of(Poll::Ready(<T as AsyncSeek>::start_seek(
                    s,
                    SeekFrom::End(-2),
                )))
            }),
            ("poll_complete", |s, cx| {
                Seen::of(<T as AsyncSeek>::poll_complete(s, cx))
            }),
        ]
    }

    #[test]
    fn each_method_reaches_the_same_method_of_the_active_variant_once() {
        check_family(
            "tokio",
            &methods::<Probe>(),
            &methods::<Scripted>(),
            &[("first", Probe::First), ("second", Probe::Second)],
        );
        check_family(
            "tokio",
            &methods::<Generic<Scripted>>(),
            &methods::<Scripted>(),
            &[("given", Generic::Given)],
        );
        // The other arm of the generic enum is the cursor's own.
        let mut plain: Generic<Scripted> = Generic::Plain(Cursor::new(Vec::new()));
        let (poll, _) = poll_once(|cx| Pin::new(&mut plain).poll_write(cx, b"plain"));
        assert_eq!(Seen::of(poll), Seen::Ready("5".into()));
        match plain {
            Generic::Plain(c) => assert_eq!(c.into_inner(), b"plain"),
            Generic::Given(_) => unreachable!(),
        }
    }

    #[test]
    fn is_write_vectored_is_the_active_variants_answer() {
        // The trait's default says `false` whatever the stream can do; the
        // enum must say what the wrapped value says, which differs here
        // from one variant to the next.
        #[derive(AsyncWrite)]
        enum Mixed {
            Scripted(Scripted),
            Vec(Vec<u8>),
            Duplex(DuplexStream),
        }
        let log = Log::default();
        let own = |m: &Mixed| match m {
            Mixed::Scripted(x) => x.is_write_vectored(),
            Mixed::Vec(x) => x.is_write_vectored(),
            Mixed::Duplex(x) => x.is_write_vectored(),
        };
        let values = vec![
            Mixed::Scripted(Scripted::new("yes", &log).with_vectored(true)),
            Mixed::Scripted(Scripted::new("no", &log).with_vectored(false)),
            Mixed::Vec(Vec::new()),
            Mixed::Duplex(tokio::io::duplex(8).0),
        ];
        let mut answers = Vec::new();
        for value in &values {
            let want = own(value);
            log.take();
            assert_eq!(AsyncWrite::is_write_vectored(value), want);
            if let Mixed::Scripted(x) = value {
                assert_eq!(log.take(), [(x.name, "is_write_vectored", String::new())]);
            }
            answers.push(want);
        }
        // Both answers occur, so that a constant one fails.
        assert!(answers.contains(&true) && answers.contains(&false));
    }

    #[test]
    fn the_other_variants_are_not_called() {
        let first = Log::default();
        let second = Log::default();
        let mut probes = [
            Probe::First(Scripted::new("first", &first)),
            Probe::Second(Scripted::new("second", &second)),
        ];
        for (i, probe) in probes.iter_mut().enumerate() {
            for &(_, method) in &methods::<Probe>() {
                let _ = poll_once(|cx| Poll::Ready(method(Pin::new(&mut *probe), cx)));
            }
            let (called, idle) = if i == 0 {
                (&first, &second)
            } else {
                (&second, &first)
            };
            assert_eq!(called.take().len(), methods::<Probe>().len());
            assert!(idle.take().is_empty());
        }
        // And the cursor variant is a cursor: a write lands in it.
        let mut other = Probe::Other(Cursor::new(Vec::new()));
        let (poll, _) = poll_once(|cx| Pin::new(&mut other).poll_write(cx, b"abc"));
        assert_eq!(Seen::of(poll), Seen::Ready("3".into()));
        match other {
            Probe::Other(c) => assert_eq!(c.into_inner(), b"abc"),
            _ => unreachable!(),
        }
    }
}

mod futures_family {
    use super::*;
    use futures_io::{AsyncBufRead, AsyncRead, AsyncSeek, AsyncWrite};
    use io_forward::{FuturesAsyncBufRead, FuturesAsyncRead, FuturesAsyncSeek, FuturesAsyncWrite};

    #[derive(FuturesAsyncRead, FuturesAsyncWrite, FuturesAsyncBufRead, FuturesAsyncSeek)]
    enum Probe {
        First(Scripted),
        Second(Scripted),
        Other(futures::io::Cursor<Vec<u8>>),
    }

    #[derive(FuturesAsyncRead, FuturesAsyncWrite, FuturesAsyncBufRead, FuturesAsyncSeek)]
    enum Generic<S> {
        Plain(futures::io::Cursor<Vec<u8>>),
        Given(S),
    }

    fn methods<T>() -> Vec<Method<T>>
    where
        T: AsyncRead + AsyncWrite + AsyncBufRead + AsyncSeek,
    {
        vec![
            ("poll_read", |s, cx| {
                let mut buf = [0u8; 8];
                let poll = <T as AsyncRead>::poll_read(s, cx, &mut buf);
                Seen::of(poll.map_ok(|n| buf[..n].to_vec()))
            }),
            ("poll_read_vectored", |s, cx| {
                let (mut a, mut b) = ([0u8; 2], [0u8; 4]);
                let poll = {
                    let mut bufs = [IoSliceMut::new(&mut a), IoSliceMut::new(&mut b)];
                    <T as AsyncRead>::poll_read_vectored(s, cx, &mut bufs)
                };
                Seen::of(poll.map_ok(|n| (n, a, b)))
            }),
            ("poll_fill_buf", |s, cx| {
                Seen::of(<T as AsyncBufRead>::poll_fill_buf(s, cx).map_ok(<[u8]>::to_vec))
            }),
            ("consume", |s, _| {
                <T as AsyncBufRead>::consume(s, 5);
                Seen::of(Poll::Ready(Ok(())))
            }),
            ("poll_write", |s, cx| {
                Seen::of(<T as AsyncWrite>::poll_write(s, cx, b"written"))
            }),
            ("poll_write_vectored", |s, cx| {
                let bufs = [
                    IoSlice::new(b"one"),
                    IoSlice::new(b""),
                    IoSlice::new(b"two"),
                ];
                Seen::of(<T as AsyncWrite>::poll_write_vectored(s, cx, &bufs))
            }),
            ("poll_flush", |s, cx| {
                Seen::of(<T as AsyncWrite>::poll_flush(s, cx))
            }),
            ("poll_close", |s, cx| {
                Seen::of(<T as AsyncWrite>::poll_close(s, cx))
            }),
            ("poll_seek", |s, cx| {
                Seen::of(<T as AsyncSeek>::poll_seek(s, cx, SeekFrom::Current(-4)))
            }),
        ]
    }

    #[test]
    fn each_method_reaches_the_same_method_of_the_active_variant_once() {
        check_family(
            "futures-io",
            &methods::<Probe>(),
            &methods::<Scripted>(),
            &[("first", Probe::First), ("second", Probe::Second)],
        );
        check_family(
            "futures-io",
            &methods::<Generic<Scripted>>(),
            &methods::<Scripted>(),
            &[("given", Generic::Given)],
        );
        let mut plain: Generic<Scripted> = Generic::Plain(futures::io::Cursor::new(Vec::new()));
        let (poll, _) = poll_once(|cx| Pin::new(&mut plain).poll_write(cx, b"plain"));
        assert_eq!(Seen::of(poll), Seen::Ready("5".into()));
        match plain {
            Generic::Plain(c) => assert_eq!(c.into_inner(), b"plain"),
            Generic::Given(_) => unreachable!(),
        }
    }

    #[test]
    fn the_other_variants_are_not_called() {
        let first = Log::default();
        let second = Log::default();
        let mut probes = [
            Probe::First(Scripted::new("first", &first)),
            Probe::Second(Scripted::new("second", &second)),
        ];
        for (i, probe) in probes.iter_mut().enumerate() {
            for &(_, method) in &methods::<Probe>() {
                let _ = poll_once(|cx| Poll::Ready(method(Pin::new(&mut *probe), cx)));
            }
            let (called, idle) = if i == 0 {
                (&first, &second)
            } else {
                (&second, &first)
            };
            assert_eq!(called.take().len(), methods::<Probe>().len());
            assert!(idle.take().is_empty());
        }
        let mut other = Probe::Other(futures::io::Cursor::new(Vec::new()));
        let (poll, _) = poll_once(|cx| Pin::new(&mut other).poll_write(cx, b"abc"));
        assert_eq!(Seen::of(poll), Seen::Ready("3".into()));
        match other {
            Probe::Other(c) => assert_eq!(c.into_inner(), b"abc"),
            _ => unreachable!(),
        }
    }
}
