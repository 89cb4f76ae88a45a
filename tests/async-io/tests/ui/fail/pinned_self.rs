// externs: io_forward tokio io_forward_async_tests
// The projection enum copies the variants' types, and would read `Self` in
// them as itself.
type Pinned = io_forward_async_tests::anchored::Anchored<std::io::Cursor<Vec<u8>>>;

#[io_forward::pinned]
#[derive(io_forward::AsyncRead)]
pub enum SelfInside<A> {
    Leaf(A),
    Boxed(Box<Self>),
    Pinned(Pinned),
}
