use io_forward::{Read, Write};

/// Where bytes come from: a file, or any reader.
#[allow(dead_code)]
#[derive(Read, Debug)]
pub enum Source<R> {
    File(std::fs::File),
    Other(R),
}

#[derive(io_forward::Write)]
pub(crate) enum Sink<'a, W: ?Sized + 'a>
where
    W: Send,
{
    Borrowed(&'a mut W),
    Buffer(Vec<u8>),
}
