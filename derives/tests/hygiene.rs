//! The generated impls depend on nothing the user's module imports or
//! defines: they compile with no trait imported, in a module that defines its
//! own `Result`, `Vec`, `String`, `Option`, `SeekFrom`, `IoSlice`,
//! `IoSliceMut`, `Read`, `Write`, `mod io`, `mod std` and `mod core`, and in
//! a `#[no_implicit_prelude]` module. The whole file is compiled under
//! `#![deny(warnings)]` (and, through `cargo clippy --all-targets -- -D
//! warnings` in scripts/test.sh, clippy's default lints): the derives must
//! not make a warning-free crate warn.
//!
//! Nothing here may need a newer standard library than Rust 1.63.

#![deny(warnings)]
// The fakes below exist to be in the way, not to be used.
#![allow(dead_code)]

/// No trait imported: the derives are named by path, the methods called
/// through fully qualified paths.
mod nothing_imported {
    #[derive(io_forward::Read, io_forward::Write, io_forward::Seek, io_forward::BufRead)]
    pub enum Plain {
        Memory(::std::io::Cursor<::std::vec::Vec<u8>>),
    }

    #[derive(io_forward::Read, io_forward::Write, io_forward::Seek, io_forward::BufRead)]
    pub enum Generic<R, W: ::std::fmt::Debug> {
        Given(R),
        Wrapped(::std::boxed::Box<W>),
    }
}

/// Every name that the generated code could have relied on is taken by
/// something else here.
mod shadowed {
    pub struct Result;
    pub struct Vec;
    pub struct String;
    pub struct Option;
    pub struct SeekFrom;
    pub struct IoSlice;
    pub struct IoSliceMut;
    pub struct Arguments;
    pub trait Read {}
    pub trait Write {}
    pub trait Seek {}
    pub trait BufRead {}
    pub mod io {
        pub struct Result;
        pub trait Read {}
    }
    pub mod std {
        pub mod io {
            pub trait Read {}
        }
    }
    pub mod core {}
    pub fn read() {}
    pub fn seek() {}

    type Bytes = ::std::io::Cursor<::std::vec::Vec<u8>>;

    #[derive(io_forward::Read, io_forward::Write, io_forward::Seek, io_forward::BufRead)]
    pub enum Shadowed<R> {
        Memory(Bytes),
        Given(R),
    }
}

/// Not even the prelude: `Ok`, `Vec` and `Box` are not in scope.
#[no_implicit_prelude]
mod no_prelude {
    #[derive(
        ::io_forward::Read, ::io_forward::Write, ::io_forward::Seek, ::io_forward::BufRead,
    )]
    pub enum Bare<R> {
        Memory(::std::io::Cursor<::std::vec::Vec<u8>>),
        Given(R),
    }
}

#[test]
fn the_impls_work_wherever_they_were_generated() {
    use std::io::{BufRead, Cursor, Read, Seek, SeekFrom, Write};

    let mut plain = nothing_imported::Plain::Memory(Cursor::new(Vec::new()));
    plain.write_all(b"plain\n").unwrap();
    plain.seek(SeekFrom::Start(0)).unwrap();
    let mut line = String::new();
    plain.read_line(&mut line).unwrap();
    assert_eq!(line, "plain\n");

    let mut generic: nothing_imported::Generic<&[u8], Cursor<Vec<u8>>> =
        nothing_imported::Generic::Given(b"given");
    let mut text = String::new();
    generic.read_to_string(&mut text).unwrap();
    assert_eq!(text, "given");

    let mut shadowed: shadowed::Shadowed<Cursor<Vec<u8>>> =
        shadowed::Shadowed::Memory(Cursor::new(b"shadowed".to_vec()));
    let mut all = Vec::new();
    shadowed.read_to_end(&mut all).unwrap();
    assert_eq!(all, b"shadowed");
    write!(shadowed, "!").unwrap();
    assert_eq!(shadowed.seek(SeekFrom::End(0)).unwrap(), 9);

    let mut bare: no_prelude::Bare<Cursor<Vec<u8>>> =
        no_prelude::Bare::Given(Cursor::new(b"bare".to_vec()));
    assert_eq!(bare.fill_buf().unwrap(), b"bare");
}
