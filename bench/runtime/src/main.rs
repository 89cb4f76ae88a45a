//! The cost of forwarding at run time, in a release build: the same I/O loop
//! over the inner type used directly, a derived enum, the same enum with a
//! hand-written `match`, and a `Box<dyn …>`.
//!
//! The active variant comes from the command line, so the optimiser cannot
//! know it and fold the `match` away; `std::hint::black_box` (Rust 1.66+; this
//! crate is never built by the oldest supported compiler) keeps results and
//! inputs opaque. Each case runs `rounds` times, the kinds interleaved, and the
//! median is printed, one line per case: `case kind nanoseconds`.
//!
//! Given a case and a kind as well (`<variant> <rounds> <case> <kind>`), it runs
//! only that one, so that a counter outside (`perf stat`) sees nothing else;
//! the kind `none` builds the four holders and runs nothing, which is the cost
//! that every single run shares.

use std::hint::black_box;
use std::io::{BufRead, BufReader, Read, Write};
use std::time::Instant;

const SIZE: usize = 64 << 20;

type Mem = BufReader<&'static [u8]>;

#[derive(io_forward::Read, io_forward::BufRead)]
enum DerivedIn {
    Mem(Mem),
    File(BufReader<std::fs::File>),
}

enum HandIn {
    Mem(Mem),
    File(BufReader<std::fs::File>),
}

