//! Local traits forwarded through enums of the same crate: every form a
//! trait may hold, each checked by calling it on real values.

#![deny(warnings)]

use std::pin::Pin;

mod figures {
    /// Receivers of every kind, a default body, generic methods and where
    /// clauses, an unsafe method, and inputs whose patterns are not names.
    #[io_forward::forwardable]
    pub trait Shape {
        fn area(&self) -> u32;
        fn grow(&mut self, by: u32);
        fn into_sides(self) -> u32
        where
            Self: Sized;
        fn boxed_name(self: Box<Self>) -> String
        where
            Self: Sized,
        {
            "shape".to_string()
        }
        fn name(&self) -> String {
            "shape".to_string()
        }
        fn with<F: FnOnce(u32) -> R, R>(&self, f: F) -> R
        where
            Self: Sized;
        fn sum(&self, (a, b): (u32, u32), _: u8) -> u32 {
            a + b
        }
        /// # Safety
        /// Never unsafe here; the impl must be an `unsafe fn` too.
        unsafe fn raw(&self) -> u32;
        #[cfg(any())]
        fn never(&self) -> Missing;
        // Names in the signatures resolve where the enums are, so paths
        // that hold everywhere are best.
        fn pinned(self: ::std::pin::Pin<&mut Self>) -> u32;
        fn by_mut_value(mut self, extra: u32) -> u32
        where
            Self: Sized,
        {
            self.grow(extra);
            self.area()
        }
    }
}

use figures::Shape;

#[derive(Debug, PartialEq)]
struct Square(u32);
#[derive(Debug, PartialEq)]
struct Line(u32);

impl Shape for Square {
    fn area(&self) -> u32 {
        self.0 * self.0
    }
    fn grow(&mut self, by: u32) {
        self.0 += by;
    }
    fn into_sides(self) -> u32 {
        4
    }
    fn name(&self) -> String {
        format!("square {}", self.0)
    }
    fn with<F: FnOnce(u32) -> R, R>(&self, f: F) -> R {
        f(self.0)
    }
    fn sum(&self, (a, b): (u32, u32), c: u8) -> u32 {
        a * b * u32::from(c)
    }
    unsafe fn raw(&self) -> u32 {
        self.0
    }
    fn pinned(self: Pin<&mut Self>) -> u32 {
        self.0 + 1000
    }
}

impl Shape for Line {
    fn area(&self) -> u32 {
        0
    }
    fn grow(&mut self, by: u32) {
        self.0 += 2 * by;
    }
    fn into_sides(self) -> u32 {
        1
    }
    fn with<F: FnOnce(u32) -> R, R>(&self, f: F) -> R {
        f(self.0 * 10)
    }
    unsafe fn raw(&self) -> u32 {
        self.0 + 1
    }
    fn pinned(self: Pin<&mut Self>) -> u32 {
        self.0 + 2000
    }
}

#[derive(io_forward::Forward)]
#[forward(Shape)]
enum Figure {
    Square(Square),
    Line(Line),
}

#[test]
fn every_receiver_and_form_reaches_the_active_variant() {
    let mut f = Figure::Square(Square(3));
    assert_eq!(f.area(), 9);
    f.grow(1);
    assert_eq!(f.area(), 16);
    // The wrapped type's override of a default body runs, and the default
    // where it has none.
    assert_eq!(f.name(), "square 4");
    assert_eq!(Figure::Line(Line(1)).name(), "shape");
    assert_eq!(f.with(|side| side * 2), 8);
    assert_eq!(Figure::Line(Line(2)).with(|x| x + 1), 21);
    assert_eq!(f.sum((2, 3), 2), 12);
    assert_eq!(Figure::Line(Line(0)).sum((2, 3), 9), 5);
    assert_eq!(unsafe { f.raw() }, 4);
    assert_eq!(unsafe { Figure::Line(Line(4)).raw() }, 5);
    assert_eq!(Pin::new(&mut f).pinned(), 1004);
    assert_eq!(Pin::new(&mut Figure::Line(Line(1))).pinned(), 2001);
    assert_eq!(Figure::Line(Line(1)).by_mut_value(2), 0);
    assert_eq!(f.into_sides(), 4);
    assert_eq!(Figure::Line(Line(5)).into_sides(), 1);
    // `Box<Self>` methods keep the trait's default: the derive does not see
    // through a box.
    assert_eq!(Box::new(Figure::Line(Line(1))).boxed_name(), "shape");
}

