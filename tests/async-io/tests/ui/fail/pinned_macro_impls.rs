// externs: io_forward tokio io_forward_async_tests
// `Drop` and `Unpin` impls written by a `macro_rules!` macro overlap the
// guards as the hand-written ones do.
type Pinned = io_forward_async_tests::anchored::Anchored<std::io::Cursor<Vec<u8>>>;

macro_rules! unpin {
    ($t:ty) => {
        impl Unpin for $t {}
    };
}
macro_rules! drop_it {
    ($t:ty) => {
        impl Drop for $t {
            fn drop(&mut self) {}
        }
    };
}

#[io_forward::pinned]
#[derive(io_forward::AsyncRead)]
pub enum Unpinned {
    Empty(tokio::io::Empty),
    Pinned(Pinned),
}
unpin!(Unpinned);

#[io_forward::pinned]
#[derive(io_forward::AsyncRead)]
pub enum Dropped {
    Empty(tokio::io::Empty),
    Pinned(Pinned),
}
drop_it!(Dropped);
