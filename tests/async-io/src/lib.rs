//! What the async tests share: a scripted stream that implements every
//! method of tokio's and futures-io's four I/O traits, logs each call and
//! answers what the test told it to; polling a single step by hand with a
//! waker that counts its wakes; a stream that is not `Unpin` and checks
//! that it stays where it was pinned (`anchored`); and scratch directories
//! under the target directory.
//!
//! The crate exists only for its tests; it is not published. Nothing here
//! may need a newer standard library than Rust 1.63.

pub mod anchored;

/// Whether a value's type is `Unpin`, answered by the compiler
/// (`is_unpin!`): an inherent method whose bound fails gives way to the
/// trait's.
#[doc(hidden)]
pub struct UnpinProbe<T>(pub std::marker::PhantomData<T>);

#[doc(hidden)]
pub trait NotUnpin {
    fn is_unpin(&self) -> bool {
        false
    }
}

impl<T> NotUnpin for UnpinProbe<T> {}

impl<T: Unpin> UnpinProbe<T> {
    pub fn is_unpin(&self) -> bool {
        true
    }
}

/// Whether the value's type is `Unpin`.
#[macro_export]
macro_rules! is_unpin {
    ($value:expr) => {{
        #[allow(unused_imports)]
        use $crate::NotUnpin as _;
        fn probe<T>(_: &T) -> $crate::UnpinProbe<T> {
            $crate::UnpinProbe(::std::marker::PhantomData)
        }
        probe(&$value).is_unpin()
    }};
}

use futures::task::ArcWake;
use std::cell::RefCell;
use std::collections::VecDeque;
use std::fmt;
use std::fs;
use std::io;
use std::path::{Path, PathBuf};
use std::pin::Pin;
use std::rc::Rc;
use std::sync::atomic::{AtomicUsize, Ordering};
use std::sync::Arc;
use std::task::{Context, Poll};

/// One call that reached a `Scripted` stream: which stream (so that a test
/// sees which variant was called), which trait method, and the argument it
/// was given where it has one besides the context (the bytes of a write,
/// the length of a read buffer, a seek position, `consume`'s amount).
pub type Call = (&'static str, &'static str, String);

/// The calls of every stream that shares it, in order.
#[derive(Clone, Default)]
pub struct Log(Rc<RefCell<Vec<Call>>>);

impl Log {
    /// The calls so far, emptying the log.
    pub fn take(&self) -> Vec<Call> {
        std::mem::take(&mut *self.0.borrow_mut())
    }

    fn push(&self, call: Call) {
        self.0.borrow_mut().push(call);
    }
}

/// What the next poll of a scripted stream answers.
#[derive(Clone, Copy, Debug)]
pub enum Step {
    /// Ready with this many bytes (read, written or sought to); for the
    /// reading methods, the bytes handed out are the first `n` of the
    /// stream's data.
    Ready(usize),
    Pending,
    /// `Err` with an error carrying a `Marker` of this number, so that a
    /// test can tell that the very error came back, not one like it.
    Fail(u32),
}

/// The payload of a scripted error.
#[derive(Debug, PartialEq, Eq)]
pub struct Marker(pub u32);

impl fmt::Display for Marker {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        write!(f, "scripted failure {}", self.0)
    }
}

impl std::error::Error for Marker {}

/// The error a `Step::Fail(n)` produces.
pub fn scripted_error(n: u32) -> io::Error {
    io::Error::new(io::ErrorKind::Other, Marker(n))
}

/// The marker inside an error, if it is a scripted one.
pub fn marker_of(err: &io::Error) -> Option<u32> {
    err.get_ref()
        .and_then(|inner| inner.downcast_ref::<Marker>())
        .map(|m| m.0)
}

