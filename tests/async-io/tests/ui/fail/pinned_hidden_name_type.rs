// externs: io_forward tokio io_forward_async_tests
// A variant's type names the projection enum that the derive writes beside
// the enum: refused, at the name.
type Pinned = io_forward_async_tests::anchored::Anchored<std::io::Cursor<Vec<u8>>>;

pub mod elsewhere {
    pub struct __IoForwardProjectionNamed;
}

#[io_forward::pinned]
#[derive(io_forward::AsyncRead)]
pub enum Named {
    Other(Box<elsewhere::__IoForwardProjectionNamed>),
    Pinned(Pinned),
}
