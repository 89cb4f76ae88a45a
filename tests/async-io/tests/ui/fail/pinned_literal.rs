// externs: io_forward tokio io_forward_async_tests
// `= "x"` is refused by rustc itself, for every attribute macro; the
// attribute adds nothing, and the derive stays silent.
type Pinned = io_forward_async_tests::anchored::Anchored<std::io::Cursor<Vec<u8>>>;

#[io_forward::pinned = "x"]
#[derive(io_forward::AsyncRead)]
pub enum Literal<A> {
    Given(A),
    Pinned(Pinned),
}
