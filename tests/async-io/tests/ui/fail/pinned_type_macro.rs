// externs: io_forward tokio io_forward_async_tests
// A wrapped type or a bound written by a macro would be expanded anew in each
// item that copies it, and a procedural macro may answer each call
// differently: refused, at the call, for a type alias to name it once.
type Pinned = io_forward_async_tests::anchored::Anchored<std::io::Cursor<Vec<u8>>>;

macro_rules! reader {
    () => {
        Pinned
    };
}

#[io_forward::pinned]
#[derive(io_forward::AsyncRead)]
pub enum Macro {
    V(reader!()),
    Memory(std::io::Cursor<Vec<u8>>),
}
