// externs: io_forward tokio io_forward_async_tests
// The old marker written by hand: one error at it, naming the attribute.
type Pinned = io_forward_async_tests::anchored::Anchored<std::io::Cursor<Vec<u8>>>;

#[derive(io_forward::AsyncRead)]
#[io_forward(pinned)]
pub enum ByHand<A> {
    Given(A),
    Pinned(Pinned),
}
