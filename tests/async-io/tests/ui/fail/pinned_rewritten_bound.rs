// externs: io_forward tokio io_forward_async_tests rewrite
// An attribute macro below the attribute adds a bound on the guard trait to
// the where clause: the derives check the enum they receive, so the name
// is refused where the rewritten bound has it.
type Pinned = io_forward_async_tests::anchored::Anchored<std::io::Cursor<Vec<u8>>>;

#[io_forward::pinned]
#[rewrite::bound(Bounded<A>: __IoForwardDropGuardBounded)]
#[derive(io_forward::AsyncRead)]
pub enum Bounded<A> {
    Given(A),
    Pinned(Pinned),
}
