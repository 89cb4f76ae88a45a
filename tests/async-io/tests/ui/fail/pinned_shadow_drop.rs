// externs: io_forward tokio io_forward_async_tests
// The same trick against the `Drop` guard: a bound of the enum on a user
// trait named as the guard once was. A `Drop` impl still overlaps.
type Pinned = io_forward_async_tests::anchored::Anchored<std::io::Cursor<Vec<u8>>>;

pub trait IoForwardPinnedMustNotImplementDrop {}
impl<A> IoForwardPinnedMustNotImplementDrop for Shadow<A> {}

#[io_forward::pinned]
#[derive(io_forward::AsyncRead)]
pub enum Shadow<A>
where
    Shadow<A>: IoForwardPinnedMustNotImplementDrop,
{
    Given(A),
    Pinned(Pinned),
}

impl<A> Drop for Shadow<A>
where
    Shadow<A>: IoForwardPinnedMustNotImplementDrop,
{
    fn drop(&mut self) {}
}
