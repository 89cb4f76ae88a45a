//! The library half of `iocat`, a small `cat`/`tee`: it copies one input to
//! any number of outputs, numbering the lines the way `cat -n` does, and
//! reports the lines, bytes and CRC-32 of what it copied.
//!
//! Every kind of input and output is a variant of an enum, and the enums get
//! their `std::io` impls from io-forward's derives instead of hand-written
//! `match` blocks:
//!
//! - [`Seekable`] (a file or the built-in text) derives `Read`, `BufRead` and
//!   `Seek`;
//! - [`Input`] (a [`Seekable`] or standard input) derives `Read` and
//!   `BufRead`: one derived enum wrapping another;
//! - [`Output`] (standard output, a file or a buffer in memory) derives
//!   `Write`.

use std::fmt;
use std::fs::File;
use std::io::{self, BufRead, BufReader, BufWriter, Cursor, Read, Seek, SeekFrom, Write};

/// The text that `iocat` reads when it is given no input.
pub const DEFAULT_TEXT: &[u8] = include_bytes!("default.txt");

/// An input that can seek: a file, or the built-in text.
#[derive(io_forward::Read, io_forward::BufRead, io_forward::Seek)]
pub enum Seekable {
    File(BufReader<File>),
    Text(Cursor<&'static [u8]>),
}

/// Whatever `iocat` reads from. Standard input cannot seek, so it is not a
/// [`Seekable`] and `Input` does not derive `Seek`.
#[derive(io_forward::Read, io_forward::BufRead)]
pub enum Input {
    Seekable(Seekable),
    Stdin(io::StdinLock<'static>),
}

impl Input {
    /// Opens the input named on the command line: `None` for the built-in
    /// text, `"-"` for standard input, anything else as a file's path.
    pub fn open(name: Option<&str>) -> io::Result<Input> {
        Ok(match name {
            None => Input::Seekable(Seekable::Text(Cursor::new(DEFAULT_TEXT))),
            Some("-") => Input::Stdin(io::stdin().lock()),
            Some(path) => Input::Seekable(Seekable::File(BufReader::new(File::open(path)?))),
        })
    }

    /// The input as something that can seek, if it can.
    pub fn seekable(&mut self) -> Option<&mut Seekable> {
        match self {
            Input::Seekable(s) => Some(s),
            Input::Stdin(_) => None,
        }
    }
}

/// One destination of the copy.
#[derive(io_forward::Write)]
pub enum Output {
    Stdout(BufWriter<io::StdoutLock<'static>>),
    File(BufWriter<File>),
    /// Kept in memory, for callers of [`run`] that want the text back.
    Memory(Vec<u8>),
}

impl Output {
    /// Opens the output named on the command line: `"-"` for standard
    /// output, anything else as a file's path, created or truncated.
    pub fn create(name: &str) -> io::Result<Output> {
        Ok(match name {
            "-" => Output::Stdout(BufWriter::new(io::stdout().lock())),
            path => Output::File(BufWriter::new(File::create(path)?)),
        })
    }
}

/// Writes everything to every output, like `tee`.
pub struct Tee(pub Vec<Output>);

impl Write for Tee {
    fn write(&mut self, buf: &[u8]) -> io::Result<usize> {
        for output in &mut self.0 {
            output.write_all(buf)?;
        }
        Ok(buf.len())
    }

