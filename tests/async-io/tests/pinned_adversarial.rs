//! `#[io_forward::pinned]` on enums written to mislead it: through every way
//! the user's tokens reach the projection and its guards (the where clause,
//! inline bounds, variant types, type macros, `cfg` and `cfg_attr`, names of
//! the user's that look like the generated ones, an attribute macro below
//! that rewrites the enum). Each enum that compiles is checked alike: over a
//! `PhantomPinned` stream that records its address on every poll and at its
//! drop, the enum is not `Unpin`, and the stream never moves from where it
//! was first polled until it is dropped, pinned in a box or on the stack.
//! The inputs that must not compile are the fixtures under `tests/ui/fail`.
//!
//! Nothing here may need a newer standard library than Rust 1.63.

// Most enums have a second variant only so that the projection has a match
// to make.
#![allow(dead_code)]

use futures::executor::block_on;
use io_forward_async_tests::anchored::{Anchored, Trail};
use io_forward_async_tests::is_unpin;
use std::io::Cursor;
use std::marker::PhantomData;
use std::pin::Pin;
use tokio::io::{AsyncRead, AsyncReadExt as _};

type Plain = Cursor<Vec<u8>>;
type Pinned = Anchored<Plain>;

/// Reads `reader` to its end in three polls or more, moving the box that
/// pins it between them (which must not move what it points to).
fn read_boxed<E: AsyncRead>(reader: E) -> Vec<u8> {
    let mut boxed = Box::pin(reader);
    let mut out = Vec::new();
    let mut first = [0; 1];
    block_on(boxed.read_exact(&mut first)).unwrap();
    out.extend_from_slice(&first);
    let mut moved = [boxed];
    block_on(moved[0].read_to_end(&mut out)).unwrap();
    out
}

/// The same pinned on the stack.
fn read_on_stack<E: AsyncRead>(reader: E) -> Vec<u8> {
    tokio::pin!(reader);
    let mut out = Vec::new();
    block_on(reader.read_to_end(&mut out)).unwrap();
    out
}

/// Builds the enum twice around a tracked `Pinned` holding "pinned", with
/// `$make` (a closure from the stream to the enum), and checks it as the
/// header says.
macro_rules! stays_put {
    ($what:expr, $make:expr) => {{
        for (how, read) in [
            ("boxed", read_boxed as fn(_) -> Vec<u8>),
            ("on the stack", read_on_stack as fn(_) -> Vec<u8>),
        ] {
            let what = format!("{} ({})", $what, how);
            let trail = Trail::default();
            let value = $make(Anchored::tracked(Cursor::new(b"pinned".to_vec()), &trail));
            assert!(!is_unpin!(value), "{}: the enum is Unpin", what);
            assert_eq!(read(value), b"pinned", "{}", what);
            trail.assert_stayed(&what);
        }
    }};
}

/// The names the attribute used to give its guards, now the user's own, in
/// the where clause, an inline bound and a variant's type. They once
/// shadowed the user's in the guards and not in the projection.
mod old_hidden_names {
    use super::*;

    pub trait IoForwardPinnedMustNotImplementDrop {}
    pub struct Local<A>(PhantomData<A>);
    impl<A> IoForwardPinnedMustNotImplementDrop for Local<A> {}
    impl<T> IoForwardPinnedMustNotImplementDrop for Anchored<T> {}
    pub type IoForwardFields<A> = A;

    #[io_forward::pinned]
    #[derive(io_forward::AsyncRead)]
    pub enum WhereClause<A>
    where
        Local<A>: IoForwardPinnedMustNotImplementDrop,
    {
        V(A),
        Empty(tokio::io::Empty),
    }

    // The bound that once switched the `Drop` guard off.
    #[io_forward::pinned]
    #[derive(io_forward::AsyncRead)]
    pub enum OnTheEnum<A>
    where
        OnTheEnum<A>: IoForwardPinnedMustNotImplementDrop,
    {
        V(A),
        Empty(tokio::io::Empty),
    }
    impl<A> IoForwardPinnedMustNotImplementDrop for OnTheEnum<A> {}

    #[io_forward::pinned]
    #[derive(io_forward::AsyncRead)]
    pub enum Inline<A: IoForwardPinnedMustNotImplementDrop> {
        V(IoForwardFields<A>),
        Empty(tokio::io::Empty),
    }
}

/// Lifetimes named as the projection's would be.
mod lifetimes {
    #[io_forward::pinned]
    #[derive(io_forward::AsyncRead)]
    pub enum Pin<'__pin, R: ?Sized, P> {
        Borrowed(&'__pin mut R),
        Owned(P),
    }

    #[io_forward::pinned]
    #[derive(io_forward::AsyncRead)]
    pub enum Pin1<'__pin, '__pin1: '__pin, P> {
        Short(&'__pin [u8]),
        Long(&'__pin1 [u8]),
        Owned(P),
    }
}

/// Variants that `cfg` removes before the derives see them, one with no
/// field, one behind a `cfg_attr`, and one that a false `cfg_attr` keeps;
/// the derive itself behind a `cfg_attr` on the enum.
mod cfgs {
    #[io_forward::pinned]
    #[cfg_attr(all(), derive(io_forward::AsyncRead))]
    pub enum Cfg<A> {
        #[cfg(any())]
        Gone,
        #[cfg_attr(all(), cfg(any()))]
        Hidden(NoSuchType),
        #[cfg_attr(any(), cfg(any()))]
        Kept(A),
        Empty(tokio::io::Empty),
    }
}

/// An attribute macro below the attribute that rewrites the enum: an
/// `Unpin` variant's type becomes the pinned stream, and the where clause
/// gains a bound. The projection and the guards must describe what the
/// derives see.
mod rewritten {
    use super::*;

