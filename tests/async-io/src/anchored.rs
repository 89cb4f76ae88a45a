//! `Anchored<T>`: a stream that is not `Unpin` (it holds `PhantomPinned`)
//! and checks on every poll that it has not moved since its first one, for
//! the tests of the pinned derives. It forwards each of tokio's and
//! futures-io's four traits to an inner value that is `Unpin` (a cursor, a
//! vector), so what it reads and writes is known. Given a `Trail`, it also
//! records its address on every poll and when it is dropped, since pinning
//! promises the value stays put until its drop, not only between polls.

use std::cell::Cell;
use std::io::{self, IoSlice, IoSliceMut, SeekFrom};
use std::marker::PhantomPinned;
use std::pin::Pin;
use std::sync::{Arc, Mutex};
use std::task::{Context, Poll};

pub struct Anchored<T> {
    inner: T,
    /// Where the first poll found it; 0 before.
    at: Cell<usize>,
    polls: Cell<usize>,
    trail: Option<Trail>,
    _pinned: PhantomPinned,
}

/// Where an `Anchored` was at each poll and at its drop, in order.
#[derive(Clone, Default)]
pub struct Trail(Arc<Mutex<Vec<Visit>>>);

#[derive(Clone, Copy, Debug, PartialEq, Eq)]
pub enum Visit {
    Poll(usize),
    Drop(usize),
}

impl Trail {
    pub fn visits(&self) -> Vec<Visit> {
        self.0.lock().unwrap().clone()
    }

    fn push(&self, visit: Visit) {
        self.0.lock().unwrap().push(visit);
    }

    /// Panics unless the value was polled, then dropped, and every visit
    /// found it at one address.
    pub fn assert_stayed(&self, what: &str) {
        let visits = self.visits();
        let at = |v: &Visit| match *v {
            Visit::Poll(a) | Visit::Drop(a) => a,
        };
        let polled = visits.iter().any(|v| matches!(v, Visit::Poll(_)));
        let dropped = matches!(visits.last(), Some(Visit::Drop(_)));
        assert!(
            polled && dropped,
            "{}: not polled and dropped: {:?}",
            what,
            visits
        );
        assert!(
            visits.iter().all(|v| at(v) == at(&visits[0])),
            "{}: a pinned Anchored moved: {:?}",
            what,
            visits
        );
    }
}

impl<T> Anchored<T> {
    pub fn new(inner: T) -> Anchored<T> {
        Anchored::with_trail(inner, None)
    }

    /// One that records its visits in `trail`.
    pub fn tracked(inner: T, trail: &Trail) -> Anchored<T> {
        Anchored::with_trail(inner, Some(trail.clone()))
    }

    fn with_trail(inner: T, trail: Option<Trail>) -> Anchored<T> {
        Anchored {
            inner,
            at: Cell::new(0),
            polls: Cell::new(0),
            trail,
            _pinned: PhantomPinned,
        }
    }

    /// How many trait methods reached it.
    pub fn polls(&self) -> usize {
        self.polls.get()
    }

    pub fn inner(&self) -> &T {
        &self.inner
    }

    /// The inner value, after the address check. Moving out of `inner` is
    /// allowed: it is `Unpin`, and pinning covers only the `Anchored`.
    fn enter(self: Pin<&mut Self>) -> Pin<&mut T>
    where
        T: Unpin,
    {
        let here = &*self as *const Self as usize;
        match self.at.get() {
            0 => self.at.set(here),
            at => assert_eq!(at, here, "a pinned Anchored moved between polls"),
        }
        if let Some(trail) = &self.trail {
            trail.push(Visit::Poll(here));
        }
        self.polls.set(self.polls.get() + 1);
        // SAFETY: nothing is moved; `inner` is `Unpin`, so it needs no pin.
        Pin::new(unsafe { &mut self.get_unchecked_mut().inner })
    }
}

impl<T> Drop for Anchored<T> {
    fn drop(&mut self) {
        if let Some(trail) = &self.trail {
            trail.push(Visit::Drop(self as *const Self as usize));
        }
    }
}

mod tokio_impls {
    use super::*;
    use tokio::io::{AsyncBufRead, AsyncRead, AsyncSeek, AsyncWrite, ReadBuf};

    impl<T: AsyncRead + Unpin> AsyncRead for Anchored<T> {
        fn poll_read(
            self: Pin<&mut Self>,
            cx: &mut Context<'_>,
            buf: &mut ReadBuf<'_>,
        ) -> Poll<io::Result<()>> {
            self.enter().poll_read(cx, buf)
        }
    }

