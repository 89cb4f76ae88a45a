// Under `#[io_forward::pinned]` the derive refuses what the projection
// cannot take, as the async derives do.
#[io_forward::forwardable]
pub trait Poll {
    fn poll(self: ::std::pin::Pin<&mut Self>) -> u8;
}

#[io_forward::pinned]
#[derive(io_forward::Forward)]
#[forward(Poll)]
pub enum Recursive {
    A(Box<Self>),
}

// Below the derive, the attribute sees no reader after it.
#[derive(io_forward::Forward)]
#[io_forward::pinned]
#[forward(Poll)]
pub enum Below {
    A(u8),
}
