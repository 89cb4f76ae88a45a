// externs: io_forward tokio io_forward_async_tests rewrite
// An attribute macro below the attribute turns an `Unpin` variant into a
// pinned one: the guards describe the rewritten enum, so it is not `Unpin`.
type Pinned = io_forward_async_tests::anchored::Anchored<std::io::Cursor<Vec<u8>>>;

#[io_forward::pinned]
#[rewrite::retype(Swapped, Pinned)]
#[derive(io_forward::AsyncRead)]
pub enum Retyped {
    Swapped(tokio::io::Empty),
    Memory(std::io::Cursor<Vec<u8>>),
}

fn needs_unpin<T: Unpin>() {}

pub fn check() {
    needs_unpin::<Retyped>();
}
