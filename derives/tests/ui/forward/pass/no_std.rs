// A `no_std` crate forwards its traits too, pinned receivers included.
#![no_std]

use core::pin::Pin;

#[io_forward::forwardable]
pub trait Poll {
    fn poll(self: ::core::pin::Pin<&mut Self>) -> u8;
}

pub struct Ready(pub u8);
impl Poll for Ready {
    fn poll(self: Pin<&mut Self>) -> u8 {
        self.0
    }
}

#[derive(io_forward::Forward)]
#[forward(Poll)]
pub enum Either<T> {
    Ready(Ready),
    Other(T),
}

pub fn poll(e: &mut Either<Ready>) -> u8 {
    Pin::new(e).poll()
}
