// expanded-with: rustc 1.95
// What rustc itself sees: the impls the derives hand it, printed by
// `-Zunpretty=expanded`, for a Seek enum and a BufRead enum with a generic
// and a concrete variant each.
use io_forward::{BufRead, Read, Seek, Write};
use std::fs::File;

pub mod seek {
    use super::*;

    #[derive(Seek)]
    pub enum E<S> {
        A(File),
        B(S),
    }
}

pub mod buf_read {
    use super::*;

    #[derive(BufRead)]
    pub enum E<R> {
        A(R),
        B(std::io::Empty),
    }
}

#[derive(Write)]
pub enum Single {
    Only(Vec<u8>),
}

#[derive(Read)]
pub enum Borrowed<'a, const N: usize> {
    Slice(&'a [u8]),
    Array(std::io::Cursor<[u8; N]>),
}
