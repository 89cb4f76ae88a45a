// Malformed forms of the attribute that names the crate a family's traits
// come from. Each enum is otherwise fine, so its only error is the
// attribute's.
use std::io::Cursor;

#[derive(io_forward::AsyncRead)]
#[io_forward]
pub enum NoList {
    Memory(Cursor<Vec<u8>>),
}

#[derive(io_forward::AsyncRead)]
#[io_forward = "tokio"]
pub enum NameValue {
    Memory(Cursor<Vec<u8>>),
}

#[derive(io_forward::AsyncRead)]
#[io_forward()]
pub enum EmptyList {
    Memory(Cursor<Vec<u8>>),
}

#[derive(io_forward::AsyncRead)]
#[io_forward(tokio)]
pub enum KeyWithoutValue {
    Memory(Cursor<Vec<u8>>),
}

#[derive(io_forward::AsyncRead)]
#[io_forward(tokio = tokio)]
pub enum UnquotedPath {
    Memory(Cursor<Vec<u8>>),
}

#[derive(io_forward::AsyncRead)]
#[io_forward(tokio = b"tokio")]
pub enum ByteString {
    Memory(Cursor<Vec<u8>>),
}

#[derive(io_forward::AsyncRead)]
#[io_forward(tokio = "")]
pub enum EmptyPath {
    Memory(Cursor<Vec<u8>>),
}

#[derive(io_forward::AsyncRead)]
#[io_forward(tokio = "tokio::")]
pub enum TrailingSeparator {
    Memory(Cursor<Vec<u8>>),
}

#[derive(io_forward::AsyncRead)]
#[io_forward(tokio = "my tokio")]
pub enum NotOnePath {
    Memory(Cursor<Vec<u8>>),
}

#[derive(io_forward::AsyncRead)]
#[io_forward(tokio = "tokio<u8>")]
pub enum GenericArguments {
    Memory(Cursor<Vec<u8>>),
}

#[derive(io_forward::AsyncRead)]
#[io_forward(tokio = "tokio"suffix)]
pub enum SuffixedString {
    Memory(Cursor<Vec<u8>>),
}

#[derive(io_forward::AsyncRead)]
#[io_forward(tokio = "crate::t€kio")]
pub enum NotAnIdentifierCharacter {
    Memory(Cursor<Vec<u8>>),
}

#[derive(io_forward::FuturesAsyncRead)]
#[io_forward(crate = "futures")]
pub enum CrateKey {
    Memory(futures::io::Cursor<Vec<u8>>),
}

#[derive(io_forward::FuturesAsyncRead)]
#[io_forward(futures = "futures")]
pub enum UnknownKey {
    Memory(futures::io::Cursor<Vec<u8>>),
}

#[derive(io_forward::FuturesAsyncRead)]
#[io_forward(futures_io = "futures", futures_io = "futures::io")]
pub enum RepeatedKey {
    Memory(futures::io::Cursor<Vec<u8>>),
}

#[derive(io_forward::FuturesAsyncRead)]
#[io_forward(futures_io = "futures")]
#[io_forward(futures_io = "futures::io")]
pub enum RepeatedAttribute {
    Memory(futures::io::Cursor<Vec<u8>>),
}

#[derive(io_forward::FuturesAsyncRead)]
#[io_forward(futures_io = "futures" tokio = "tokio")]
pub enum MissingComma {
    Memory(futures::io::Cursor<Vec<u8>>),
}

#[derive(io_forward::FuturesAsyncRead)]
pub enum OnAVariant {
    #[io_forward(futures_io = "futures")]
    Memory(futures::io::Cursor<Vec<u8>>),
}

// The std derives take no helper attribute: rustc itself rejects it.
#[derive(io_forward::Read)]
#[io_forward(tokio = "tokio")]
pub enum StdDerive {
    Memory(Cursor<Vec<u8>>),
}
