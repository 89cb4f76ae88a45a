// A path that is well formed but leads nowhere is rustc's own error, at
// the attribute's string. In a file of its own: current compilers report
// no resolution error once a derive has returned a compile error.
use std::io::Cursor;

#[derive(io_forward::AsyncRead)]
#[io_forward(tokio = "no_such_crate")]
pub enum NoSuchCrate {
    Memory(Cursor<Vec<u8>>),
}
