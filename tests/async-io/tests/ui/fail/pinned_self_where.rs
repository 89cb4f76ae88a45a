// externs: io_forward tokio io_forward_async_tests
// `Self` in the where clause, which the projection enum copies too.
type Pinned = io_forward_async_tests::anchored::Anchored<std::io::Cursor<Vec<u8>>>;

#[io_forward::pinned]
#[derive(io_forward::AsyncRead)]
pub enum SelfInWhere<A>
where
    Box<Self>: Send,
{
    Given(A),
    Pinned(Pinned),
}
