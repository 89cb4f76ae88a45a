// `#[io_forward::pinned]` above the derive: pinned methods go through the
// projection the derive writes, with no `Unpin` bound on the wrapped types,
// and the other methods match on the enum as usual.
use std::marker::PhantomPinned;
use std::pin::Pin;

#[io_forward::forwardable]
pub trait Poll {
    fn poll(self: ::std::pin::Pin<&mut Self>) -> u8;
    fn peek(&self) -> u8;
}

pub struct Pinned(u8, PhantomPinned);

impl Poll for Pinned {
    fn poll(self: Pin<&mut Self>) -> u8 {
        self.0
    }
    fn peek(&self) -> u8 {
        self.0
    }
}

#[io_forward::pinned]
#[derive(io_forward::Forward)]
#[forward(Poll)]
pub enum Either<T> {
    Pinned(Pinned),
    Other(T),
}

pub fn poll(e: Pin<&mut Either<Pinned>>) -> u8 {
    e.poll()
}

pub fn peek(e: &Either<Pinned>) -> u8 {
    e.peek()
}
