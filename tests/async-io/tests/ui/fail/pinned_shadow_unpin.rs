// externs: io_forward tokio io_forward_async_tests
// A user trait named as the attribute's guard once was, in the where
// clause: in the guards' scope it once meant the guard, and the guard's
// `Unpin` impl no longer applied, so this impl was accepted and a pinned
// stream could be moved. The where clause now means the same everywhere,
// and a user's `Unpin` impl overlaps the generated one.
use std::marker::PhantomData;
type Pinned = io_forward_async_tests::anchored::Anchored<std::io::Cursor<Vec<u8>>>;

pub trait IoForwardPinnedMustNotImplementDrop {}
pub struct Local<A>(PhantomData<A>);
impl<A> IoForwardPinnedMustNotImplementDrop for Local<A> {}

#[io_forward::pinned]
#[derive(io_forward::AsyncRead)]
pub enum Shadow<A>
where
    Local<A>: IoForwardPinnedMustNotImplementDrop,
{
    Given(A),
    Empty(tokio::io::Empty),
}

impl Unpin for Shadow<Pinned> {}
