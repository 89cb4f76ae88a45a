// With negative impls, coherence may take `impl !Unpin for MyPinned` as a
// promise that `MyPinned: Unpin` never holds. A guard whose `Unpin` bound
// named `MyPinned` in a type of this crate's would then be proved not to
// apply, and a user's `impl Unpin` for the enum would not overlap it. The
// bound is on a tuple, a type of the standard library's, about which
// coherence assumes nothing: the user's impl still overlaps.
#![feature(negative_impls)]

pub struct MyPinned;
impl !Unpin for MyPinned {}

#[io_forward::pinned]
#[derive(io_forward::AsyncRead)]
pub enum Generic<A> {
    Given(A),
    Empty(tokio::io::Empty),
}

impl Unpin for Generic<MyPinned> {}
