//! futures' `Stream`, restated as a remote definition and forwarded through
//! enums over real streams: without `#[io_forward::pinned]` each wrapped
//! stream must be `Unpin`, which the impl bounds it by, and the pinned
//! `poll_next` unpins the enum and pins the active stream again; under it,
//! over streams that are not `Unpin`, `poll_next` goes through the
//! projection, and no stream moves while it is pinned.

#![deny(warnings)]

use futures::executor::block_on;
use futures::stream::{self, Stream, StreamExt};
use std::cell::Cell;
use std::marker::PhantomPinned;
use std::pin::Pin;
use std::task::{Context, Poll};

mod remote {
    #[io_forward::forwardable(remote = ::futures::stream::Stream)]
    pub trait Stream {
        type Item;
        fn poll_next(
            self: ::std::pin::Pin<&mut Self>,
            cx: &mut ::std::task::Context<'_>,
        ) -> ::std::task::Poll<Option<Self::Item>>;
        fn size_hint(&self) -> (usize, Option<usize>);
    }
}

/// Streams that are `Unpin`: an iterator's, and any other.
#[derive(io_forward::Forward)]
#[forward(remote::Stream)]
enum Unpinned<S> {
    Iter(stream::Iter<std::vec::IntoIter<u8>>),
    Other(S),
}

#[test]
fn unpin_streams_are_forwarded_with_their_size_hints() {
    let s: Unpinned<stream::Empty<u8>> = Unpinned::Iter(stream::iter(vec![1, 2, 3]));
    assert_eq!(s.size_hint(), (3, Some(3)));
    assert_eq!(block_on(s.collect::<Vec<u8>>()), vec![1, 2, 3]);
    let other: Unpinned<stream::Repeat<u8>> = Unpinned::Other(stream::repeat(7));
    assert_eq!(block_on(other.take(2).collect::<Vec<u8>>()), vec![7, 7]);
}

/// A stream that is not `Unpin`, and that checks it is polled where it was
/// first polled: a projection that moved it would be caught.
struct Anchored<'a> {
    left: u8,
    at: Cell<usize>,
    polls: &'a Cell<u32>,
    _pin: PhantomPinned,
}

impl<'a> Anchored<'a> {
    fn new(left: u8, polls: &'a Cell<u32>) -> Self {
        Anchored {
            left,
            at: Cell::new(0),
            polls,
            _pin: PhantomPinned,
        }
    }
}

impl Stream for Anchored<'_> {
    type Item = u8;
    fn poll_next(self: Pin<&mut Self>, _: &mut Context<'_>) -> Poll<Option<u8>> {
        let address = &*self as *const Self as usize;
        if self.at.get() == 0 {
            self.at.set(address);
        }
        assert_eq!(self.at.get(), address, "a pinned stream moved");
        self.polls.set(self.polls.get() + 1);
        // SAFETY: `left` is a plain field, never pinned structurally.
        let this = unsafe { self.get_unchecked_mut() };
        if this.left == 0 {
            return Poll::Ready(None);
        }
        this.left -= 1;
        Poll::Ready(Some(this.left))
    }
    fn size_hint(&self) -> (usize, Option<usize>) {
        (self.left as usize, Some(self.left as usize))
    }
}

/// An `async` block's stream and the anchored one, neither `Unpin`.
#[io_forward::pinned]
#[derive(io_forward::Forward)]
#[forward(remote::Stream)]
enum Either<A, B> {
    Left(A),
    Right(B),
}

fn counter(to: u8) -> impl Stream<Item = u8> {
    stream::unfold(0, move |n| async move {
        if n < to {
            Some((n, n + 1))
        } else {
            None
        }
    })
}

#[test]
fn streams_that_are_not_unpin_are_forwarded_through_the_projection() {
    let polls = Cell::new(0);
    let left: Either<_, Anchored<'_>> = Either::Left(counter(3));
    assert_eq!(block_on(left.collect::<Vec<u8>>()), vec![0, 1, 2]);
    let right: Either<stream::Empty<u8>, _> = Either::Right(Anchored::new(2, &polls));
    assert_eq!(right.size_hint(), (2, Some(2)));
    assert_eq!(block_on(right.collect::<Vec<u8>>()), vec![1, 0]);
    assert_eq!(polls.get(), 3);
}
