// externs: io_forward tokio io_forward_async_tests
// The attribute given twice: the first marks the enum, the second says so
// and changes nothing.
type Pinned = io_forward_async_tests::anchored::Anchored<std::io::Cursor<Vec<u8>>>;

#[io_forward::pinned]
#[io_forward::pinned]
#[derive(io_forward::AsyncRead)]
pub enum Twice<A> {
    Given(A),
    Pinned(Pinned),
}
