// A wrapped type parameter gets `Unpin` in its bound: the impl exists, and
// using the enum at a type that is not `Unpin` is rejected where it is
// used. (A file of its own: rustc 1.63 stops before checking function
// bodies once an impl is rejected, as in not_unpin.rs.)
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

#[derive(io_forward::AsyncRead)]
pub enum Given<T> {
    Memory(std::io::Cursor<Vec<u8>>),
    Given(T),
}

fn read_from(_: impl tokio::io::AsyncRead) {}

pub fn use_given(given: Given<Pinned>) {
    read_from(given);
}

