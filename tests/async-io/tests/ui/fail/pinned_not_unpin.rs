// With the attribute the enum over a stream that is not `Unpin` reads
// pinned, but is not `Unpin` itself: what needs `Unpin` says so.
use std::marker::PhantomPinned;

#[io_forward::pinned]
#[derive(io_forward::AsyncRead)]
pub enum Either<A, B> {
    Left(A),
    Right(B),
}

fn needs_unpin<T: Unpin>(_: T) {}

pub fn check(e: Either<std::io::Cursor<Vec<u8>>, PhantomPinned>) {
    needs_unpin(e);
}
