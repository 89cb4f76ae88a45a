//! The same enums, derived once through the baseline (`via_baseline`) and
//! once through io-forward (`via_io_forward`), from one macro: each module
//! does real I/O through every derive (a file, in-memory cursors, an
//! in-memory pipe, and a pinned enum over a reader that is not `Unpin`), and
//! bench/py/build.py compares the two modules' expansions. The std derives'
//! part alone is checked the same way against the std baseline
//! (`via_baseline_std`, `via_io_forward_std`).

use std::marker::PhantomPinned;
use std::pin::Pin;
use std::task::{Context, Poll};

/// A re-export, for the crate-path attribute.
pub mod rt {
    pub use ::tokio;
}

pin_project_lite::pin_project! {
    /// A tokio and futures reader that must stay pinned.
    pub struct NotUnpin<R> {
        #[pin]
        inner: R,
        #[pin]
        _pinned: PhantomPinned,
    }
}

impl<R> NotUnpin<R> {
    pub fn new(inner: R) -> Self {
        NotUnpin {
            inner,
            _pinned: PhantomPinned,
        }
    }
}

impl<R: tokio::io::AsyncRead> tokio::io::AsyncRead for NotUnpin<R> {
    fn poll_read(
        self: Pin<&mut Self>,
        cx: &mut Context<'_>,
        buf: &mut tokio::io::ReadBuf<'_>,
    ) -> Poll<std::io::Result<()>> {
        self.project().inner.poll_read(cx, buf)
    }
}

impl<R: futures_io::AsyncRead> futures_io::AsyncRead for NotUnpin<R> {
    fn poll_read(
        self: Pin<&mut Self>,
        cx: &mut Context<'_>,
        buf: &mut [u8],
    ) -> Poll<std::io::Result<usize>> {
        self.project().inner.poll_read(cx, buf)
    }
}

fn assert_unpin<T: Unpin>() {}

