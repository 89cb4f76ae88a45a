#[path = "common/wrap.rs"]
pub mod wrap;

use io_forward::{BufRead, Read, Seek, Write};
use std::io;
use wrap::W;

#[derive(Read, Write, Seek, BufRead)]
pub enum Unbounded<R> {
    Inner(R),
    Boxed(Box<R>),
}

#[derive(Read, Write, Seek, BufRead)]
pub enum Defaults<R: io::Read + io::Write + io::Seek + io::BufRead, T = Vec<Vec<u8>>> {
    Inner(R),
    Other(W<T>),
}

#[derive(Read, Write, Seek, BufRead)]
pub enum Lifetimes<'a, 'b: 'a, R: 'b> {
    Borrowed(&'a mut R),
    Held(W<&'b u8>),
}

#[derive(Read, Write, Seek, BufRead)]
pub enum Consts<'a, const L: usize, const N: usize = { 4 }> {
    Array(W<[u8; L]>),
    Borrowed(W<&'a mut [u8; N]>),
}

#[derive(Read, Write, Seek, BufRead)]
pub enum Where<F, R>
where
    for<'b> F: Fn(&'b u8),
    R: io::Read + Send,
{
    Call(W<F>),
    Inner(R),
}

#[derive(Read, Write, Seek, BufRead)]
pub enum Unsized<T: ?Sized + Send> {
    Boxed(Box<T>),
    Wrapped(W<Box<T>>),
}

#[rustfmt::skip]
#[derive(Read, Write, Seek, BufRead)]
pub enum TrailingCommas<R: io::Read,>
where
    R: Send,
{
    A(R,),
    B(#[allow(unused)] W<u8>),
}

// Each copy of a bound on a type with an elided lifetime would be a bound of
// its own, which rustc could not choose between; each is written once.
#[derive(Read, Write, Seek, BufRead)]
pub enum Callbacks<T> {
    Plain(io::Cursor<Vec<u8>>),
    First(W<fn(&T)>),
    Second(W<fn(&T)>),
    Boxed(W<Box<dyn Fn(&T)>>),
    BoxedAgain(W<Box<dyn Fn(&T)>>),
}
