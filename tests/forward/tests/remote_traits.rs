//! Foreign traits restated as remote definitions, and traits of another
//! crate, forwarded through real enums. Warnings are errors: a remote
//! definition must emit nothing that draws one.

#![deny(warnings)]

use std::fmt;
use std::io;

mod remote {
    #[io_forward::forwardable(remote = ::std::fmt::Display)]
    pub trait Display {
        fn fmt(&self, f: &mut ::std::fmt::Formatter<'_>) -> ::std::fmt::Result;
    }

    #[io_forward::forwardable(remote = ::std::error::Error)]
    pub trait Error: ::std::fmt::Debug + ::std::fmt::Display {
        fn source(&self) -> Option<&(dyn ::std::error::Error + 'static)> {
            None
        }
    }

    #[io_forward::forwardable(remote = ::std::iter::Iterator)]
    pub trait Iterator {
        type Item;
        fn next(&mut self) -> Option<Self::Item>;
        fn size_hint(&self) -> (usize, Option<usize>) {
            (0, None)
        }
        fn nth(&mut self, n: usize) -> Option<Self::Item> {
            None
        }
    }

    // A private restatement: its macro stays in this module's scope, and
    // nothing warns that it is unused.
    #[io_forward::forwardable(remote = ::std::fmt::Debug)]
    trait Debug {
        fn fmt(&self, f: &mut ::std::fmt::Formatter<'_>) -> ::std::fmt::Result;
    }
}

#[derive(Debug, io_forward::Forward)]
#[forward(remote::Display, remote::Error)]
enum AppError {
    Io(io::Error),
    Parse(std::num::ParseIntError),
    Fmt(fmt::Error),
    Layered(Layered),
}

/// An error with a source of its own.
#[derive(Debug)]
struct Layered(fmt::Error);

impl fmt::Display for Layered {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.write_str("layered")
    }
}

impl std::error::Error for Layered {
    fn source(&self) -> Option<&(dyn std::error::Error + 'static)> {
        Some(&self.0)
    }
}

#[test]
fn display_and_error_reach_the_wrapped_error() {
    let parse = "x".parse::<u8>().unwrap_err();
    let e = AppError::Parse(parse.clone());
    assert_eq!(e.to_string(), parse.to_string());
    // `Formatter` options reach the wrapped `Display` untouched.
    assert_eq!(
        format!("{:>5}", AppError::Fmt(fmt::Error)),
        format!("{:>5}", fmt::Error)
    );

    // `source` is the wrapped error's own, not the trait's default.
    let e = AppError::Layered(Layered(fmt::Error));
    assert_eq!(e.to_string(), "layered");
    let source = std::error::Error::source(&e).expect("the wrapped error's source");
    assert_eq!(source.to_string(), fmt::Error.to_string());
    let io = AppError::Io(io::Error::new(io::ErrorKind::Other, Layered(fmt::Error)));
    assert!(std::error::Error::source(&io).is_some());

    let boxed: Box<dyn std::error::Error> = Box::new(AppError::Parse(parse));
    assert!(boxed.source().is_none());
}

/// A generic iterator over a vector's bytes or any other.
#[derive(io_forward::Forward)]
#[forward(remote::Iterator)]
enum Items<I> {
    Vec(std::vec::IntoIter<u8>),
    Other(I),
}

/// The bytes of a real file or of a real pipe.
#[derive(io_forward::Forward)]
#[forward(remote::Iterator)]
enum Bytes {
    File(io::Bytes<io::BufReader<std::fs::File>>),
    Pipe(io::Bytes<io::BufReader<std::process::ChildStdout>>),
}

#[test]
fn iterator_forwards_next_size_hint_and_nth() {
    use std::io::{Read, Write};
    let v: Items<std::iter::Empty<u8>> = Items::Other(std::iter::empty());
    assert_eq!(v.count(), 0);

    let dir = std::env::temp_dir().join(format!("io-forward-items-{}", std::process::id()));
    std::fs::write(&dir, b"xyz").unwrap();
    let file = std::fs::File::open(&dir).unwrap();
    let bytes = Bytes::File(io::BufReader::new(file).bytes());
    let read: Vec<u8> = bytes.map(|b| b.unwrap()).collect();
    std::fs::remove_file(&dir).unwrap();
    assert_eq!(read, b"xyz");

    // The associated type is the first variant's, and a generic variant
    // must agree: `Items<I>` is an iterator where `I: Iterator<Item = u8>`.
    let mut it: Items<std::vec::IntoIter<u8>> = Items::Vec(vec![1, 2, 3, 4].into_iter());
    assert_eq!(it.size_hint(), (4, Some(4)));
    assert_eq!(it.nth(2), Some(3));
    assert_eq!(it.next(), Some(4));
    let other: Items<std::vec::IntoIter<u8>> = Items::Other(vec![9].into_iter());
    assert_eq!(other.collect::<Vec<_>>(), vec![9]);

    let mut pipe = std::process::Command::new("cat")
        .stdin(std::process::Stdio::piped())
        .stdout(std::process::Stdio::piped())
        .spawn()
        .unwrap();
    pipe.stdin.take().unwrap().write_all(b"ok").unwrap();
    let piped = Bytes::Pipe(io::BufReader::new(pipe.stdout.take().unwrap()).bytes());
    assert_eq!(piped.map(|b| b.unwrap()).collect::<Vec<_>>(), b"ok");
    pipe.wait().unwrap();
}

/// Traits of another crate: a local generic trait, and a remote definition
/// made there.
#[derive(io_forward::Forward)]
#[forward(shapes::measure::Measure, shapes::fmt::Display)]
enum Measured {
    Meter(Metered),
    Shown(Shown),
}

/// A local type beside the other crate's, which std's `Display` may be
/// implemented for here.
struct Metered(shapes::measure::Meter);

impl shapes::measure::Measure<u8> for Metered {
    type Unit = &'static str;
    fn measure(&self, scale: u8) -> (u8, &'static str) {
        self.0.measure(scale)
    }
    fn label<L: fmt::Display>(&self, prefix: L) -> String {
        self.0.label(prefix)
    }
    fn describe(&self) -> &'static str {
        self.0.describe()
    }
}

