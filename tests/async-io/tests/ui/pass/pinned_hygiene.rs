// since edition: 2018 (absolute paths to the crates)
// The pinned form compiles without the prelude, beside user items that
// take the names it uses, on enums of every shape the derives take, with
// no warning. It also compiles under `forbid(unsafe_code)`: rustc does not
// apply that lint to the `unsafe` blocks of the attribute's expansion,
// which carry the macro's spans, while it still rejects the crate's own.
#![forbid(unsafe_code)]
#![deny(warnings)]

#[no_implicit_prelude]
pub mod shadowed {
    pub struct Pin;
    pub struct PhantomData;
    pub struct Unpin;
    pub trait Drop {}
    pub struct IoForwardFields;
    pub trait IoForwardPinnedMustNotImplementDrop {}
    pub mod core {}
    pub mod std {}

    #[::io_forward::pinned]
    #[derive(
        ::io_forward::AsyncRead,
        ::io_forward::AsyncWrite,
        ::io_forward::AsyncBufRead,
        ::io_forward::AsyncSeek
    )]
    pub enum Tokio<S> {
        Memory(::std::io::Cursor<::std::vec::Vec<u8>>),
        Given(S),
    }

    #[::io_forward::pinned]
    #[derive(
        ::io_forward::FuturesAsyncRead,
        ::io_forward::FuturesAsyncWrite,
        ::io_forward::FuturesAsyncBufRead,
        ::io_forward::FuturesAsyncSeek
    )]
    #[io_forward(futures_io = "::futures::io")]
    pub enum Futures<S> {
        Memory(::futures::io::Cursor<::std::vec::Vec<u8>>),
        Given(S),
    }

    pub fn uses() {
        fn tokio_all<T>()
        where
            T: ::tokio::io::AsyncBufRead + ::tokio::io::AsyncWrite + ::tokio::io::AsyncSeek,
        {
        }
        fn futures_all<T>()
        where
            T: ::futures_io::AsyncBufRead + ::futures_io::AsyncWrite + ::futures_io::AsyncSeek,
        {
        }
        tokio_all::<Tokio<::tokio::io::BufReader<::std::io::Cursor<::std::vec::Vec<u8>>>>>();
        futures_all::<Futures<::futures::io::Cursor<::std::vec::Vec<u8>>>>();
    }
}

pub mod shapes {
    use io_forward::AsyncRead;
    use std::io::Cursor;

    // Two lifetimes, a const parameter, a default, inline bounds and a where
    // clause; a variant removed by `cfg`, a raw name.
    #[io_forward::pinned]
    #[derive(AsyncRead)]
    pub enum Shapes<'a, 'b: 'a, R: Send, const N: usize, W = Cursor<Vec<u8>>>
    where
        W: Sync,
    {
        Borrowed(&'a mut R),
        Slice(&'b [u8]),
        Array(Cursor<[u8; N]>),
        Other(W),
        #[cfg(any())]
        Gone(NoSuchType),
        r#Raw(Cursor<Vec<u8>>),
    }

    // A recursive enum: the nested one is pinned in its box, which is
    // `Unpin`, and named by the enum's name, since `Self` is refused.
    #[io_forward::pinned]
    #[derive(AsyncRead)]
    pub enum Tree<A> {
        Leaf(A),
        Nested(std::pin::Pin<Box<Tree<A>>>),
    }

    pub fn tree<A: tokio::io::AsyncRead>(tree: Tree<A>) -> impl tokio::io::AsyncRead {
        tree
    }

    // Two more pinned enums in one module, one of a single variant.
    #[io_forward::pinned]
    #[derive(AsyncRead)]
    pub(crate) enum Single<T> {
        Only(T),
    }

    pub fn uses<'a>(
        shapes: Shapes<'a, 'static, Cursor<Vec<u8>>, 4>,
    ) -> impl tokio::io::AsyncRead + 'a {
        shapes
    }

    pub fn single() -> impl tokio::io::AsyncRead {
        Single::Only(tokio::io::empty())
    }
}
