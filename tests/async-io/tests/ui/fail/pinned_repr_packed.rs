// A packed enum would leave its values unaligned, and a pinned value may
// not be moved to align it: rustc rejects `packed` on any enum itself, and
// the attribute writes no projection for one.
#[io_forward::pinned]
#[derive(io_forward::AsyncRead)]
#[repr(packed)]
pub enum Either<A, B> {
    Left(A),
    Right(B),
}

#[io_forward::pinned]
#[derive(io_forward::AsyncRead)]
#[repr(C, packed(2))]
pub enum Sized2<A> {
    Only(A),
}
