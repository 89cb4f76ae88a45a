// min-rustc: 1.95
// A wrapped type without the derived trait: rustc's own error, at the type
// in the enum. (Rust 1.63 reports the same errors at the derive's name
// instead; this snapshot is of the newer compilers, which follow the span of
// the copied type.)
use io_forward::{BufRead, Read, Seek, Write};
use std::io::Cursor;

#[derive(Read)]
enum Bytes {
    A(Cursor<Vec<u8>>),
    B(u8),
}

// A `Vec<u8>` writes but cannot seek.
#[derive(Write, Seek)]
enum Memory {
    Vec(Vec<u8>),
}

// A `File` reads but has no buffer.
#[derive(Read, BufRead)]
enum Unbuffered {
    File(std::fs::File),
}
