// The derives of the first attribute see the second one; the impls come in
// the order the derives are written.
#[derive(io_forward::Write, io_forward::Seek)]
#[repr(C)]
#[derive(io_forward::Read)]
enum Either<L, R> {
    Left(L),
    Right(R),
}
