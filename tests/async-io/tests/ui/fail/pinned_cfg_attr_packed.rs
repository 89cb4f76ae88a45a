// externs: io_forward tokio io_forward_async_tests
// `packed` behind a `cfg_attr` that holds: the derive sees it applied.
type Pinned = io_forward_async_tests::anchored::Anchored<std::io::Cursor<Vec<u8>>>;

#[io_forward::pinned]
#[derive(io_forward::AsyncRead)]
#[cfg_attr(all(), repr(packed))]
pub enum PackedByCfg<A> {
    Given(A),
    Pinned(Pinned),
}
