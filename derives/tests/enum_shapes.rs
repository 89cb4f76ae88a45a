//! Derived enums of every shape the derives accept, each used for real I/O:
//! generic parameters with bounds and where clauses, lifetimes, const
//! generics, defaulted parameters, a single variant, raw-identifier
//! variants, variants removed by `#[cfg]`, and enums written by
//! `macro_rules!`.
//!
//! Nothing here may need a newer standard library than Rust 1.63.

use std::io::{self, BufRead, Cursor, Read, Seek, SeekFrom, Write};

fn read_all(r: &mut impl Read) -> Vec<u8> {
    let mut out = Vec::new();
    r.read_to_end(&mut out).unwrap();
    out
}

/// Two parameters, one bounded inline, one in the where clause, besides a
/// bound that has nothing to do with I/O.
#[derive(io_forward::Read, io_forward::BufRead, io_forward::Write, io_forward::Seek)]
enum Either<L: Send, R>
where
    R: Clone,
{
    Left(L),
    Right(R),
}

#[test]
fn generic_parameters_with_bounds_and_where_clauses() {
    let mut left: Either<Cursor<Vec<u8>>, Cursor<Vec<u8>>> =
        Either::Left(Cursor::new(b"l".to_vec()));
    let mut right: Either<Cursor<Vec<u8>>, Cursor<Vec<u8>>> =
        Either::Right(Cursor::new(b"r".to_vec()));
    assert_eq!(read_all(&mut left), b"l");
    assert_eq!(read_all(&mut right), b"r");
    right.write_all(b"ight").unwrap();
    right.seek(SeekFrom::Start(0)).unwrap();
    let mut line = String::new();
    right.read_line(&mut line).unwrap();
    assert_eq!(line, "right");

    // Only `Read` is needed of a type that only `Read` is asked of.
    #[derive(io_forward::Read)]
    enum Readers<A, B: ?Sized>
    where
        A: Read,
    {
        Sized(A),
        Unsized(Box<B>),
    }
    let mut boxed: Readers<&[u8], dyn Read> = Readers::Unsized(Box::new(&b"boxed"[..]));
    assert_eq!(read_all(&mut boxed), b"boxed");
    let mut sized: Readers<&[u8], dyn Read> = Readers::Sized(b"sized");
    assert_eq!(read_all(&mut sized), b"sized");
}

