// The enum is `Unpin` only when every wrapped type is; an `Unpin` impl of
// the user's own would let a pinned stream move, and must conflict.
#[io_forward::pinned]
#[derive(io_forward::AsyncRead)]
pub enum Either<A, B> {
    Left(A),
    Right(B),
}

impl<A, B> Unpin for Either<A, B> {}
