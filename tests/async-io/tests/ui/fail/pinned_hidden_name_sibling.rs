// externs: io_forward tokio io_forward_async_tests
// An item of the user's beside the enum with the name of the projection
// enum, which the derive cannot see: rustc refuses the second definition,
// so nothing of the user's is read as the projection.
type Pinned = io_forward_async_tests::anchored::Anchored<std::io::Cursor<Vec<u8>>>;

pub struct __IoForwardProjectionSibling;

#[io_forward::pinned]
#[derive(io_forward::AsyncRead)]
pub enum Sibling<A> {
    Given(A),
    Pinned(Pinned),
}
