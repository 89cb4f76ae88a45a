//! Real I/O through derived enums: files in a temporary directory, cursors,
//! buffered readers, byte slices, `io::Empty`, `Sink` and `Repeat`, and boxed
//! trait objects. The derives and the std traits are imported under the same
//! names: a derive macro and a trait live in different namespaces.
//!
//! Nothing here may need a newer standard library than Rust 1.63.

use io_forward::{BufRead, Read, Seek, Write};
use std::fs::{self, File, OpenOptions};
use std::io::{self, BufRead, BufReader, BufWriter, Cursor, Read, Seek, SeekFrom, Write};
use std::path::PathBuf;

/// A directory of its own under the system's temporary directory, removed
/// when the test ends, however it ends.
struct TempDir(PathBuf);

impl TempDir {
    fn new(test: &str) -> TempDir {
        let dir = std::env::temp_dir().join(format!(
            "io-forward-real-io-{}-{}",
            test,
            std::process::id()
        ));
        let _ = fs::remove_dir_all(&dir);
        fs::create_dir_all(&dir).unwrap();
        TempDir(dir)
    }

    fn file(&self, name: &str, contents: &[u8]) -> PathBuf {
        let path = self.0.join(name);
        fs::write(&path, contents).unwrap();
        path
    }
}

impl Drop for TempDir {
    fn drop(&mut self) {
        let _ = fs::remove_dir_all(&self.0);
    }
}

/// The Overview's example: a file, or any other reader.
#[derive(Read)]
enum Source<R> {
    File(File),
    Other(R),
}

#[derive(Read, BufRead)]
enum Lines<'a> {
    Buffered(BufReader<File>),
    Slice(&'a [u8]),
    Empty(io::Empty),
    Cursor(Cursor<String>),
}

