// externs: io_forward tokio io_forward_async_tests
// The ways of pinned_unpinning.rs that go through `DerefMut`, which `Pin`
// implements only for an `Unpin` target. (Rust 1.63 checks borrows only
// once the types check, hence a fixture of their own.)
use std::pin::Pin;
type Pinned = io_forward_async_tests::anchored::Anchored<std::io::Cursor<Vec<u8>>>;

#[io_forward::pinned]
#[derive(io_forward::AsyncRead)]
pub enum Either<A> {
    Given(A),
    Pinned(Pinned),
}

pub fn deref_mut(mut p: Pin<&mut Either<Pinned>>) {
    let _: &mut Either<Pinned> = &mut p;
}

pub fn swap(a: &mut Pin<&mut Either<Pinned>>, b: &mut Pin<&mut Either<Pinned>>) {
    std::mem::swap(&mut **a, &mut **b);
}
