// A path that resolves but holds no such trait is rustc's own error, at the
// attribute's string: the trait path and the types named through it
// (`ReadBuf`) carry the string's span. In a file of its own, as with
// crate_path_unresolved.rs.
use std::io::Cursor;

#[derive(io_forward::AsyncRead)]
#[io_forward(tokio = "std")]
pub enum NoSuchTrait {
    Memory(Cursor<Vec<u8>>),
}