impl Read for HandIn {
    #[inline]
    fn read(&mut self, buf: &mut [u8]) -> std::io::Result<usize> {
        match self {
            HandIn::Mem(x) => <Mem as Read>::read(x, buf),
            HandIn::File(x) => <BufReader<std::fs::File> as Read>::read(x, buf),
        }
    }
    #[inline]
    fn read_vectored(&mut self, bufs: &mut [std::io::IoSliceMut<'_>]) -> std::io::Result<usize> {
        match self {
            HandIn::Mem(x) => <Mem as Read>::read_vectored(x, bufs),
            HandIn::File(x) => <BufReader<std::fs::File> as Read>::read_vectored(x, bufs),
        }
    }
    #[inline]
    fn read_to_end(&mut self, buf: &mut Vec<u8>) -> std::io::Result<usize> {
        match self {
            HandIn::Mem(x) => <Mem as Read>::read_to_end(x, buf),
            HandIn::File(x) => <BufReader<std::fs::File> as Read>::read_to_end(x, buf),
        }
    }
    #[inline]
    fn read_to_string(&mut self, buf: &mut String) -> std::io::Result<usize> {
        match self {
            HandIn::Mem(x) => <Mem as Read>::read_to_string(x, buf),
            HandIn::File(x) => <BufReader<std::fs::File> as Read>::read_to_string(x, buf),
        }
    }
    #[inline]
    fn read_exact(&mut self, buf: &mut [u8]) -> std::io::Result<()> {
        match self {
            HandIn::Mem(x) => <Mem as Read>::read_exact(x, buf),
            HandIn::File(x) => <BufReader<std::fs::File> as Read>::read_exact(x, buf),
        }
    }
}

impl BufRead for HandIn {
    #[inline]
    fn fill_buf(&mut self) -> std::io::Result<&[u8]> {
        match self {
            HandIn::Mem(x) => <Mem as BufRead>::fill_buf(x),
            HandIn::File(x) => <BufReader<std::fs::File> as BufRead>::fill_buf(x),
        }
    }
    #[inline]
    fn consume(&mut self, amt: usize) {
        match self {
            HandIn::Mem(x) => <Mem as BufRead>::consume(x, amt),
            HandIn::File(x) => <BufReader<std::fs::File> as BufRead>::consume(x, amt),
        }
    }
    #[inline]
    fn read_until(&mut self, byte: u8, buf: &mut Vec<u8>) -> std::io::Result<usize> {
        match self {
            HandIn::Mem(x) => <Mem as BufRead>::read_until(x, byte, buf),
            HandIn::File(x) => <BufReader<std::fs::File> as BufRead>::read_until(x, byte, buf),
        }
    }
    #[inline]
    fn read_line(&mut self, buf: &mut String) -> std::io::Result<usize> {
        match self {
            HandIn::Mem(x) => <Mem as BufRead>::read_line(x, buf),
            HandIn::File(x) => <BufReader<std::fs::File> as BufRead>::read_line(x, buf),
        }
    }
}

#[derive(io_forward::Write)]
enum DerivedOut {
    Mem(Vec<u8>),
    Sink(std::io::Sink),
}

enum HandOut {
    Mem(Vec<u8>),
    Sink(std::io::Sink),
}

impl Write for HandOut {
    #[inline]
    fn write(&mut self, buf: &[u8]) -> std::io::Result<usize> {
        match self {
            HandOut::Mem(x) => <Vec<u8> as Write>::write(x, buf),
            HandOut::Sink(x) => <std::io::Sink as Write>::write(x, buf),
        }
    }
    #[inline]
    fn write_vectored(&mut self, bufs: &[std::io::IoSlice<'_>]) -> std::io::Result<usize> {
        match self {
            HandOut::Mem(x) => <Vec<u8> as Write>::write_vectored(x, bufs),
            HandOut::Sink(x) => <std::io::Sink as Write>::write_vectored(x, bufs),
        }
    }
    #[inline]
    fn flush(&mut self) -> std::io::Result<()> {
        match self {
            HandOut::Mem(x) => <Vec<u8> as Write>::flush(x),
            HandOut::Sink(x) => <std::io::Sink as Write>::flush(x),
        }
    }
    #[inline]
    fn write_all(&mut self, buf: &[u8]) -> std::io::Result<()> {
        match self {
            HandOut::Mem(x) => <Vec<u8> as Write>::write_all(x, buf),
            HandOut::Sink(x) => <std::io::Sink as Write>::write_all(x, buf),
        }
    }
    #[inline]
    fn write_fmt(&mut self, fmt: std::fmt::Arguments<'_>) -> std::io::Result<()> {
        match self {
            HandOut::Mem(x) => <Vec<u8> as Write>::write_fmt(x, fmt),
            HandOut::Sink(x) => <std::io::Sink as Write>::write_fmt(x, fmt),
        }
    }
}

/// The four ways of holding a reader; `variant` 0 is the in-memory one.
fn readers(data: &'static [u8], variant: usize) -> (Mem, DerivedIn, HandIn, Box<dyn BufRead>) {
    let mem = || BufReader::new(black_box(data));
    let file = || BufReader::new(std::fs::File::open("/dev/null").expect("/dev/null opens"));
    let derived = if variant == 0 {
        DerivedIn::Mem(mem())
    } else {
        DerivedIn::File(file())
    };
    let hand = if variant == 0 {
        HandIn::Mem(mem())
    } else {
        HandIn::File(file())
    };
    let boxed: Box<dyn BufRead> = if variant == 0 {
        Box::new(mem())
    } else {
        Box::new(file())
    };
    (mem(), derived, hand, boxed)
}

/// An empty `Vec` whose whole capacity has been written once: a first write
/// to fresh memory faults each page in, and those faults, not the call being
/// measured, would then take most of the time.
fn touched_vec(cap: usize) -> Vec<u8> {
    // Not zeroes: a zeroed allocation may come as untouched pages.
    let mut v = vec![1u8; cap];
    v.clear();
    v
}

fn writers(variant: usize) -> (Vec<u8>, DerivedOut, HandOut, Box<dyn Write>) {
    let cap = SIZE;
    let derived = if variant == 0 {
        DerivedOut::Mem(touched_vec(cap))
    } else {
        DerivedOut::Sink(std::io::sink())
    };
    let hand = if variant == 0 {
        HandOut::Mem(touched_vec(cap))
    } else {
        HandOut::Sink(std::io::sink())
    };
    let boxed: Box<dyn Write> = if variant == 0 {
        Box::new(touched_vec(cap))
    } else {
        Box::new(std::io::sink())
    };
    (touched_vec(cap), derived, hand, boxed)
}

#[inline(never)]
fn read_bytes<R: Read>(mut r: R) -> usize {
    let mut buf = [0u8; 1];
    let mut sum = 0usize;
    while r.read(&mut buf).expect("reads") == 1 {
        sum = sum.wrapping_add(buf[0] as usize);
    }
    sum
}

#[inline(never)]
fn read_exact16<R: Read>(mut r: R) -> usize {
    let mut buf = [0u8; 16];
    let mut sum = 0usize;
    for _ in 0..SIZE / 16 {
        r.read_exact(&mut buf).expect("reads");
        sum = sum.wrapping_add(buf[15] as usize);
    }
    sum
}

#[inline(never)]
fn read_lines<R: BufRead>(mut r: R) -> usize {
    let mut line = String::new();
    let mut n = 0usize;
    loop {
        line.clear();
        let got = r.read_line(&mut line).expect("reads");
        if got == 0 {
            return n;
        }
        n = n.wrapping_add(got);
    }
}

#[inline(never)]
fn read_all<R: Read>(mut r: R) -> usize {
    let mut all = Vec::new();
    r.read_to_end(&mut all).expect("reads");
    black_box(&all);
    all.len()
}

#[inline(never)]
fn write_chunks<W: Write>(mut w: W) -> usize {
    let chunk = black_box([7u8; 16]);
    for _ in 0..SIZE / 16 {
        w.write_all(&chunk).expect("writes");
    }
    w.flush().expect("flushes");
    black_box(&mut w);
    SIZE
}

fn time<F: FnOnce() -> usize>(f: F) -> u128 {
    let start = Instant::now();
    black_box(f());
    start.elapsed().as_nanos()
}

fn median(mut v: Vec<u128>) -> u128 {
    v.sort_unstable();
    v[v.len() / 2]
}

fn main() {
    let mut args = std::env::args().skip(1);
    let variant: usize = args.next().and_then(|a| a.parse().ok()).unwrap_or(0);
    let rounds: usize = args.next().and_then(|a| a.parse().ok()).unwrap_or(5);

    let bytes: &'static [u8] = Box::leak(
        (0..SIZE)
            .map(|i| (i * 7 + 3) as u8)
            .collect::<Vec<u8>>()
            .into_boxed_slice(),
    );
    // Short lines: 8 to 39 bytes, newline included.
    let mut text = Vec::with_capacity(SIZE / 4);
    let mut i = 0usize;
    while text.len() < SIZE / 4 {
        let len = 7 + (i * 13) % 32;
        text.extend(std::iter::repeat(b'a' + (i % 26) as u8).take(len));
        text.push(b'\n');
        i += 1;
    }
    let lines: &'static [u8] = Box::leak(text.into_boxed_slice());