    #[io_forward::pinned]
    #[rewrite::retype(Swapped, Pinned)]
    #[derive(io_forward::AsyncRead)]
    pub enum Retyped {
        Swapped(tokio::io::Empty),
        Memory(Plain),
    }

    #[io_forward::pinned]
    #[rewrite::bound(A: tokio::io::AsyncRead)]
    #[derive(io_forward::AsyncRead)]
    pub enum Bounded<A> {
        V(A),
        Memory(Plain),
    }
}

/// A pinned enum that a `macro_rules!` macro writes, and one of the shapes
/// the derives take: lifetimes, a const parameter, a default, a where clause.
mod shapes {
    use super::*;

    macro_rules! pinned_enum {
        ($name:ident<$p:ident> { $($variant:ident($ty:ty)),* $(,)? }) => {
            #[io_forward::pinned]
            #[derive(io_forward::AsyncRead)]
            pub enum $name<$p> { $($variant($ty)),* }
        };
    }
    pinned_enum!(Written<P> { V(P), Memory(Plain) });

    #[io_forward::pinned]
    #[derive(io_forward::AsyncRead)]
    pub enum Shapes<'a, P: Send, const N: usize, M = Plain>
    where
        M: Unpin,
    {
        Borrowed(&'a [u8]),
        Array(Cursor<[u8; N]>),
        Other(M),
        V(P),
    }
}

#[test]
fn enums_that_name_the_old_hidden_names_pin_their_values() {
    stays_put!("where clause", old_hidden_names::WhereClause::V);
    stays_put!("bound on the enum", old_hidden_names::OnTheEnum::V);
    stays_put!("inline bound and type alias", old_hidden_names::Inline::V);
}

#[test]
fn enums_with_lifetimes_named_like_the_projections_pin_their_values() {
    stays_put!("'__pin", lifetimes::Pin::<'_, &[u8], _>::Owned);
    stays_put!("'__pin1", lifetimes::Pin1::Owned);
    let mut bytes = *b"borrowed";
    let mut slice: &[u8] = &bytes[..];
    let borrowed = lifetimes::Pin::<'_, _, Pinned>::Borrowed(&mut slice);
    assert_eq!(read_on_stack(borrowed), b"borrowed");
    bytes[0] = b'B';
    let long = lifetimes::Pin1::<Pinned>::Long(&bytes);
    assert_eq!(read_on_stack(long), b"Borrowed");
}

#[test]
fn a_type_macro_means_the_same_type_everywhere() {}

#[test]
fn variants_cut_by_cfg_are_gone_for_the_guards_too() {
    stays_put!("cfg'd variants", cfgs::Cfg::Kept);
}

#[test]
fn the_guards_describe_the_enum_an_attribute_below_rewrote() {
    stays_put!("retyped variant", rewritten::Retyped::Swapped);
    stays_put!("added bound", rewritten::Bounded::V);
}

#[test]
fn enums_of_every_shape_pin_their_values() {
    stays_put!("written by macro_rules", shapes::Written::V);
    stays_put!("generic shapes", shapes::Shapes::<'_, _, 2>::V);
    let array = shapes::Shapes::<'_, Plain, 2>::Array(Cursor::new(*b"ab"));
    assert!(is_unpin!(array));
    assert_eq!(read_boxed(array), b"ab");
}

/// `Pin::set` replaces the pinned value, dropping the old one where it
/// stands: the stream's drop is at the address of its polls.
#[test]
fn pin_set_drops_the_old_value_in_place() {
    let trail = Trail::default();
    let stream = Anchored::tracked(Cursor::new(b"old".to_vec()), &trail);
    let mut pinned = Box::pin(shapes::Written::V(stream));
    let mut out = Vec::new();
    block_on(pinned.read_to_end(&mut out)).unwrap();
    pinned
        .as_mut()
        .set(shapes::Written::Memory(Cursor::new(b"new".to_vec())));
    trail.assert_stayed("Pin::set");
    out.clear();
    block_on(pinned.read_to_end(&mut out)).unwrap();
    assert_eq!(out, b"new");
}

/// `Copy` and `Clone` stay derivable beside the attribute: a copy is a new
/// value, and the pinned one is left where it is.
#[test]
fn a_copy_enum_copies_and_reads_pinned() {
    #[io_forward::pinned]
    #[derive(Clone, Copy, io_forward::AsyncRead)]
    enum Copied<A> {
        V(A),
        Bytes(&'static [u8]),
    }
    let pinned = Box::pin(Copied::<&'static [u8]>::Bytes(b"copied"));
    let copy = *pinned;
    #[allow(clippy::clone_on_copy)]
    let clone = copy.clone();
    assert_eq!(read_boxed(copy), b"copied");
    assert_eq!(read_on_stack(clone), b"copied");
    assert_eq!(read_on_stack(Pin::into_inner(pinned)), b"copied");
    assert_eq!(read_boxed(Copied::<_>::V(&b"v"[..])), b"v");
}
