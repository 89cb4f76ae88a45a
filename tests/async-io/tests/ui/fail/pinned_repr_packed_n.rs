// externs: io_forward tokio io_forward_async_tests
// `packed(N)` among other representations.
type Pinned = io_forward_async_tests::anchored::Anchored<std::io::Cursor<Vec<u8>>>;

#[io_forward::pinned]
#[derive(io_forward::AsyncRead)]
#[repr(C, packed(2))]
pub enum PackedTwo<A> {
    Given(A),
    Pinned(Pinned),
}
