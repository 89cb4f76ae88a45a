// externs: io_forward tokio io_forward_async_tests rewrite
// The rewritten enum of pinned_rewritten_unpin.rs: a user's `Unpin` impl
// overlaps the guard's, which describes the rewritten variant.
type Pinned = io_forward_async_tests::anchored::Anchored<std::io::Cursor<Vec<u8>>>;

#[io_forward::pinned]
#[rewrite::retype(Swapped, Pinned)]
#[derive(io_forward::AsyncRead)]
pub enum Claimed {
    Swapped(tokio::io::Empty),
    Memory(std::io::Cursor<Vec<u8>>),
}

impl Unpin for Claimed {}
