// Crate-wide, because the impls repeat the names with the user's spans.
#![allow(non_camel_case_types)]

use io_forward::{BufRead, Read, Seek, Write};
use std::io::Cursor;

#[derive(Read, Write, Seek, BufRead)]
pub enum r#enum<r#type> {
    r#match(r#type),
    r#fn(Cursor<Vec<u8>>),
}
