// A `Drop` impl gets `&mut self` of an enum whose values are pinned, and
// could move them out: it must conflict.
#[io_forward::pinned]
#[derive(io_forward::FuturesAsyncWrite)]
pub enum Either<A, B> {
    Left(A),
    Right(B),
}

impl<A, B> Drop for Either<A, B> {
    fn drop(&mut self) {}
}