/// A stream whose every poll takes the next `Step` of its script and logs
/// the method's name. It implements both families' traits, so the same
/// value checks either family's derives. With no step left a poll is ready
/// with 0 bytes.
pub struct Scripted {
    pub name: &'static str,
    pub log: Log,
    pub steps: VecDeque<Step>,
    /// What the bytes handed out by reads come from.
    pub data: Vec<u8>,
    /// What tokio's `is_write_vectored` answers.
    pub vectored: bool,
    /// What `poll_fill_buf` hands out, kept so that it can be borrowed.
    buffer: Vec<u8>,
}

impl Scripted {
    pub fn new(name: &'static str, log: &Log) -> Scripted {
        Scripted {
            name,
            log: log.clone(),
            steps: VecDeque::new(),
            data: b"0123456789".to_vec(),
            vectored: false,
            buffer: Vec::new(),
        }
    }

    /// Queues one step and returns the stream, for building in one line.
    pub fn then(mut self, step: Step) -> Scripted {
        self.steps.push_back(step);
        self
    }

    pub fn with_vectored(mut self, vectored: bool) -> Scripted {
        self.vectored = vectored;
        self
    }

    /// Logs the call and takes the next step. A call without a context
    /// (`start_seek`) gives `None`, and a `Pending` step is then ready
    /// with 0 bytes.
    fn step(
        &mut self,
        cx: Option<&Context<'_>>,
        method: &'static str,
        arg: String,
    ) -> Poll<io::Result<usize>> {
        self.log.push((self.name, method, arg));
        match self.steps.pop_front() {
            None => Poll::Ready(Ok(0)),
            Some(Step::Ready(n)) => Poll::Ready(Ok(n)),
            // As any stream must before it answers `Pending`: arrange for
            // the task to be woken, here at once, through the context it
            // was given, which therefore must be the caller's.
            Some(Step::Pending) => match cx {
                Some(cx) => {
                    cx.waker().wake_by_ref();
                    Poll::Pending
                }
                None => Poll::Ready(Ok(0)),
            },
            Some(Step::Fail(m)) => Poll::Ready(Err(scripted_error(m))),
        }
    }

    /// The first `n` bytes of the data (all of it if shorter).
    fn bytes(&self, n: usize) -> &[u8] {
        &self.data[..n.min(self.data.len())]
    }

    /// `poll_fill_buf` of either family: the first `n` bytes, kept in the
    /// stream so that the answer can borrow them.
    fn fill_buf(&mut self, cx: &Context<'_>) -> Poll<io::Result<&[u8]>> {
        match self.step(Some(cx), "poll_fill_buf", String::new()) {
            Poll::Ready(Ok(n)) => {
                self.buffer = self.bytes(n).to_vec();
                Poll::Ready(Ok(&self.buffer))
            }
            Poll::Ready(Err(e)) => Poll::Ready(Err(e)),
            Poll::Pending => Poll::Pending,
        }
    }

    fn consume(&mut self, amt: usize) {
        self.log.push((self.name, "consume", amt.to_string()));
    }

    fn write(
        &mut self,
        cx: &Context<'_>,
        method: &'static str,
        buf: &[u8],
    ) -> Poll<io::Result<usize>> {
        self.step(Some(cx), method, String::from_utf8_lossy(buf).into_owned())
    }

    fn write_vectored(
        &mut self,
        cx: &Context<'_>,
        bufs: &[io::IoSlice<'_>],
    ) -> Poll<io::Result<usize>> {
        let pieces: Vec<String> = bufs
            .iter()
            .map(|b| String::from_utf8_lossy(b).into_owned())
            .collect();
        self.step(Some(cx), "poll_write_vectored", pieces.join("|"))
    }
}

/// Tokio's traits, each method logging itself by its own name.
mod tokio_impls {
    use super::*;
    use tokio::io::{AsyncBufRead, AsyncRead, AsyncSeek, AsyncWrite, ReadBuf};

    impl AsyncRead for Scripted {
        fn poll_read(
            self: Pin<&mut Self>,
            cx: &mut Context<'_>,
            buf: &mut ReadBuf<'_>,
        ) -> Poll<io::Result<()>> {
            let this = self.get_mut();
            let room = buf.remaining();
            this.step(Some(cx), "poll_read", room.to_string())
                .map_ok(|n| {
                    buf.put_slice(this.bytes(n.min(room)));
                })
        }
    }

