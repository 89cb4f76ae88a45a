// The same with the type that is never `Unpin` in a variant of its own.
#![feature(negative_impls)]

use std::pin::Pin;
use std::task::{Context, Poll};

pub struct MyPinned;
impl !Unpin for MyPinned {}

impl tokio::io::AsyncRead for MyPinned {
    fn poll_read(
        self: Pin<&mut Self>,
        _: &mut Context<'_>,
        _: &mut tokio::io::ReadBuf<'_>,
    ) -> Poll<std::io::Result<()>> {
        Poll::Ready(Ok(()))
    }
}

#[io_forward::pinned]
#[derive(io_forward::AsyncRead)]
pub enum Concrete {
    Pinned(MyPinned),
    Empty(tokio::io::Empty),
}

impl Unpin for Concrete {}