    fn flush(&mut self) -> io::Result<()> {
        for output in &mut self.0 {
            output.flush()?;
        }
        Ok(())
    }
}

/// Where to start and whether to number the lines.
#[derive(Clone, Debug, Default, PartialEq, Eq)]
pub struct Options {
    /// Copy the lines without numbers.
    pub plain: bool,
    /// Start at this byte: seeks on a [`Seekable`], reads and drops the
    /// bytes on standard input.
    pub offset: Option<u64>,
    /// Copy only the last this many bytes; needs a [`Seekable`].
    pub last: Option<u64>,
}

/// What a run copied.
#[derive(Clone, Debug, PartialEq, Eq)]
pub struct Summary {
    /// Lines copied; a last line without a newline counts too.
    pub lines: u64,
    /// Bytes copied from the input (without the line numbers).
    pub bytes: u64,
    /// CRC-32 (the one of zlib, gzip and PNG) of the bytes copied.
    pub crc32: u32,
    /// The byte of the input at which the copy started.
    pub start: u64,
    /// The input's whole size, when it can seek.
    pub size: Option<u64>,
}

impl fmt::Display for Summary {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        write!(
            f,
            "{} lines, {} bytes, crc32 {:08x}",
            self.lines, self.bytes, self.crc32
        )?;
        match self.size {
            Some(size) => write!(f, " (from byte {} of {})", self.start, size),
            None => write!(f, " (from byte {})", self.start),
        }
    }
}

/// Copies `input` to `out` as `options` say and counts what it copied.
/// Flushes `out` at the end.
pub fn run(input: &mut Input, out: &mut impl Write, options: &Options) -> io::Result<Summary> {
    let (start, size) = position(input, options)?;
    let mut summary = Summary {
        lines: 0,
        bytes: 0,
        crc32: 0,
        start,
        size,
    };
    let mut crc = Crc32::new();
    let mut line = Vec::new();
    loop {
        line.clear();
        // `read_until` is forwarded: `Input` hands it to `Seekable`, which
        // hands it to the `BufReader` or `Cursor`, or to the `StdinLock`.
        if input.read_until(b'\n', &mut line)? == 0 {
            break;
        }
        summary.lines += 1;
        summary.bytes += line.len() as u64;
        crc.update(&line);
        if !options.plain {
            // `cat -n`'s format, so that its output can be compared.
            write!(out, "{:6}\t", summary.lines)?;
        }
        out.write_all(&line)?;
    }
    out.flush()?;
    summary.crc32 = crc.finish();
    Ok(summary)
}

/// Moves `input` to where the copy starts; returns that byte and the
/// input's size when it can seek.
fn position(input: &mut Input, options: &Options) -> io::Result<(u64, Option<u64>)> {
    match input.seekable() {
        Some(seekable) => {
            // Derived `Seek` forwards `seek` alone; `stream_position` and
            // `rewind` would be the trait's defaults, which call `seek` too.
            let size = seekable.seek(SeekFrom::End(0))?;
            let start = match (options.last, options.offset) {
                (Some(last), offset) => size.saturating_sub(last).max(offset.unwrap_or(0)),
                (None, offset) => offset.unwrap_or(0),
            };
            seekable.seek(SeekFrom::Start(start))?;
            Ok((start, Some(size)))
        }
        None => {
            if options.last.is_some() {
                return Err(io::Error::new(
                    io::ErrorKind::InvalidInput,
                    "--last needs an input that can seek (a file or the built-in text)",
                ));
            }
            let offset = options.offset.unwrap_or(0);
            // No seeking on a pipe: read the bytes and drop them.
            let skipped = io::copy(&mut input.by_ref().take(offset), &mut io::sink())?;
            Ok((skipped, None))
        }
    }
}

/// CRC-32 with the polynomial of zlib (reflected 0xEDB88320).
pub struct Crc32(u32);

const CRC_TABLE: [u32; 256] = crc_table();

const fn crc_table() -> [u32; 256] {
    let mut table = [0u32; 256];
    let mut n = 0;
    while n < 256 {
        let mut c = n as u32;
        let mut k = 0;
        while k < 8 {
            c = if c & 1 != 0 {
                0xEDB8_8320 ^ (c >> 1)
            } else {
                c >> 1
            };
            k += 1;
        }
        table[n] = c;
        n += 1;
    }
    table
}

impl Crc32 {
    pub fn new() -> Crc32 {
        Crc32(0xFFFF_FFFF)
    }

    pub fn update(&mut self, bytes: &[u8]) {
        for &b in bytes {
            self.0 = CRC_TABLE[((self.0 ^ b as u32) & 0xFF) as usize] ^ (self.0 >> 8);
        }
    }

    pub fn finish(&self) -> u32 {
        self.0 ^ 0xFFFF_FFFF
    }
}

impl Default for Crc32 {
    fn default() -> Self {
        Crc32::new()
    }
}

#[cfg(test)]
mod tests {
    use super::*;

    fn crc(bytes: &[u8]) -> u32 {
        let mut c = Crc32::new();
        c.update(bytes);
        c.finish()
    }

    #[test]
    fn crc32_matches_the_known_check_value() {
        assert_eq!(crc(b""), 0);
        assert_eq!(crc(b"123456789"), 0xCBF4_3926);
    }

    fn run_on_text(options: &Options) -> (String, Summary) {
        let mut input = Input::open(None).unwrap();
        let mut out = Tee(vec![Output::Memory(Vec::new()), Output::Memory(Vec::new())]);
        let summary = run(&mut input, &mut out, options).unwrap();
        let texts: Vec<Vec<u8>> = out
            .0
            .into_iter()
            .map(|o| match o {
                Output::Memory(v) => v,
                _ => unreachable!(),
            })
            .collect();
        assert_eq!(texts[0], texts[1], "both outputs get the same bytes");
        (String::from_utf8(texts[0].clone()).unwrap(), summary)
    }

    #[test]
    fn the_built_in_text_is_numbered_and_counted() {
        let (text, summary) = run_on_text(&Options::default());
        let lines = DEFAULT_TEXT
            .split(|&b| b == b'\n')
            .filter(|l| !l.is_empty())
            .count() as u64;
        assert_eq!(summary.lines, lines);
        assert_eq!(summary.bytes, DEFAULT_TEXT.len() as u64);
        assert_eq!(summary.crc32, crc(DEFAULT_TEXT));
        assert_eq!(summary.size, Some(DEFAULT_TEXT.len() as u64));
        assert!(
            text.starts_with("     1\tiocat reads one input"),
            "{}",
            text
        );
        assert!(text.contains(&format!("\n{:6}\t", lines)), "{}", text);
    }

    #[test]
    fn offset_and_last_seek_in_the_built_in_text() {
        let n = DEFAULT_TEXT.len() as u64;
        let (text, summary) = run_on_text(&Options {
            plain: true,
            last: Some(20),
            ..Options::default()
        });
        assert_eq!(text.as_bytes(), &DEFAULT_TEXT[DEFAULT_TEXT.len() - 20..]);
        assert_eq!((summary.start, summary.bytes), (n - 20, 20));

        let (text, summary) = run_on_text(&Options {
            plain: true,
            offset: Some(6),
            ..Options::default()
        });
        assert_eq!(text.as_bytes(), &DEFAULT_TEXT[6..]);
        assert_eq!(summary.start, 6);

        // Past the end: nothing to copy, no error.
        let (text, summary) = run_on_text(&Options {
            offset: Some(n + 10),
            ..Options::default()
        });
        assert_eq!(
            (text.as_str(), summary.lines, summary.start),
            ("", 0, n + 10)
        );
    }
}