    impl AsyncBufRead for Scripted {
        fn poll_fill_buf(self: Pin<&mut Self>, cx: &mut Context<'_>) -> Poll<io::Result<&[u8]>> {
            self.get_mut().fill_buf(cx)
        }

        fn consume(self: Pin<&mut Self>, amt: usize) {
            self.get_mut().consume(amt)
        }
    }

    impl AsyncWrite for Scripted {
        fn poll_write(
            self: Pin<&mut Self>,
            cx: &mut Context<'_>,
            buf: &[u8],
        ) -> Poll<io::Result<usize>> {
            self.get_mut().write(cx, "poll_write", buf)
        }

        fn poll_flush(self: Pin<&mut Self>, cx: &mut Context<'_>) -> Poll<io::Result<()>> {
            self.get_mut()
                .step(Some(cx), "poll_flush", String::new())
                .map_ok(drop)
        }

        fn poll_shutdown(self: Pin<&mut Self>, cx: &mut Context<'_>) -> Poll<io::Result<()>> {
            self.get_mut()
                .step(Some(cx), "poll_shutdown", String::new())
                .map_ok(drop)
        }

        fn poll_write_vectored(
            self: Pin<&mut Self>,
            cx: &mut Context<'_>,
            bufs: &[io::IoSlice<'_>],
        ) -> Poll<io::Result<usize>> {
            self.get_mut().write_vectored(cx, bufs)
        }

        fn is_write_vectored(&self) -> bool {
            self.log
                .push((self.name, "is_write_vectored", String::new()));
            self.vectored
        }
    }

    impl AsyncSeek for Scripted {
        fn start_seek(self: Pin<&mut Self>, position: io::SeekFrom) -> io::Result<()> {
            match self
                .get_mut()
                .step(None, "start_seek", format!("{:?}", position))
            {
                Poll::Ready(Err(e)) => Err(e),
                _ => Ok(()),
            }
        }

        fn poll_complete(self: Pin<&mut Self>, cx: &mut Context<'_>) -> Poll<io::Result<u64>> {
            self.get_mut()
                .step(Some(cx), "poll_complete", String::new())
                .map_ok(|n| n as u64)
        }
    }
}

/// futures-io's traits, the same way.
mod futures_impls {
    use super::*;
    use futures_io::{AsyncBufRead, AsyncRead, AsyncSeek, AsyncWrite};

    impl AsyncRead for Scripted {
        fn poll_read(
            self: Pin<&mut Self>,
            cx: &mut Context<'_>,
            buf: &mut [u8],
        ) -> Poll<io::Result<usize>> {
            let this = self.get_mut();
            let room = buf.len();
            this.step(Some(cx), "poll_read", room.to_string())
                .map_ok(|n| {
                    let bytes = this.bytes(n.min(room));
                    buf[..bytes.len()].copy_from_slice(bytes);
                    bytes.len()
                })
        }

        fn poll_read_vectored(
            self: Pin<&mut Self>,
            cx: &mut Context<'_>,
            bufs: &mut [io::IoSliceMut<'_>],
        ) -> Poll<io::Result<usize>> {
            let this = self.get_mut();
            let rooms: Vec<String> = bufs.iter().map(|b| b.len().to_string()).collect();
            this.step(Some(cx), "poll_read_vectored", rooms.join("|"))
                .map_ok(|n| {
                    // The first `n` bytes of the data, spread over the buffers.
                    let mut left = this.bytes(n);
                    let mut done = 0;
                    for b in bufs.iter_mut() {
                        let k = left.len().min(b.len());
                        b[..k].copy_from_slice(&left[..k]);
                        left = &left[k..];
                        done += k;
                    }
                    done
                })
        }
    }

    impl AsyncBufRead for Scripted {
        fn poll_fill_buf(self: Pin<&mut Self>, cx: &mut Context<'_>) -> Poll<io::Result<&[u8]>> {
            self.get_mut().fill_buf(cx)
        }