    let kinds = ["direct", "derived", "hand", "boxed"];
    type Case = (
        &'static str,
        fn(&'static [u8], &'static [u8], usize, usize) -> u128,
    );
    // Times `$f` on the kind `$k` of the four that `$holders` makes.
    macro_rules! timed_kind {
        ($k:expr, $holders:expr, $f:ident) => {{
            let (d, e, h, x) = $holders;
            match $k {
                0 => time(|| $f(d)),
                1 => time(|| $f(e)),
                2 => time(|| $f(h)),
                3 => time(|| $f(x)),
                _ => {
                    black_box((d, e, h, x));
                    0
                }
            }
        }};
    }
    let cases: [Case; 5] = [
        ("read_1", |b, _, v, k| {
            timed_kind!(k, readers(b, v), read_bytes)
        }),
        ("read_exact_16", |b, _, v, k| {
            timed_kind!(k, readers(b, v), read_exact16)
        }),
        ("read_line", |_, l, v, k| {
            timed_kind!(k, readers(l, v), read_lines)
        }),
        ("write_all_16", |_, _, v, k| {
            timed_kind!(k, writers(v), write_chunks)
        }),
        ("read_to_end", |b, _, v, k| {
            timed_kind!(k, readers(b, v), read_all)
        }),
    ];
    if let Some(only) = args.next() {
        let kind = args.next().unwrap_or_default();
        let k = match kinds.iter().position(|k| *k == kind) {
            Some(k) => k,
            None if kind == "none" => kinds.len(),
            None => panic!("unknown kind {:?}: one of {:?} or none", kind, kinds),
        };
        let (name, run) = cases
            .iter()
            .find(|(name, _)| *name == only)
            .unwrap_or_else(|| panic!("unknown case {:?}", only));
        let times: Vec<u128> = (0..rounds).map(|_| run(bytes, lines, variant, k)).collect();
        println!("{} {} {}", name, kind, median(times));
        return;
    }
    for (name, run) in cases.iter() {
        let mut times: Vec<Vec<u128>> = vec![Vec::new(); kinds.len()];
        for round in 0..rounds {
            // Rotating the order spreads any drift in the machine over all kinds.
            for j in 0..kinds.len() {
                let k = (j + round) % kinds.len();
                times[k].push(run(bytes, lines, variant, k));
            }
        }
        for (k, kind) in kinds.iter().enumerate() {
            println!("{} {} {}", name, kind, median(times[k].clone()));
        }
    }
}
