// externs: io_forward tokio io_forward_async_tests
// A derive imported under another name is not recognised: the attribute
// says so, and leaves a note that keeps the renamed derive silent.
use io_forward::AsyncRead as Reader;
type Pinned = io_forward_async_tests::anchored::Anchored<std::io::Cursor<Vec<u8>>>;

#[io_forward::pinned]
#[derive(Reader)]
pub enum Renamed<A> {
    Given(A),
    Pinned(Pinned),
}