        fn consume(self: Pin<&mut Self>, amt: usize) {
            self.get_mut().consume(amt)
        }
    }

    impl AsyncWrite for Scripted {
        fn poll_write(
            self: Pin<&mut Self>,
            cx: &mut Context<'_>,
            buf: &[u8],
        ) -> Poll<io::Result<usize>> {
            self.get_mut().write(cx, "poll_write", buf)
        }

        fn poll_write_vectored(
            self: Pin<&mut Self>,
            cx: &mut Context<'_>,
            bufs: &[io::IoSlice<'_>],
        ) -> Poll<io::Result<usize>> {
            self.get_mut().write_vectored(cx, bufs)
        }

        fn poll_flush(self: Pin<&mut Self>, cx: &mut Context<'_>) -> Poll<io::Result<()>> {
            self.get_mut()
                .step(Some(cx), "poll_flush", String::new())
                .map_ok(drop)
        }

        fn poll_close(self: Pin<&mut Self>, cx: &mut Context<'_>) -> Poll<io::Result<()>> {
            self.get_mut()
                .step(Some(cx), "poll_close", String::new())
                .map_ok(drop)
        }
    }

    impl AsyncSeek for Scripted {
        fn poll_seek(
            self: Pin<&mut Self>,
            cx: &mut Context<'_>,
            pos: io::SeekFrom,
        ) -> Poll<io::Result<u64>> {
            self.get_mut()
                .step(Some(cx), "poll_seek", format!("{:?}", pos))
                .map_ok(|n| n as u64)
        }
    }
}

/// Counts the wakes of the waker it stands behind.
struct Wakes(AtomicUsize);

impl ArcWake for Wakes {
    fn wake_by_ref(arc_self: &Arc<Self>) {
        arc_self.0.fetch_add(1, Ordering::SeqCst);
    }
}

/// Polls once, without an executor that would poll again, with a waker that
/// counts its wakes: returns the poll's outcome, `Pending` included, and how
/// often the waker of this very context was woken during it.
pub fn poll_once<T>(f: impl FnOnce(&mut Context<'_>) -> Poll<T>) -> (Poll<T>, usize) {
    let wakes = Arc::new(Wakes(AtomicUsize::new(0)));
    let waker = futures::task::waker(wakes.clone());
    let mut cx = Context::from_waker(&waker);
    let poll = f(&mut cx);
    (poll, wakes.0.load(Ordering::SeqCst))
}

/// A poll's outcome in a form that compares and prints: `Poll<io::Result>`
/// does neither, since `io::Error` is not `PartialEq`.
#[derive(Debug, PartialEq, Eq, Clone)]
pub enum Seen {
    Ready(String),
    Pending,
    /// The error's kind and, for a scripted error, its marker.
    Failed(io::ErrorKind, Option<u32>),
}

impl Seen {
    pub fn of<T: fmt::Debug>(poll: Poll<io::Result<T>>) -> Seen {
        match poll {
            Poll::Ready(Ok(v)) => Seen::Ready(format!("{:?}", v)),
            Poll::Ready(Err(e)) => Seen::Failed(e.kind(), marker_of(&e)),
            Poll::Pending => Seen::Pending,
        }
    }
}

/// A directory of its own under `base` (the tests' `CARGO_TARGET_TMPDIR`),
/// removed when the test ends, however it ends.
pub struct TempDir(PathBuf);

impl TempDir {
    pub fn new(base: &str, test: &str) -> TempDir {
        let dir = Path::new(base).join(format!("{}-{}", test, std::process::id()));
        let _ = fs::remove_dir_all(&dir);
        fs::create_dir_all(&dir).unwrap();
        TempDir(dir)
    }

    pub fn path(&self, name: &str) -> PathBuf {
        self.0.join(name)
    }
}

impl Drop for TempDir {
    fn drop(&mut self) {
        let _ = fs::remove_dir_all(&self.0);
    }
}
