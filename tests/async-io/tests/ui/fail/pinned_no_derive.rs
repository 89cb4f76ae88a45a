// externs: io_forward tokio io_forward_async_tests
// Without an async derive of io-forward's below it the attribute has nothing
// to mark.
type Pinned = io_forward_async_tests::anchored::Anchored<std::io::Cursor<Vec<u8>>>;

#[io_forward::pinned]
pub enum NoDerive<A> {
    Given(A),
    Pinned(Pinned),
}
