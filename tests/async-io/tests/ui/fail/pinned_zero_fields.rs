// externs: io_forward tokio io_forward_async_tests
// A variant with no field is the derive's own error, once, with or without
// the attribute.
type Pinned = io_forward_async_tests::anchored::Anchored<std::io::Cursor<Vec<u8>>>;

#[io_forward::pinned]
#[derive(io_forward::AsyncRead)]
pub enum Unfit {
    Pinned(Pinned),
    Nothing,
}
