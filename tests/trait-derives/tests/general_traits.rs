//! The engine's impls for traits other than the I/O ones compile and work.

// Deliberate: `self: &mut Self` is a receiver form the engine must accept,
// and `last` is called to run the trait's default through the enum.
#![allow(
    clippy::needless_arbitrary_self_type,
    clippy::double_ended_iterator_last
)]

use io_forward_trait_derives::{DoubleEndedIterator, Iterator, Visit};

#[derive(Iterator, DoubleEndedIterator)]
enum Either<L, R> {
    Left(L),
    Right(R),
}

#[test]
fn iterator_forwards_to_the_active_variant() {
    let v: Either<std::vec::IntoIter<u32>, std::ops::Range<u32>> =
        Either::Left(vec![7, 8, 9].into_iter());
    assert_eq!(v.size_hint(), (3, Some(3)));
    assert_eq!(v.collect::<Vec<_>>(), [7, 8, 9]);
    let r: Either<std::vec::IntoIter<u32>, std::ops::Range<u32>> = Either::Right(0..4);
    assert_eq!(r.rev().collect::<Vec<_>>(), [3, 2, 1, 0]);
    let mut both: Either<std::vec::IntoIter<u32>, std::ops::Range<u32>> =
        Either::Left(vec![1, 2, 3].into_iter());
    assert_eq!(both.next_back(), Some(3));
    assert_eq!(both.next(), Some(1));
}

// Variants of concrete types: without a type parameter no bound is needed.
#[derive(Iterator, DoubleEndedIterator)]
enum Digits {
    Few(std::ops::Range<u8>),
    Listed(std::vec::IntoIter<u8>),
    Chained(std::iter::Chain<std::ops::Range<u8>, std::ops::Range<u8>>),
}

#[test]
fn concrete_variants() {
    let d = Digits::Chained((0..2).chain(5..7));
    assert_eq!(d.rev().collect::<Vec<_>>(), [6, 5, 1, 0]);
    assert_eq!(Digits::Few(1..3).sum::<u8>(), 3);
    assert_eq!(Digits::Listed(vec![4].into_iter()).last(), Some(4));
}

/// # Safety
/// Implementors promise nothing here; `unsafe` only shows that the derive
/// emits an `unsafe impl` for an `unsafe trait`.
pub unsafe trait Visit<'x, U>
where
    U: Clone,
{
    type Out;
    const IGNORED: u8 = 0;
    fn visit(&self, u: &'x U) -> Self::Out;
    fn visit_mut(self: &mut Self, u: U, n: usize) -> Self::Out;
    fn into_out(self) -> Self::Out;
}

struct Counter(usize);
struct Doubler(usize);

// Wrapped types that mention no type parameter get no bound, so they must
// implement the trait for every `U` the impl allows.
unsafe impl<'x, U: Clone> Visit<'x, U> for Counter {
    type Out = usize;
    fn visit(&self, _: &'x U) -> usize {
        self.0
    }
    fn visit_mut(&mut self, _: U, n: usize) -> usize {
        self.0 += n;
        self.0
    }
    fn into_out(self) -> usize {
        self.0
    }
}

unsafe impl<'x, U: Clone> Visit<'x, U> for Doubler {
    type Out = usize;
    fn visit(&self, _: &'x U) -> usize {
        2 * self.0
    }
    fn visit_mut(&mut self, _: U, n: usize) -> usize {
        self.0 *= n;
        2 * self.0
    }
    fn into_out(self) -> usize {
        2 * self.0
    }
}

#[derive(Visit)]
enum Visitor<T> {
    Count(Counter),
    Double(Doubler),
    Other(T),
}

#[test]
fn generic_trait_with_where_clause_and_associated_type() {
    let s = String::from("s");
    let mut v: Visitor<Counter> = Visitor::Count(Counter(1));
    assert_eq!(v.visit(&s), 1);
    assert_eq!(v.visit_mut(s.clone(), 2), 3);
    assert_eq!(<Visitor<Counter> as Visit<String>>::into_out(v), 3);
    let mut d: Visitor<Counter> = Visitor::Double(Doubler(5));
    assert_eq!(d.visit(&7u8), 10);
    assert_eq!(d.visit_mut(7u8, 3), 30);
    let o: Visitor<Doubler> = Visitor::Other(Doubler(9));
    assert_eq!(<Visitor<Doubler> as Visit<u8>>::into_out(o), 18);
    assert_eq!(<Visitor<Doubler> as Visit<u8>>::IGNORED, 0);
}
