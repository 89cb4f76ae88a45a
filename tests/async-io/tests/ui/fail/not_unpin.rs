// A wrapped type that is not `Unpin` cannot be reached through
// `Pin::get_mut`; rustc must say so at that type in the enum, and the
// impl must carry no `unsafe` to get around it. `Pin<Box<_>>` is the way.
use std::io;
use std::marker::PhantomPinned;
use std::pin::Pin;
use std::task::{Context, Poll};

pub struct Pinned(PhantomPinned);

impl tokio::io::AsyncRead for Pinned {
    fn poll_read(
        self: Pin<&mut Self>,
        _: &mut Context<'_>,
        _: &mut tokio::io::ReadBuf<'_>,
    ) -> Poll<io::Result<()>> {
        Poll::Ready(Ok(()))
    }
}

impl futures_io::AsyncWrite for Pinned {
    fn poll_write(self: Pin<&mut Self>, _: &mut Context<'_>, _: &[u8]) -> Poll<io::Result<usize>> {
        Poll::Ready(Ok(0))
    }
    fn poll_flush(self: Pin<&mut Self>, _: &mut Context<'_>) -> Poll<io::Result<()>> {
        Poll::Ready(Ok(()))
    }
    fn poll_close(self: Pin<&mut Self>, _: &mut Context<'_>) -> Poll<io::Result<()>> {
        Poll::Ready(Ok(()))
    }
}

#[derive(io_forward::AsyncRead)]
pub enum TokioDirect {
    Memory(std::io::Cursor<Vec<u8>>),
    Pinned(Pinned),
}

#[derive(io_forward::FuturesAsyncWrite)]
pub enum FuturesDirect {
    Memory(futures::io::Cursor<Vec<u8>>),
    Pinned(Pinned),
}

// What works instead.
#[derive(io_forward::AsyncRead)]
pub enum Boxed {
    Pinned(Pin<Box<Pinned>>),
}
