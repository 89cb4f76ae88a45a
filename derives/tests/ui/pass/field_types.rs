// The block in `[u8; { N + 1 }]` is the point, not a style slip.
#![allow(unused_braces)]

#[path = "common/wrap.rs"]
pub mod wrap;

use io_forward::{BufRead, Read, Seek, Write};
use std::collections::HashMap;
use std::io;
use wrap::W;

macro_rules! m {
    ($a:ty, $b:ty) => {
        ($a, $b)
    };
}

macro_rules! w {
    ($a:ty) => {
        W<$a>
    };
}

const N: usize = 4;

#[derive(Read, Write, Seek, BufRead)]
pub enum Awkward<'a, K, V, T: Iterator, U> {
    Map(W<HashMap<K, V>>),
    Nested(W<Vec<Vec<u8>>>),
    FnPointer(W<fn(u8, u16) -> Vec<u8>>),
    Closure(W<Box<dyn Fn(&[u8]) -> io::Result<()> + Send + 'a>>),
    Array(W<&'a mut [u8; N]>),
    Block(W<[u8; { N + 1 }]>),
    Tuple(W<(u8, u16)>),
    Projection(W<<T as Iterator>::Item>),
    Pointer(W<*const u8>),
    Macro(W<m!(T, U)>),
    BraceMacro(w! { (T, U) }),
    HigherRanked(W<Box<dyn for<'b> Fn(&'b u8)>>),
}

// Types that implement the traits themselves.
#[derive(Read, Write, Seek, BufRead)]
pub enum Concrete {
    Cursor(io::Cursor<Vec<u8>>),
    Boxed(Box<io::Cursor<Vec<u8>>>),
}

#[derive(Read)]
pub enum Readers<'a> {
    Slice(&'a [u8]),
    Dyn(Box<dyn io::Read + Send + 'a>),
    Empty(io::Empty),
}

#[derive(BufRead, Read)]
pub enum BufReaders<'a> {
    Slice(&'a [u8]),
    Buffered(io::BufReader<std::fs::File>),
}

#[derive(Write)]
pub enum Writers<'a> {
    Vec(Vec<u8>),
    Sink(io::Sink),
    Slice(&'a mut [u8]),
    Dyn(&'a mut dyn io::Write),
}

#[derive(Seek)]
pub enum Seekers {
    File(std::fs::File),
    Cursor(io::Cursor<[u8; N]>),
}
