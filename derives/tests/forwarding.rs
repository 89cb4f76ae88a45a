//! Which method of the wrapped value runs: a `Recorder` overrides every
//! method of the four traits that a stable implementer can override and logs
//! its name. A forwarded method called on the enum must log that same name,
//! exactly once (one `read_to_end`, not a loop of `read`s); a method that the
//! derives leave to the trait's default runs that default on the enum, which
//! then calls the enum's forwarded methods, so the log shows those instead
//! (`stream_position` logs a `seek`, `lines` logs `read_line`s).
//!
//! Nothing here may need a newer standard library than Rust 1.63.

use std::cell::RefCell;
use std::fmt;
use std::io::{self, BufRead, Cursor, IoSlice, IoSliceMut, Read, Seek, SeekFrom, Write};
use std::rc::Rc;

type Log = Rc<RefCell<Vec<&'static str>>>;

/// Reads from and writes to a cursor, logging every trait method it runs.
struct Recorder {
    log: Log,
    inner: Cursor<Vec<u8>>,
}

impl Recorder {
    fn note(&self, name: &'static str) {
        self.log.borrow_mut().push(name);
    }
}

impl Read for Recorder {
    fn read(&mut self, buf: &mut [u8]) -> io::Result<usize> {
        self.note("read");
        self.inner.read(buf)
    }
    fn read_vectored(&mut self, bufs: &mut [IoSliceMut<'_>]) -> io::Result<usize> {
        self.note("read_vectored");
        self.inner.read_vectored(bufs)
    }
    fn read_to_end(&mut self, buf: &mut Vec<u8>) -> io::Result<usize> {
        self.note("read_to_end");
        self.inner.read_to_end(buf)
    }
    fn read_to_string(&mut self, buf: &mut String) -> io::Result<usize> {
        self.note("read_to_string");
        self.inner.read_to_string(buf)
    }
    fn read_exact(&mut self, buf: &mut [u8]) -> io::Result<()> {
        self.note("read_exact");
        self.inner.read_exact(buf)
    }
}

impl BufRead for Recorder {
    fn fill_buf(&mut self) -> io::Result<&[u8]> {
        self.note("fill_buf");
        self.inner.fill_buf()
    }
    fn consume(&mut self, amt: usize) {
        self.note("consume");
        self.inner.consume(amt)
    }
    fn read_until(&mut self, byte: u8, buf: &mut Vec<u8>) -> io::Result<usize> {
        self.note("read_until");
        self.inner.read_until(byte, buf)
    }
    fn read_line(&mut self, buf: &mut String) -> io::Result<usize> {
        self.note("read_line");
        self.inner.read_line(buf)
    }
}

impl Write for Recorder {
    fn write(&mut self, buf: &[u8]) -> io::Result<usize> {
        self.note("write");
        self.inner.write(buf)
    }
    fn write_vectored(&mut self, bufs: &[IoSlice<'_>]) -> io::Result<usize> {
        self.note("write_vectored");
        self.inner.write_vectored(bufs)
    }
    fn flush(&mut self) -> io::Result<()> {
        self.note("flush");
        self.inner.flush()
    }
    fn write_all(&mut self, buf: &[u8]) -> io::Result<()> {
        self.note("write_all");
        self.inner.write_all(buf)
    }
    fn write_fmt(&mut self, fmt: fmt::Arguments<'_>) -> io::Result<()> {
        self.note("write_fmt");
        // Not `self.inner.write_fmt`: the inner cursor would call nothing
        // that the log could see, and the text must still arrive.
        let text = fmt.to_string();
        self.inner.write_all(text.as_bytes())
    }
}

impl Seek for Recorder {
    fn seek(&mut self, pos: SeekFrom) -> io::Result<u64> {
        self.note("seek");
        self.inner.seek(pos)
    }
    // Overridden so that a call reaching them would show in the log. The
    // derived `Seek` forwards neither: the enum runs the defaults instead.
    fn stream_position(&mut self) -> io::Result<u64> {
        self.note("stream_position");
        self.inner.stream_position()
    }
    fn rewind(&mut self) -> io::Result<()> {
        self.note("rewind");
        self.inner.rewind()
    }
}

/// The recorder beside a plain cursor, so that each call must pick the arm
/// of the active variant.
#[derive(io_forward::Read, io_forward::Write, io_forward::Seek, io_forward::BufRead)]
enum Probe {
    Recorded(Recorder),
    Plain(Cursor<Vec<u8>>),
}

/// The same through a type parameter: the impls' where-clause bounds are
/// what lets the calls reach `R`'s methods.
#[derive(io_forward::Read, io_forward::Write, io_forward::Seek, io_forward::BufRead)]
enum Generic<R> {
    Plain(Cursor<Vec<u8>>),
    Given(R),
}

const TEXT: &[u8] = b"first line\nsecond line\nthird";

fn recorded(text: &[u8]) -> (Probe, Log) {
    let log = Log::default();
    let probe = Probe::Recorded(Recorder {
        log: log.clone(),
        inner: Cursor::new(text.to_vec()),
    });
    (probe, log)
}

/// The log's entries so far, emptying it.
fn take(log: &Log) -> Vec<&'static str> {
    std::mem::take(&mut *log.borrow_mut())
}

#[test]
fn each_read_method_reaches_the_inner_method_of_the_same_name() {
    let (mut p, log) = recorded(TEXT);
    let mut buf = [0u8; 5];
    assert_eq!(p.read(&mut buf).unwrap(), 5);
    assert_eq!(&buf, b"first");
    assert_eq!(take(&log), ["read"]);

    let (mut a, mut b) = ([0u8; 3], [0u8; 3]);
    let n = p
        .read_vectored(&mut [IoSliceMut::new(&mut a), IoSliceMut::new(&mut b)])
        .unwrap();
    assert_eq!((n, &a, &b), (6, b" li", b"ne\n"));
    assert_eq!(take(&log), ["read_vectored"]);

    let mut exact = [0u8; 6];
    p.read_exact(&mut exact).unwrap();
    assert_eq!(&exact, b"second");
    assert_eq!(take(&log), ["read_exact"]);

    // One call each, not the default's loop of `read`s.
    let mut rest = Vec::new();
    assert_eq!(p.read_to_end(&mut rest).unwrap(), 11);
    assert_eq!(rest, b" line\nthird");
    assert_eq!(take(&log), ["read_to_end"]);

    p.rewind().unwrap();
    take(&log);
    let mut text = String::new();
    assert_eq!(p.read_to_string(&mut text).unwrap(), TEXT.len());
    assert_eq!(text.as_bytes(), TEXT);
    assert_eq!(take(&log), ["read_to_string"]);
}

#[test]
fn each_buf_read_method_reaches_the_inner_method_of_the_same_name() {
    let (mut p, log) = recorded(TEXT);
    assert_eq!(p.fill_buf().unwrap(), TEXT);
    assert_eq!(take(&log), ["fill_buf"]);

    p.consume(6);
    assert_eq!(take(&log), ["consume"]);

    let mut until = Vec::new();
    assert_eq!(p.read_until(b'\n', &mut until).unwrap(), 5);
    assert_eq!(until, b"line\n");
    assert_eq!(take(&log), ["read_until"]);

    let mut line = String::new();
    assert_eq!(p.read_line(&mut line).unwrap(), 12);
    assert_eq!(line, "second line\n");
    assert_eq!(take(&log), ["read_line"]);
}

#[test]
fn each_write_method_reaches_the_inner_method_of_the_same_name() {
    let (mut p, log) = recorded(b"");
    assert_eq!(p.write(b"ab").unwrap(), 2);
    assert_eq!(take(&log), ["write"]);

    let n = p
        .write_vectored(&[IoSlice::new(b"cd"), IoSlice::new(b"ef")])
        .unwrap();
    assert_eq!(n, 4);
    assert_eq!(take(&log), ["write_vectored"]);

    // One call, not the default's loop of `write`s.
    p.write_all(b"gh").unwrap();
    assert_eq!(take(&log), ["write_all"]);

    // `write!` calls `write_fmt` on the enum, which hands the arguments on
    // whole instead of the default's `write_all` per piece.
    write!(p, "{}-{}", 1, 2 * 3).unwrap();
    assert_eq!(take(&log), ["write_fmt"]);

    p.flush().unwrap();
    assert_eq!(take(&log), ["flush"]);

    match p {
        Probe::Recorded(r) => assert_eq!(r.inner.into_inner(), b"abcdefgh1-6"),
        Probe::Plain(_) => unreachable!(),
    }
}

#[test]
fn seek_is_forwarded_and_the_other_seek_methods_are_defaults_calling_it() {
    let (mut p, log) = recorded(TEXT);
    assert_eq!(p.seek(SeekFrom::End(-5)).unwrap(), TEXT.len() as u64 - 5);
    assert_eq!(take(&log), ["seek"]);

    // The defaults: `stream_position` is `seek(Current(0))`, `rewind` is
    // `seek(Start(0))`, both on the enum; the recorder's own overrides
    // never run.
    assert_eq!(p.stream_position().unwrap(), TEXT.len() as u64 - 5);
    assert_eq!(take(&log), ["seek"]);
    p.rewind().unwrap();
    assert_eq!(take(&log), ["seek"]);
    let mut first = [0u8; 5];
    p.read_exact(&mut first).unwrap();
    assert_eq!(&first, b"first");
}

#[test]
fn unlisted_read_and_buf_read_methods_run_the_defaults_on_the_enum() {
    // `bytes` reads one byte at a time through the enum's `read`: one call
    // per byte and one more for the end, whatever the wrapped reader could
    // do faster.
    let (p, log) = recorded(b"abc");
    let bytes: Vec<u8> = p.bytes().map(Result::unwrap).collect();
    assert_eq!(bytes, b"abc");
    assert_eq!(take(&log), ["read", "read", "read", "read"]);

    // `lines` and `split` are `read_line` and `read_until` on the enum,
    // which forwards each of them.
    let (p, log) = recorded(TEXT);
    let lines: Vec<String> = p.lines().map(Result::unwrap).collect();
    assert_eq!(lines, ["first line", "second line", "third"]);
    assert_eq!(take(&log), ["read_line"; 4]);

    let (p, log) = recorded(TEXT);
    assert_eq!(p.split(b' ').count(), 3);
    assert_eq!(take(&log), ["read_until"; 4]);

    // `take` and `chain` wrap the enum and call its methods.
    let (p, log) = recorded(TEXT);
    let mut head = String::new();
    p.take(5).read_to_string(&mut head).unwrap();
    assert_eq!(head, "first");
    let calls = take(&log);
    assert!(
        !calls.is_empty() && calls.iter().all(|&m| m == "read"),
        "{:?}",
        calls
    );

    // Older std runs `Chain::read_to_end` as a loop of `read`s, newer std
    // calls the first reader's `read_to_end`: on the enum, both forward.
    let (p, log) = recorded(b"ab");
    let mut chained = Vec::new();
    p.chain(&b"cd"[..]).read_to_end(&mut chained).unwrap();
    assert_eq!(chained, b"abcd");
    let calls = take(&log);
    assert!(
        calls == ["read_to_end"] || (!calls.is_empty() && calls.iter().all(|&m| m == "read")),
        "{:?}",
        calls
    );

    // `by_ref` is a plain borrow: calls through it are the enum's own.
    let (mut p, log) = recorded(TEXT);
    let mut all = Vec::new();
    Read::by_ref(&mut p).read_to_end(&mut all).unwrap();
    assert_eq!(take(&log), ["read_to_end"]);
}

#[test]
fn only_the_active_variant_is_called() {
    let mut p = Probe::Plain(Cursor::new(TEXT.to_vec()));
    let mut line = String::new();
    p.read_line(&mut line).unwrap();
    assert_eq!(line, "first line\n");
    p.write_all(b"XX").unwrap();
    p.seek(SeekFrom::Start(0)).unwrap();
    let mut all = String::new();
    p.read_to_string(&mut all).unwrap();
    assert_eq!(all, "first line\nXXcond line\nthird");
}

#[test]
fn a_type_parameter_forwards_the_same_way() {
    let log = Log::default();
    let mut g = Generic::Given(Recorder {
        log: log.clone(),
        inner: Cursor::new(TEXT.to_vec()),
    });
    let mut all = Vec::new();
    g.read_to_end(&mut all).unwrap();
    g.seek(SeekFrom::Start(0)).unwrap();
    let mut line = String::new();
    g.read_line(&mut line).unwrap();
    g.write_all(b"!").unwrap();
    write!(g, "{}", 7).unwrap();
    g.flush().unwrap();
    assert_eq!(
        take(&log),
        [
            "read_to_end",
            "seek",
            "read_line",
            "write_all",
            "write_fmt",
            "flush"
        ]
    );

    let mut plain: Generic<Recorder> = Generic::Plain(Cursor::new(TEXT.to_vec()));
    plain.read_to_end(&mut all).unwrap();
    assert!(take(&log).is_empty());
}