/// Lifetimes, one outliving the other, in borrowed and boxed variants.
#[derive(io_forward::Read, io_forward::BufRead)]
enum Borrowed<'a, 'b: 'a> {
    Slice(&'a [u8]),
    Cursor(&'a mut Cursor<&'b [u8]>),
    Dyn(Box<dyn BufRead + 'b>),
}

#[derive(io_forward::Write)]
enum BorrowedOut<'a> {
    Vec(&'a mut Vec<u8>),
    Slice(&'a mut [u8]),
    Dyn(&'a mut dyn Write),
}

#[test]
fn lifetimes() {
    let text: &[u8] = b"one\ntwo\n";
    let mut cursor = Cursor::new(text);
    let inputs = vec![
        Borrowed::Slice(text),
        Borrowed::Cursor(&mut cursor),
        Borrowed::Dyn(Box::new(text)),
    ];
    for input in inputs {
        assert_eq!(input.lines().count(), 2);
    }
    // The cursor was read through the borrow.
    assert_eq!(cursor.position(), 8);

    let mut vec = Vec::new();
    let mut array = [0u8; 3];
    let mut sink = io::sink();
    for mut out in [
        BorrowedOut::Vec(&mut vec),
        BorrowedOut::Slice(&mut array[..]),
        BorrowedOut::Dyn(&mut sink),
    ] {
        out.write_all(b"abc").unwrap();
    }
    assert_eq!((&vec[..], &array), (&b"abc"[..], b"abc"));
}

/// Const generics, one with a default; they add no bounds.
#[derive(io_forward::Read, io_forward::Write, io_forward::Seek)]
enum Fixed<const N: usize, const M: usize = 4> {
    Small(Cursor<[u8; N]>),
    Large(Cursor<[u8; M]>),
}

#[test]
fn const_generics() {
    let mut small: Fixed<2> = Fixed::Small(Cursor::new([0; 2]));
    small.write_all(b"ab").unwrap();
    assert!(small.write_all(b"c").is_err(), "the array is full");
    small.seek(SeekFrom::Start(0)).unwrap();
    assert_eq!(read_all(&mut small), b"ab");

    let mut large: Fixed<2, 8> = Fixed::Large(Cursor::new(*b"12345678"));
    large.seek(SeekFrom::End(-3)).unwrap();
    assert_eq!(read_all(&mut large), b"678");
}

/// A defaulted type parameter: `Defaulted` alone means
/// `Defaulted<Cursor<Vec<u8>>>`.
#[derive(io_forward::Read, io_forward::Seek)]
enum Defaulted<R = Cursor<Vec<u8>>> {
    Given(R),
    Text(Cursor<&'static str>),
}

#[test]
fn defaulted_parameters() {
    let mut d: Defaulted = Defaulted::Given(Cursor::new(b"vec".to_vec()));
    assert_eq!(read_all(&mut d), b"vec");
    let mut t: Defaulted = Defaulted::Text(Cursor::new("text"));
    t.seek(SeekFrom::Start(2)).unwrap();
    assert_eq!(read_all(&mut t), b"xt");
    let mut other: Defaulted<&[u8]> = Defaulted::Given(b"slice");
    assert_eq!(read_all(&mut other), b"slice");
}

#[derive(io_forward::Read, io_forward::Write, io_forward::Seek, io_forward::BufRead)]
enum Only {
    One(Cursor<Vec<u8>>),
}

#[derive(io_forward::Read, io_forward::Write, io_forward::Seek, io_forward::BufRead)]
enum OnlyGeneric<T> {
    One(T),
}

#[test]
fn single_variant_enums() {
    let mut only = Only::One(Cursor::new(Vec::new()));
    writeln!(only, "just {}", 1).unwrap();
    only.rewind().unwrap();
    let mut line = String::new();
    only.read_line(&mut line).unwrap();
    assert_eq!(line, "just 1\n");

    let mut generic = OnlyGeneric::One(Cursor::new(b"gen".to_vec()));
    assert_eq!(read_all(&mut generic), b"gen");
}

#[allow(non_camel_case_types)]
#[derive(io_forward::Read, io_forward::Write)]
enum Raw {
    r#type(Cursor<Vec<u8>>),
    r#match(Cursor<Vec<u8>>),
}

// The impl repeats the parameter `r#in` with the user's span, so the lint
// would fire there too, outside the enum's own `#[allow]`: allow it for the
// module that holds both.
mod raw_param {
    #![allow(non_camel_case_types)]

    #[derive(io_forward::Read)]
    pub enum r#struct<r#in> {
        r#loop(r#in),
    }
}
use raw_param::r#struct;

#[test]
fn raw_identifier_variants() {
    let mut t = Raw::r#type(Cursor::new(b"raw".to_vec()));
    assert_eq!(read_all(&mut t), b"raw");
    let mut m = Raw::r#match(Cursor::new(Vec::new()));
    m.write_all(b"kw").unwrap();
    match m {
        Raw::r#match(c) => assert_eq!(c.into_inner(), b"kw"),
        Raw::r#type(_) => unreachable!(),
    }
    let mut s = r#struct::r#loop(&b"loop"[..]);
    assert_eq!(read_all(&mut s), b"loop");
}

/// The removed variants wrap types with none of the traits: had they
/// reached the derives, the impls would not compile.
#[derive(io_forward::Read, io_forward::Write)]
enum Configured {
    Kept(Cursor<Vec<u8>>),
    #[cfg(any())]
    Removed(u8),
    #[cfg(not(any()))]
    AlsoKept(Cursor<Vec<u8>>),
    #[cfg(any())]
    AlsoRemoved(std::time::Duration),
}

#[test]
fn cfg_removed_variants() {
    let mut k = Configured::Kept(Cursor::new(b"kept".to_vec()));
    assert_eq!(read_all(&mut k), b"kept");
    let mut also = Configured::AlsoKept(Cursor::new(Vec::new()));
    also.write_all(b"also").unwrap();
    assert!(matches!(also, Configured::AlsoKept(ref c) if c.get_ref() == b"also"));
}

macro_rules! enum_from_fragments {
    ($(#[$m:meta])* $name:ident { $($variant:ident($t:ty)),+ $(,)? }) => {
        $(#[$m])*
        #[derive(io_forward::Read, io_forward::Write, io_forward::Seek, io_forward::BufRead)]
        enum $name {
            $($variant($t),)+
        }
    };
}

enum_from_fragments!(
    /// Written by a macro, with `$t:ty` fragments.
    Made {
        Memory(Cursor<Vec<u8>>),
        Boxed(Box<Cursor<Vec<u8>>>),
    }
);

macro_rules! enum_with_parameter {
    ($name:ident<$p:ident>) => {
        #[derive(io_forward::Read, io_forward::BufRead)]
        enum $name<$p> {
            Inner($p),
            Fixed(&'static [u8]),
        }
    };
}

enum_with_parameter!(MadeGeneric<R>);

#[test]
fn enums_made_by_macro_rules() {
    for mut m in [
        Made::Memory(Cursor::new(Vec::new())),
        Made::Boxed(Box::new(Cursor::new(Vec::new()))),
    ] {
        m.write_all(b"macro\nmade\n").unwrap();
        m.seek(SeekFrom::Start(0)).unwrap();
        let lines: Vec<String> = m.lines().map(Result::unwrap).collect();
        assert_eq!(lines, ["macro", "made"]);
    }

    let mut g = MadeGeneric::Inner(Cursor::new("inner"));
    assert_eq!(read_all(&mut g), b"inner");
    let mut f: MadeGeneric<io::Empty> = MadeGeneric::Fixed(b"fixed");
    assert_eq!(f.fill_buf().unwrap(), b"fixed");
}
