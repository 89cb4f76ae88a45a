// The async derives answer an enum that does not fit with the same six
// messages, at the same bytes, as the std derives. Each of the eight
// derives meets one of them; each message is met at least once. The
// discriminant sits on a unit variant: on a tuple variant, rustc 1.63
// rejects it itself (stable since 1.66).
use std::io::Cursor;

#[derive(io_forward::AsyncRead)]
pub struct NotAnEnum(Cursor<Vec<u8>>);

#[derive(io_forward::FuturesAsyncRead)]
pub union NotAnEnumEither {
    a: u8,
}

#[derive(io_forward::AsyncWrite)]
pub enum NoVariants {}

#[derive(io_forward::FuturesAsyncWrite)]
pub enum Discriminant {
    Memory = 1,
}

#[derive(io_forward::AsyncBufRead)]
pub enum ZeroFields {
    Memory(Cursor<Vec<u8>>),
    Nothing,
}

#[derive(io_forward::FuturesAsyncBufRead)]
pub enum EmptyTuple {
    Empty(),
}

#[derive(io_forward::AsyncSeek)]
pub enum MultipleFields {
    Two(Cursor<Vec<u8>>, Cursor<Vec<u8>>),
}

#[derive(io_forward::FuturesAsyncSeek)]
pub enum NamedField {
    Memory { cursor: futures::io::Cursor<Vec<u8>> },
}