mod elsewhere {
    // Another module of the same crate, through a relative path.
    #[derive(io_forward::Forward)]
    #[forward(super::figures::Shape)]
    pub(crate) enum Again {
        Square(super::Square),
    }

    // And through an absolute one.
    #[derive(io_forward::Forward)]
    #[forward(crate::figures::Shape)]
    pub(crate) enum Absolute {
        Line(super::Line),
    }
}

#[test]
fn a_trait_is_forwarded_from_other_modules() {
    assert_eq!(elsewhere::Again::Square(Square(5)).area(), 25);
    let mut a = elsewhere::Absolute::Line(Line(1));
    a.grow(1);
    assert_eq!(a.with(|x| x), 30);
}

/// A generic trait with an associated type, an unsafe trait, a supertrait,
/// and a generic enum.
#[io_forward::forwardable]
pub trait Convert<T>: std::fmt::Debug
where
    T: Clone,
{
    type Output;
    fn convert(&self, value: &T) -> Self::Output;
}

#[derive(Debug)]
struct Twice;
#[derive(Debug)]
struct Named(&'static str);

impl Convert<u32> for Twice {
    type Output = String;
    fn convert(&self, value: &u32) -> String {
        (value * 2).to_string()
    }
}
impl<T: Clone + std::fmt::Debug> Convert<T> for Named {
    type Output = String;
    fn convert(&self, value: &T) -> String {
        format!("{}={:?}", self.0, value)
    }
}

#[derive(Debug, io_forward::Forward)]
#[forward(Convert)]
enum Converter<C> {
    Twice(Twice),
    Named(Named),
    Other(C),
}

/// # Safety
/// Implementors promise `id` is unique.
#[io_forward::forwardable]
pub unsafe trait Unique {
    fn id(&self) -> u64;
}
unsafe impl Unique for Twice {
    fn id(&self) -> u64 {
        2
    }
}
unsafe impl Unique for Named {
    fn id(&self) -> u64 {
        7
    }
}

#[derive(io_forward::Forward)]
#[forward(Unique, Convert)]
enum Both {
    Twice(Twice),
    Named(Named),
}

impl std::fmt::Debug for Both {
    fn fmt(&self, f: &mut std::fmt::Formatter<'_>) -> std::fmt::Result {
        f.write_str("Both")
    }
}

#[test]
fn generic_traits_associated_types_and_unsafe_traits_are_forwarded() {
    let c: Converter<Named> = Converter::Twice(Twice);
    assert_eq!(c.convert(&21u32), "42");
    let c: Converter<Named> = Converter::Other(Named("o"));
    assert_eq!(c.convert(&1u32), "o=1");
    // Every variant's type must implement the instance used: `Twice` only
    // converts `u32`.
    let s: String = Converter::<Twice>::Named(Named("n")).convert(&3u32);
    assert_eq!(s, "n=3");
    assert_eq!(Both::Named(Named("b")).id(), 7);
    assert_eq!(Both::Twice(Twice).convert(&1u32), "2");
}

#[test]
fn the_derive_stands_beside_the_io_derives() {
    #[io_forward::forwardable]
    trait Len {
        fn len(&self) -> usize;
    }
    impl Len for std::io::Cursor<Vec<u8>> {
        fn len(&self) -> usize {
            self.get_ref().len()
        }
    }
    impl Len for &[u8] {
        fn len(&self) -> usize {
            <[u8]>::len(self)
        }
    }
    #[derive(io_forward::Read, io_forward::Forward)]
    #[forward(Len)]
    enum Source<'a> {
        Cursor(std::io::Cursor<Vec<u8>>),
        Slice(&'a [u8]),
    }
    use std::io::Read;
    let mut s = Source::Slice(b"abc");
    assert_eq!(s.len(), 3);
    let mut text = String::new();
    s.read_to_string(&mut text).unwrap();
    assert_eq!(text, "abc");
    assert_eq!(Source::Cursor(std::io::Cursor::new(vec![1, 2])).len(), 2);
}
