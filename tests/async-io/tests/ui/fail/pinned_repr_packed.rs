// externs: io_forward tokio io_forward_async_tests
// A packed enum would leave its values unaligned, and a pinned value may
// not be moved to align it: rustc rejects `packed` on any enum itself
// (E0517), and the derive writes no projection for one.
type Pinned = io_forward_async_tests::anchored::Anchored<std::io::Cursor<Vec<u8>>>;

#[io_forward::pinned]
#[derive(io_forward::AsyncRead)]
#[repr(packed)]
pub enum Packed<A> {
    Given(A),
    Pinned(Pinned),
}