/// The std derives' part of `check!`, which is also all of the std
/// baseline's: their enums and the I/O through them.
macro_rules! check_std {
    ($d:ident) => {
        use std::io::{self, BufRead as _, IoSlice, IoSliceMut, Read as _, Seek as _, SeekFrom};
        use std::io::Write as _;

        /// The std derives over a lifetime, a bounded parameter, a where
        /// clause and a variant that holds the enum.
        #[derive($d::Read, $d::Write, $d::Seek, $d::BufRead)]
        pub enum Generic<'a, R: Send>
        where
            R: Sync,
        {
            Memory(io::Cursor<Vec<u8>>),
            Borrowed(&'a mut io::Cursor<Vec<u8>>),
            Other(R),
            Boxed(Box<Generic<'a, R>>),
        }

        #[derive($d::Read, $d::Write, $d::Seek)]
        pub enum Storage<W> {
            File(std::fs::File),
            Other(W),
        }

        pub fn std_io(tag: &str) -> io::Result<()> {
            type G<'a> = Generic<'a, io::Cursor<Vec<u8>>>;
            let mut g: G = Generic::Memory(io::Cursor::new(Vec::new()));
            g.write_all(b"one\ntwo\n")?;
            assert_eq!(g.write(b"three ")?, 6);
            assert_eq!(g.write_vectored(&[IoSlice::new(b"fo"), IoSlice::new(b"ur")])?, 4);
            write!(g, " {}", 5)?;
            g.flush()?;
            assert_eq!(g.seek(SeekFrom::Start(0))?, 0);
            let mut line = String::new();
            g.read_line(&mut line)?;
            assert_eq!(line, "one\n");
            let mut until = Vec::new();
            g.read_until(b'\n', &mut until)?;
            assert_eq!(until, b"two\n");
            assert_eq!(g.fill_buf()?, b"three four 5");
            g.consume(6);
            let mut word = [0; 4];
            g.read_exact(&mut word)?;
            assert_eq!(&word, b"four");
            let (mut a, mut b) = ([0; 1], [0; 1]);
            let n = g.read_vectored(&mut [IoSliceMut::new(&mut a), IoSliceMut::new(&mut b)])?;
            assert_eq!((n, &a, &b), (2, b" ", b"5"));
            g.seek(SeekFrom::Start(4))?;
            let mut rest = Vec::new();
            g.read_to_end(&mut rest)?;
            assert_eq!(rest, b"two\nthree four 5");

            let mut inner = io::Cursor::new(b"borrowed".to_vec());
            let mut text = String::new();
            G::Borrowed(&mut inner).read_to_string(&mut text)?;
            let mut other: G = Generic::Other(io::Cursor::new(b" other".to_vec()));
            other.read_to_string(&mut text)?;
            let inner = Generic::Memory(io::Cursor::new(b" boxed".to_vec()));
            let mut boxed: G = Generic::Boxed(Box::new(inner));
            boxed.read_to_string(&mut text)?;
            assert_eq!(text, "borrowed other boxed");

            let name = format!("baseline-check-{}-{}", std::process::id(), tag);
            let path = std::env::temp_dir().join(name);
            let mut options = std::fs::OpenOptions::new();
            let file = options.read(true).write(true).create(true).truncate(true).open(&path)?;
            let mut storage: Storage<io::Cursor<Vec<u8>>> = Storage::File(file);
            storage.write_all(b"on disk")?;
            storage.seek(SeekFrom::Start(3))?;
            let mut disk = String::new();
            storage.read_to_string(&mut disk)?;
            std::fs::remove_file(&path)?;
            assert_eq!(disk, "disk");
            let mut memory: Storage<_> = Storage::Other(io::Cursor::new(Vec::new()));
            memory.write_all(b"in memory")?;
            assert_eq!(memory.seek(SeekFrom::Current(-6))?, 3);
            memory.read_to_string(&mut disk)?;
            assert_eq!(disk, "diskmemory");
            Ok(())
        }
    };
}

macro_rules! check {
    ($d:ident) => {
        check_std!($d);

        use futures::io::{
            AsyncBufReadExt as _, AsyncReadExt as _, AsyncSeekExt as _, AsyncWriteExt as _,
        };
        use tokio::io::{
            AsyncBufReadExt as _, AsyncReadExt as _, AsyncSeekExt as _, AsyncWriteExt as _,
        };

        use super::{assert_unpin, NotUnpin};

        #[derive($d::AsyncRead, $d::AsyncWrite, $d::AsyncBufRead, $d::AsyncSeek)]
        pub enum TokioStream<T> {
            Memory(io::Cursor<Vec<u8>>),
            Other(T),
        }

        #[derive(
            $d::FuturesAsyncRead,
            $d::FuturesAsyncWrite,
            $d::FuturesAsyncBufRead,
            $d::FuturesAsyncSeek
        )]
        #[io_forward(futures_io = "futures::io")]
        pub enum FuturesStream<T> {
            Memory(futures::io::Cursor<Vec<u8>>),
            Other(T),
        }

        #[$d::pinned]
        #[derive($d::AsyncRead, $d::AsyncWrite, $d::AsyncBufRead, $d::FuturesAsyncRead)]
        #[io_forward(tokio = "crate::rt::tokio")]
        pub enum Either<A, B> {
            Left(A),
            Right(B),
            #[cfg(any())]
            Never(A),
        }

        /// Reads through the pinned enum knowing only the trait: no `Unpin`.
        async fn tokio_read_all<A, B>(either: Either<A, B>) -> io::Result<Vec<u8>>
        where
            A: tokio::io::AsyncRead,
            B: tokio::io::AsyncRead,
        {
            let mut either = Box::pin(either);
            let mut out = Vec::new();
            tokio::io::AsyncReadExt::read_to_end(&mut either, &mut out).await?;
            Ok(out)
        }

        async fn futures_read_all<A, B>(either: Either<A, B>) -> io::Result<Vec<u8>>
        where
            A: futures_io::AsyncRead,
            B: futures_io::AsyncRead,
        {
            let mut either = Box::pin(either);
            let mut out = Vec::new();
            futures::io::AsyncReadExt::read_to_end(&mut either, &mut out).await?;
            Ok(out)
        }

        async fn tokio_io() -> io::Result<()> {
            type Memory = io::Cursor<Vec<u8>>;
            let mut s: TokioStream<Memory> = TokioStream::Memory(Memory::new(Vec::new()));
            s.write_all(b"alpha\nbeta").await?;
            assert_eq!(s.write_vectored(&[IoSlice::new(b"\ngamma")]).await?, 6);
            s.flush().await?;
            assert!(tokio::io::AsyncWrite::is_write_vectored(&s));
            s.seek(SeekFrom::Start(0)).await?;
            let mut line = String::new();
            s.read_line(&mut line).await?;
            assert_eq!(line, "alpha\n");
            let mut rest = String::new();
            s.read_to_string(&mut rest).await?;
            assert_eq!(rest, "beta\ngamma");
            s.shutdown().await?;

            let (near, far) = tokio::io::duplex(64);
            let mut near: TokioStream<_> = TokioStream::Other(near);
            let mut far: TokioStream<_> = TokioStream::Other(far);
            near.write_all(b"through the pipe").await?;
            near.shutdown().await?;
            let mut got = Vec::new();
            far.read_to_end(&mut got).await?;
            assert_eq!(got, b"through the pipe");
            Ok(())
        }

        async fn futures_io() -> io::Result<()> {
            type Memory = futures::io::Cursor<Vec<u8>>;
            let mut s: FuturesStream<Memory> = FuturesStream::Memory(Memory::new(Vec::new()));
            s.write_all(b"left\nright").await?;
            assert_eq!(s.write_vectored(&[IoSlice::new(b"!")]).await?, 1);
            s.flush().await?;
            s.seek(SeekFrom::Start(0)).await?;
            let mut line = String::new();
            s.read_line(&mut line).await?;
            assert_eq!(line, "left\n");
            let (mut a, mut b) = ([0; 2], [0; 3]);
            let n = s.read_vectored(&mut [IoSliceMut::new(&mut a), IoSliceMut::new(&mut b)]).await?;
            assert_eq!(n, 5);
            assert_eq!((&a, &b), (b"ri", b"ght"));
            let mut rest = Vec::new();
            s.read_to_end(&mut rest).await?;
            assert_eq!(rest, b"!");
            s.close().await?;
            let mut other: FuturesStream<_> = FuturesStream::Other(Memory::new(b"other".to_vec()));
            let mut text = String::new();
            other.read_to_string(&mut text).await?;
            assert_eq!(text, "other");
            Ok(())
        }

        async fn pinned_io() -> io::Result<()> {
            type Readers = Either<NotUnpin<&'static [u8]>, io::Cursor<Vec<u8>>>;
            let left: Readers = Either::Left(NotUnpin::new(&b"not unpin"[..]));
            assert_eq!(tokio_read_all(left).await?, b"not unpin");
            let right: Readers = Either::Right(io::Cursor::new(b"unpin".to_vec()));
            assert_eq!(tokio_read_all(right).await?, b"unpin");
            let left: Either<_, &'static [u8]> = Either::Left(NotUnpin::new(&b"futures"[..]));
            assert_eq!(futures_read_all(left).await?, b"futures");
            // The enum is `Unpin` when every wrapped type is, and then reads
            // and writes in place.
            assert_unpin::<Either<io::Cursor<Vec<u8>>, io::Cursor<Vec<u8>>>>();
            type Cursors = Either<io::Cursor<Vec<u8>>, io::Cursor<Vec<u8>>>;
            let mut e: Cursors = Either::Right(io::Cursor::new(Vec::new()));
            e.write_all(b"in place").await?;
            assert!(matches!(&e, Either::Right(c) if c.get_ref() == b"in place"));
            let mut e: Cursors = Either::Left(io::Cursor::new(b"line\nnext".to_vec()));
            let mut line = String::new();
            e.read_line(&mut line).await?;
            assert_eq!(line, "line\n");
            Ok(())
        }

        /// The handle derives of this platform, over a type parameter.
        #[cfg(unix)]
        #[derive($d::AsFd, $d::AsRawFd)]
        pub enum Handle<S> {
            File(std::fs::File),
            Other(S),
        }

        #[cfg(unix)]
        fn handles() -> io::Result<()> {
            use std::os::unix::io::{AsFd as _, AsRawFd as _};
            let stdin = std::io::stdin();
            let fd = stdin.as_raw_fd();
            let h: Handle<std::io::Stdin> = Handle::Other(stdin);
            assert_eq!((h.as_raw_fd(), h.as_fd().as_raw_fd()), (fd, fd));
            let file = std::fs::File::open(std::env::current_exe()?)?;
            let fd = file.as_raw_fd();
            let h: Handle<std::io::Stdin> = Handle::File(file);
            assert_eq!((h.as_raw_fd(), h.as_fd().as_raw_fd()), (fd, fd));
            Ok(())
        }

        #[cfg(not(unix))]
        fn handles() -> io::Result<()> {
            Ok(())
        }

        /// The I/O through every derive; `tag` names the module's file.
        pub fn run(tag: &str) -> io::Result<()> {
            std_io(tag)?;
            handles()?;
            futures::executor::block_on(async {
                tokio_io().await?;
                futures_io().await?;
                pinned_io().await
            })
        }
    };
}

mod via_baseline {
    check!(baseline_derive);
}

mod via_io_forward {
    check!(io_forward);
}

// The std derives alone, through the std baseline and through io-forward:
// the figures of the default features compare these two crates.
mod via_baseline_std {
    check_std!(baseline_std_derive);
}

mod via_io_forward_std {
    check_std!(io_forward);
}

fn main() {
    for (name, run) in [
        (
            "baseline",
            via_baseline::run as fn(&str) -> std::io::Result<()>,
        ),
        ("io-forward", via_io_forward::run),
        ("baseline-std", via_baseline_std::std_io),
        ("io-forward-std", via_io_forward_std::std_io),
    ] {
        if let Err(e) = run(name) {
            eprintln!("baseline-check: the I/O through {} failed: {}", name, e);
            std::process::exit(1);
        }
    }
    println!("baseline-check: every derive did the same I/O through both crates");
}
