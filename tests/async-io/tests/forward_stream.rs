//! futures' `Stream`, restated as a remote definition and forwarded through
//! enums over real streams: without `#[io_forward::pinned]` each wrapped
//! stream must be `Unpin`, which the impl bounds it by, and the pinned
//! `poll_next` unpins the enum and pins the active stream again.

#![deny(warnings)]

use futures::executor::block_on;
use futures::stream::{self, Stream, StreamExt};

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