#[derive(Write)]
enum Destination<'a> {
    File(BufWriter<File>),
    Memory(Vec<u8>),
    Sink(io::Sink),
    Boxed(Box<dyn io::Write + 'a>),
    Borrowed(&'a mut Vec<u8>),
}

#[derive(Read, Write, Seek)]
enum Storage {
    File(File),
    Memory(Cursor<Vec<u8>>),
}

#[test]
fn a_file_and_a_cursor_read_the_same_through_one_enum() {
    let dir = TempDir::new("source");
    let path = dir.file("data.txt", b"from a file\n");
    let mut sources = vec![
        Source::File(File::open(&path).unwrap()),
        Source::Other(Cursor::new(b"from a cursor\n".to_vec())),
    ];
    let mut texts = Vec::new();
    for source in &mut sources {
        let mut text = String::new();
        source.read_to_string(&mut text).unwrap();
        texts.push(text);
    }
    assert_eq!(texts, ["from a file\n", "from a cursor\n"]);

    // A reader taken by reference and `io::Repeat`, through `take`.
    let mut slice: &[u8] = b"slice";
    let mut by_ref: Source<&mut &[u8]> = Source::Other(&mut slice);
    let mut out = Vec::new();
    by_ref.read_to_end(&mut out).unwrap();
    assert_eq!(out, b"slice");
    let mut repeat = Source::Other(io::repeat(b'z')).take(4);
    out.clear();
    repeat.read_to_end(&mut out).unwrap();
    assert_eq!(out, b"zzzz");
}

#[test]
fn lines_come_from_buffered_files_slices_cursors_and_empty() {
    let dir = TempDir::new("lines");
    let path = dir.file("lines.txt", b"one\ntwo\r\nthree");
    let inputs = vec![
        Lines::Buffered(BufReader::with_capacity(4, File::open(&path).unwrap())),
        Lines::Slice(b"one\ntwo\r\nthree"),
        Lines::Cursor(Cursor::new("one\ntwo\r\nthree".to_string())),
    ];
    for input in inputs {
        let lines: Vec<String> = input.lines().map(Result::unwrap).collect();
        assert_eq!(lines, ["one", "two", "three"]);
    }

    let mut empty = Lines::Empty(io::empty());
    assert!(empty.fill_buf().unwrap().is_empty());
    let mut line = String::new();
    assert_eq!(empty.read_line(&mut line).unwrap(), 0);

    // fill_buf hands out the wrapped reader's own buffer; consume moves on.
    let mut buffered = Lines::Buffered(BufReader::with_capacity(4, File::open(&path).unwrap()));
    assert_eq!(buffered.fill_buf().unwrap(), b"one\n");
    buffered.consume(2);
    let mut until = Vec::new();
    buffered.read_until(b'\r', &mut until).unwrap();
    assert_eq!(until, b"e\ntwo\r");
    let mut exact = [0u8; 3];
    buffered.read_exact(&mut exact).unwrap();
    assert_eq!(&exact, b"\nth");
    assert!(
        buffered.read_exact(&mut [0u8; 8]).is_err(),
        "only 3 bytes left"
    );
}

#[test]
fn writes_reach_files_memory_sinks_and_boxed_writers() {
    let dir = TempDir::new("write");
    let path = dir.0.join("out.txt");
    let mut boxed_target = Vec::new();
    let mut borrowed_target = Vec::new();
    {
        let mut destinations = [
            Destination::File(BufWriter::new(File::create(&path).unwrap())),
            Destination::Memory(Vec::new()),
            Destination::Sink(io::sink()),
            Destination::Boxed(Box::new(&mut boxed_target)),
            Destination::Borrowed(&mut borrowed_target),
        ];
        for (i, d) in destinations.iter_mut().enumerate() {
            writeln!(d, "line {}", i).unwrap();
            d.write_all(b"all\n").unwrap();
            let n = d
                .write_vectored(&[io::IoSlice::new(b"vec"), io::IoSlice::new(b"tored\n")])
                .unwrap();
            // A writer may take less of a vectored write; finish it.
            d.write_all(&b"vectored\n"[n..]).unwrap();
            assert_eq!(d.write(b"").unwrap(), 0);
            d.flush().unwrap();
        }
        match &destinations[1] {
            Destination::Memory(v) => assert_eq!(v, b"line 1\nall\nvectored\n"),
            _ => unreachable!(),
        }
    }
    assert_eq!(fs::read(&path).unwrap(), b"line 0\nall\nvectored\n");
    assert_eq!(boxed_target, b"line 3\nall\nvectored\n");
    assert_eq!(borrowed_target, b"line 4\nall\nvectored\n");
}

#[test]
fn a_file_seeks_reads_and_writes_through_the_enum() {
    let dir = TempDir::new("seek");
    let path = dir.file("seek.bin", b"0123456789");
    let file = OpenOptions::new()
        .read(true)
        .write(true)
        .open(&path)
        .unwrap();
    for mut storage in [
        Storage::File(file),
        Storage::Memory(Cursor::new(b"0123456789".to_vec())),
    ] {
        assert_eq!(storage.seek(SeekFrom::End(-3)).unwrap(), 7);
        let mut tail = String::new();
        storage.read_to_string(&mut tail).unwrap();
        assert_eq!(tail, "789");
        assert_eq!(storage.seek(SeekFrom::Current(-6)).unwrap(), 4);
        storage.write_all(b"ab").unwrap();
        // The trait's defaults, built on the forwarded `seek`.
        assert_eq!(storage.stream_position().unwrap(), 6);
        storage.rewind().unwrap();
        let mut all = Vec::new();
        storage.read_to_end(&mut all).unwrap();
        assert_eq!(all, b"0123ab6789");
        assert!(storage.seek(SeekFrom::Current(-20)).is_err());
    }
    assert_eq!(fs::read(&path).unwrap(), b"0123ab6789");
}

#[test]
fn errors_of_the_wrapped_value_come_back_unchanged() {
    struct Failing;
    impl io::Read for Failing {
        fn read(&mut self, _: &mut [u8]) -> io::Result<usize> {
            Err(io::Error::new(
                io::ErrorKind::Other,
                "wrapped reader failed",
            ))
        }
    }
    let mut source = Source::Other(Failing);
    let err = source.read(&mut [0u8; 4]).unwrap_err();
    assert_eq!(err.kind(), io::ErrorKind::Other);
    assert_eq!(err.to_string(), "wrapped reader failed");

    // A full fixed buffer reports `WriteZero` from its own write_all.
    let mut space = [0u8; 2];
    let mut full = Destination::Boxed(Box::new(Cursor::new(&mut space[..])));
    let err = full.write_all(b"abc").unwrap_err();
    assert_eq!(err.kind(), io::ErrorKind::WriteZero);
}
