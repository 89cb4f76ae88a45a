// externs: io_forward tok=tokio fut=futures
// since edition: 2018 (absolute paths to the crates)
// The crates under other names, and no `tokio` or `futures_io` at all: the
// impls compile only if they use the paths the attribute gives.
use std::io::Cursor;

#[derive(io_forward::AsyncRead, io_forward::AsyncWrite)]
#[io_forward(tokio = "tok")]
pub enum Renamed {
    Memory(Cursor<Vec<u8>>),
    Duplex(tok::io::DuplexStream),
}

// Both families on one enum, each with its own key, in one attribute; an
// absolute path, and the `futures` crate's root re-export.
#[derive(io_forward::AsyncRead, io_forward::FuturesAsyncRead)]
#[io_forward(tokio = "::tok", futures_io = "fut",)]
pub enum BothFamilies {
    Slice(&'static [u8]),
}

// One key per attribute works too, and a path through a module.
mod reexports {
    pub use ::fut::io as futures_io_here;
}
extern crate self as this_crate;

#[derive(io_forward::FuturesAsyncWrite, io_forward::FuturesAsyncSeek)]
#[io_forward(futures_io = "crate::reexports::futures_io_here")]
pub enum ThroughModule {
    Memory(fut::io::Cursor<Vec<u8>>),
}

#[derive(io_forward::FuturesAsyncRead, io_forward::FuturesAsyncBufRead)]
#[io_forward(futures_io = "this_crate::reexports::futures_io_here")]
pub enum ThroughSelf {
    Memory(fut::io::Cursor<Vec<u8>>),
}

// Identifiers may be non-ASCII, in the path as anywhere else; a raw one
// too.
mod tökio {
    pub use ::tok::*;
}

#[derive(io_forward::AsyncRead, io_forward::AsyncWrite)]
#[io_forward(tokio = "crate::tökio")]
pub enum NonAscii {
    Memory(Cursor<Vec<u8>>),
}

#[derive(io_forward::AsyncWrite)]
#[io_forward(tokio = r"self::r#tökio")]
pub enum NonAsciiRaw {
    Memory(Cursor<Vec<u8>>),
}

// A string's escapes mean what they mean to rustc: `\x6b` is `k`, `\u{f6}`
// is `ö`, and a line continuation drops the line break and the indent.
#[derive(io_forward::AsyncRead)]
#[io_forward(tokio = "crate::t\u{f6}\x6bio")]
pub enum Escaped {
    Memory(Cursor<Vec<u8>>),
}

#[derive(io_forward::AsyncWrite)]
#[io_forward(tokio = "crate::\
                      tökio")]
pub enum ContinuedLine {
    Memory(Cursor<Vec<u8>>),
}

// A key of the other family is checked for its form, but not used: this
// path leads nowhere.
#[derive(io_forward::AsyncSeek)]
#[io_forward(futures_io = "nowhere::to_be_found")]
#[io_forward(tokio = "tok")]
pub enum OtherFamilysKey {
    Memory(Cursor<Vec<u8>>),
}

fn tokio_read_write<T: tok::io::AsyncRead + tok::io::AsyncWrite>() {}
fn futures_read<T: fut::AsyncRead + fut::AsyncBufRead>() {}
fn futures_write<T: fut::AsyncWrite + fut::AsyncSeek>() {}
fn both<T: tok::io::AsyncRead + fut::AsyncRead>() {}
fn tokio_seek<T: tok::io::AsyncSeek>() {}
fn tokio_write<T: tok::io::AsyncWrite>() {}
fn tokio_read<T: tok::io::AsyncRead>() {}

pub fn uses() {
    tokio_read_write::<Renamed>();
    futures_read::<ThroughSelf>();
    futures_write::<ThroughModule>();
    both::<BothFamilies>();
    tokio_seek::<OtherFamilysKey>();
    tokio_read_write::<NonAscii>();
    tokio_write::<NonAsciiRaw>();
    tokio_read::<Escaped>();
    tokio_write::<ContinuedLine>();
}