struct Shown(u8);

impl shapes::measure::Measure<u8> for Shown {
    type Unit = &'static str;
    fn measure(&self, scale: u8) -> (u8, &'static str) {
        (self.0 * scale, "shown")
    }
    fn label<L: fmt::Display>(&self, prefix: L) -> String {
        format!("{}shown", prefix)
    }
}

impl fmt::Display for Shown {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        write!(f, "shown {}", self.0)
    }
}

impl fmt::Display for Metered {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        write!(f, "{} m", (self.0).0)
    }
}

/// A trait of another crate whose signature names that crate by `crate::`,
/// which is no path in this one.
#[derive(io_forward::Forward)]
#[forward(shapes::measure::HasSize)]
enum Sizable {
    Meter(shapes::measure::Meter),
}

#[test]
fn crate_paths_in_signatures_name_the_trait_crate() {
    use shapes::measure::{HasSize, Meter, Size};
    assert_eq!(Sizable::Meter(Meter(7)).size(), Size(7));
}

#[test]
fn traits_of_another_crate_are_forwarded() {
    use shapes::measure::Measure;
    let m = Measured::Meter(Metered(shapes::measure::Meter(3)));
    assert_eq!(m.measure(2), (6, "m"));
    assert_eq!(m.label("#"), "#3m");
    assert_eq!(m.describe(), "meter");
    assert_eq!(m.to_string(), "3 m");
    let s = Measured::Shown(Shown(4));
    assert_eq!(s.measure(2), (8, "shown"));
    assert_eq!(s.describe(), "measured");
    assert_eq!(s.to_string(), "shown 4");
    // The crate's own enums, forwarded there.
    let l = shapes::measure::Length::Inch(shapes::measure::Inch(1));
    assert_eq!(l.label(""), "1in");
    assert_eq!(
        shapes::elsewhere::private_of(&shapes::elsewhere::Imported::Meter(shapes::measure::Meter(
            5
        ))),
        5
    );
}
