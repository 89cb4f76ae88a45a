// An enum with no variants has nothing to forward to: one error.
#[io_forward::pinned]
#[derive(io_forward::AsyncRead)]
pub enum Empty {}
