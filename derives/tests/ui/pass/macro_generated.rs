use io_forward::{BufRead, Read, Seek, Write};
use std::io::Cursor;

// A `$t:ty` fragment reaches the derive as an invisible group.
macro_rules! forwarding {
    ($name:ident, $t:ty) => {
        #[derive(Read, Write, Seek, BufRead)]
        pub enum $name {
            Given($t),
            Fixed(Cursor<Vec<u8>>),
        }
    };
}

forwarding!(Direct, Cursor<Vec<u8>>);
forwarding!(Boxed, Box<Cursor<Vec<u8>>>);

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
