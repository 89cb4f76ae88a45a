// externs: io_forward tokio io_forward_async_tests
// The where clause names the guard trait that the derive writes beside the
// enum: refused, at the name, since a bound on it could switch it off.
type Pinned = io_forward_async_tests::anchored::Anchored<std::io::Cursor<Vec<u8>>>;

#[io_forward::pinned]
#[derive(io_forward::AsyncRead)]
pub enum Guarded<A>
where
    Guarded<A>: __IoForwardDropGuardGuarded,
{
    Given(A),
    Pinned(Pinned),
}
