use io_forward::{BufRead, Read, Seek, Write};
use std::io::Cursor;

// `$t:ty` and `$v:vis` reach the derive as invisible groups.
macro_rules! forwarding {
    ($v:vis $name:ident, $t:ty) => {
        #[derive(Read, Write, Seek, BufRead)]
        $v enum $name {
            Given($t),
            Fixed(Cursor<Vec<u8>>),
        }
    };
}

forwarding!(pub Public, Cursor<Vec<u8>>);
forwarding!(Private, Box<Cursor<Vec<u8>>>);

macro_rules! generic {
    ($name:ident<$p:ident>, $t:ty) => {
        #[derive(Read, Write, Seek, BufRead)]
        pub enum $name<$p> {
            Given($t),
            Plain($p),
        }
    };
}

generic!(Generic<R>, Box<R>);

macro_rules! variants {
    ($($body:tt)*) => {
        #[derive(Read, Write, Seek, BufRead)]
        pub enum Variants<'a> {
            $($body)*
        }
    };
}

variants! {
    A(Cursor<Vec<u8>>),
    B(&'a mut Cursor<Vec<u8>>),
}
