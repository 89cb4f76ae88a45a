// externs: io_forward tokio io_forward_async_tests
// The attribute takes no arguments, and says so alone: the derive below it
// stays silent, so a variant that is not `Unpin` draws no second error.
type Pinned = io_forward_async_tests::anchored::Anchored<std::io::Cursor<Vec<u8>>>;

#[io_forward::pinned(unsafe)]
#[derive(io_forward::AsyncRead)]
pub enum Arguments<A> {
    Given(A),
    Pinned(Pinned),
}
