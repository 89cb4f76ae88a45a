// externs: io_forward tokio io_forward_async_tests
// Between two async derives the attribute marks the enum for the one below
// only: it says it goes above both, and neither derive writes anything.
type Pinned = io_forward_async_tests::anchored::Anchored<std::io::Cursor<Vec<u8>>>;

#[derive(io_forward::AsyncRead)]
#[io_forward::pinned]
#[derive(io_forward::AsyncWrite)]
pub enum Between {
    Pinned(Pinned),
    Sink(tokio::io::Sink),
}