    impl<T: AsyncBufRead + Unpin> AsyncBufRead for Anchored<T> {
        fn poll_fill_buf(self: Pin<&mut Self>, cx: &mut Context<'_>) -> Poll<io::Result<&[u8]>> {
            self.enter().poll_fill_buf(cx)
        }
        fn consume(self: Pin<&mut Self>, amt: usize) {
            self.enter().consume(amt)
        }
    }

    impl<T: AsyncWrite + Unpin> AsyncWrite for Anchored<T> {
        fn poll_write(
            self: Pin<&mut Self>,
            cx: &mut Context<'_>,
            buf: &[u8],
        ) -> Poll<io::Result<usize>> {
            self.enter().poll_write(cx, buf)
        }
        fn poll_flush(self: Pin<&mut Self>, cx: &mut Context<'_>) -> Poll<io::Result<()>> {
            self.enter().poll_flush(cx)
        }
        fn poll_shutdown(self: Pin<&mut Self>, cx: &mut Context<'_>) -> Poll<io::Result<()>> {
            self.enter().poll_shutdown(cx)
        }
        fn poll_write_vectored(
            self: Pin<&mut Self>,
            cx: &mut Context<'_>,
            bufs: &[IoSlice<'_>],
        ) -> Poll<io::Result<usize>> {
            self.enter().poll_write_vectored(cx, bufs)
        }
        fn is_write_vectored(&self) -> bool {
            self.inner.is_write_vectored()
        }
    }

    impl<T: AsyncSeek + Unpin> AsyncSeek for Anchored<T> {
        fn start_seek(self: Pin<&mut Self>, position: SeekFrom) -> io::Result<()> {
            self.enter().start_seek(position)
        }
        fn poll_complete(self: Pin<&mut Self>, cx: &mut Context<'_>) -> Poll<io::Result<u64>> {
            self.enter().poll_complete(cx)
        }
    }
}

mod futures_impls {
    use super::*;
    use futures_io::{AsyncBufRead, AsyncRead, AsyncSeek, AsyncWrite};

    impl<T: AsyncRead + Unpin> AsyncRead for Anchored<T> {
        fn poll_read(
            self: Pin<&mut Self>,
            cx: &mut Context<'_>,
            buf: &mut [u8],
        ) -> Poll<io::Result<usize>> {
            self.enter().poll_read(cx, buf)
        }
        fn poll_read_vectored(
            self: Pin<&mut Self>,
            cx: &mut Context<'_>,
            bufs: &mut [IoSliceMut<'_>],
        ) -> Poll<io::Result<usize>> {
            self.enter().poll_read_vectored(cx, bufs)
        }
    }

    impl<T: AsyncBufRead + Unpin> AsyncBufRead for Anchored<T> {
        fn poll_fill_buf(self: Pin<&mut Self>, cx: &mut Context<'_>) -> Poll<io::Result<&[u8]>> {
            self.enter().poll_fill_buf(cx)
        }
        fn consume(self: Pin<&mut Self>, amt: usize) {
            self.enter().consume(amt)
        }
    }

    impl<T: AsyncWrite + Unpin> AsyncWrite for Anchored<T> {
        fn poll_write(
            self: Pin<&mut Self>,
            cx: &mut Context<'_>,
            buf: &[u8],
        ) -> Poll<io::Result<usize>> {
            self.enter().poll_write(cx, buf)
        }
        fn poll_write_vectored(
            self: Pin<&mut Self>,
            cx: &mut Context<'_>,
            bufs: &[IoSlice<'_>],
        ) -> Poll<io::Result<usize>> {
            self.enter().poll_write_vectored(cx, bufs)
        }
        fn poll_flush(self: Pin<&mut Self>, cx: &mut Context<'_>) -> Poll<io::Result<()>> {
            self.enter().poll_flush(cx)
        }
        fn poll_close(self: Pin<&mut Self>, cx: &mut Context<'_>) -> Poll<io::Result<()>> {
            self.enter().poll_close(cx)
        }
    }

    impl<T: AsyncSeek + Unpin> AsyncSeek for Anchored<T> {
        fn poll_seek(
            self: Pin<&mut Self>,
            cx: &mut Context<'_>,
            pos: SeekFrom,
        ) -> Poll<io::Result<u64>> {
            self.enter().poll_seek(cx, pos)
        }
    }
}
