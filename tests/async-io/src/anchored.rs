//! `Anchored<T>`: a stream that is not `Unpin` (it holds `PhantomPinned`)
//! and checks on every poll that it has not moved since its first one, for
//! the tests of the pinned derives. It forwards each of tokio's and
//! futures-io's four traits to an inner value that is `Unpin` (a cursor, a
//! vector), so what it reads and writes is known.

use std::cell::Cell;
use std::io::{self, IoSlice, IoSliceMut, SeekFrom};
use std::marker::PhantomPinned;
use std::pin::Pin;
use std::task::{Context, Poll};

pub struct Anchored<T> {
    inner: T,
    /// Where the first poll found it; 0 before.
    at: Cell<usize>,
    polls: Cell<usize>,
    _pinned: PhantomPinned,
}

impl<T> Anchored<T> {
    pub fn new(inner: T) -> Anchored<T> {
        Anchored {
            inner,
            at: Cell::new(0),
            polls: Cell::new(0),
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
        self.polls.set(self.polls.get() + 1);
        // SAFETY: nothing is moved; `inner` is `Unpin`, so it needs no pin.
        Pin::new(unsafe { &mut self.get_unchecked_mut().inner })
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
