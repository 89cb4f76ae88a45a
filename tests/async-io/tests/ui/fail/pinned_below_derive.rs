// externs: io_forward tokio io_forward_async_tests
// Below the derive the attribute is too late to mark the enum: it says so,
// and the derive, which sees it, stays silent.
type Pinned = io_forward_async_tests::anchored::Anchored<std::io::Cursor<Vec<u8>>>;

#[derive(io_forward::AsyncRead)]
#[io_forward::pinned]
pub enum BelowTheDerive<A> {
    Given(A),
    Pinned(Pinned),
}
