// externs: io_forward tokio io_forward_async_tests
// The ways safe code turns a `Pin<&mut E>` into `&mut E`, each of which
// needs `E: Unpin`: none is open while a variant's type is not `Unpin`,
// so the projection is the only way to the values.
use std::pin::Pin;
type Pinned = io_forward_async_tests::anchored::Anchored<std::io::Cursor<Vec<u8>>>;

#[io_forward::pinned]
#[derive(io_forward::AsyncRead)]
pub enum Either<A> {
    Given(A),
    Pinned(Pinned),
}

pub fn get_mut(p: Pin<&mut Either<Pinned>>) -> &mut Either<Pinned> {
    Pin::get_mut(p)
}

pub fn into_inner(p: Pin<Box<Either<Pinned>>>) -> Box<Either<Pinned>> {
    Pin::into_inner(p)
}
