// since edition: 2018 (absolute paths to the crates)
// The impls name everything by absolute paths and carry no `unsafe`: they
// compile in a module without the prelude, beside user items that take
// the names they use, and under `forbid(unsafe_code)`, which reaches code
// that a derive writes.
#![forbid(unsafe_code)]
#![deny(warnings)]

#[no_implicit_prelude]
pub mod shadowed {
    // Names the generated code must not pick up from here.
    pub struct Pin;
    pub struct Context;
    pub struct Poll;
    pub struct ReadBuf;
    pub struct IoSlice;
    pub struct IoSliceMut;
    pub struct SeekFrom;
    pub struct Unpin;
    pub type Result = ();
    pub type Option = ();
    pub mod io {}
    pub mod std {}
    pub mod core {}
    pub mod tokio {}
    pub mod futures_io {}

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

    #[derive(
        ::io_forward::FuturesAsyncRead,
        ::io_forward::FuturesAsyncWrite,
        ::io_forward::FuturesAsyncBufRead,
        ::io_forward::FuturesAsyncSeek
    )]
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
