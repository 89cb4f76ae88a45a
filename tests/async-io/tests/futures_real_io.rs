//! Real I/O through enums deriving futures-io's traits, driven by
//! `futures::executor::block_on`: futures' in-memory cursor, and standard
//! files and cursors made asynchronous by `AllowStdIo`. What goes in
//! through the enum must be what the wrapped value holds afterwards, and
//! what is read through it must be what the wrapped value held.

// Needs io-forward's `futures-io` feature only, so that the build with that
// family alone runs it too (scripts/test.sh).
#![cfg(feature = "futures-derives")]

use futures::executor::block_on;
use futures::io::{AllowStdIo, AsyncBufReadExt, AsyncReadExt, AsyncSeekExt, AsyncWriteExt, Cursor};
use io_forward::{FuturesAsyncBufRead, FuturesAsyncRead, FuturesAsyncSeek, FuturesAsyncWrite};
use io_forward_async_tests::TempDir;
use std::io::{self, BufReader, SeekFrom};

#[derive(FuturesAsyncRead, FuturesAsyncWrite, FuturesAsyncSeek)]
enum Storage {
    Memory(Cursor<Vec<u8>>),
    File(AllowStdIo<std::fs::File>),
    Std(AllowStdIo<io::Cursor<Vec<u8>>>),
}

#[derive(FuturesAsyncRead, FuturesAsyncBufRead)]
enum Lines<'a> {
    Memory(Cursor<Vec<u8>>),
    File(AllowStdIo<BufReader<std::fs::File>>),
    Slice(&'a [u8]),
}

/// Which variant a case builds, over what starting contents.
#[derive(Clone, Copy, Debug)]
enum Kind {
    Memory,
    File,
    Std,
}

const KINDS: [Kind; 3] = [Kind::Memory, Kind::File, Kind::Std];

fn storage(kind: Kind, dir: &TempDir, contents: &[u8]) -> Storage {
    match kind {
        Kind::Memory => Storage::Memory(Cursor::new(contents.to_vec())),
        Kind::File => {
            let path = dir.path("storage.bin");
            std::fs::write(&path, contents).unwrap();
            let file = std::fs::OpenOptions::new()
                .read(true)
                .write(true)
                .open(&path)
                .unwrap();
            Storage::File(AllowStdIo::new(file))
        }
        Kind::Std => Storage::Std(AllowStdIo::new(io::Cursor::new(contents.to_vec()))),
    }
}

/// What the wrapped value holds, read back past the enum.
fn contents(storage: Storage, dir: &TempDir) -> Vec<u8> {
    match storage {
        Storage::Memory(c) => c.into_inner(),
        Storage::File(_) => std::fs::read(dir.path("storage.bin")).unwrap(),
        Storage::Std(c) => c.into_inner().into_inner(),
    }
}

#[test]
fn each_storage_seeks_reads_and_writes_through_the_enum() {
    for kind in KINDS {
        let dir = TempDir::new(env!("CARGO_TARGET_TMPDIR"), &format!("futures-{:?}", kind));
        let mut s = storage(kind, &dir, b"0123456789");
        block_on(async {
            assert_eq!(s.seek(SeekFrom::End(-3)).await.unwrap(), 7, "{:?}", kind);
            let mut tail = String::new();
            s.read_to_string(&mut tail).await.unwrap();
            assert_eq!(tail, "789", "{:?}", kind);
            assert_eq!(
                s.seek(SeekFrom::Current(-6)).await.unwrap(),
                4,
                "{:?}",
                kind
            );
            s.write_all(b"ab").await.unwrap();
            s.flush().await.unwrap();
            assert_eq!(s.seek(SeekFrom::Current(0)).await.unwrap(), 6, "{:?}", kind);
            s.seek(SeekFrom::Start(0)).await.unwrap();
            let mut all = Vec::new();
            s.read_to_end(&mut all).await.unwrap();
            assert_eq!(all, b"0123ab6789", "{:?}", kind);
            // Past the end, then back: a write there must land where the
            // wrapped value says.
            s.seek(SeekFrom::End(2)).await.unwrap();
            s.write_all(b"!").await.unwrap();
            assert!(s.seek(SeekFrom::Current(-100)).await.is_err(), "{:?}", kind);
            s.close().await.unwrap();
        });
        assert_eq!(contents(s, &dir), b"0123ab6789\0\0!", "{:?}", kind);
    }
}

#[test]
fn long_writes_arrive_whole_in_every_storage() {
    let sent: Vec<u8> = (0..5000u32).map(|i| (i * 13 % 241) as u8).collect();
    for kind in KINDS {
        let dir = TempDir::new(
            env!("CARGO_TARGET_TMPDIR"),
            &format!("futures-long-{:?}", kind),
        );
        let mut s = storage(kind, &dir, b"");
        block_on(async {
            for chunk in sent.chunks(333) {
                s.write_all(chunk).await.unwrap();
            }
            // Vectored writes may take only part: finish with write_all.
            let pieces = [io::IoSlice::new(b"vec"), io::IoSlice::new(b"tored")];
            let n = s.write_vectored(&pieces).await.unwrap();
            s.write_all(&b"vectored"[n..]).await.unwrap();
            s.flush().await.unwrap();
            s.seek(SeekFrom::Start(0)).await.unwrap();
            let mut back = Vec::new();
            s.read_to_end(&mut back).await.unwrap();
            assert_eq!(back.len(), sent.len() + 8, "{:?}", kind);
            assert!(
                back.starts_with(&sent) && back.ends_with(b"vectored"),
                "{:?}",
                kind
            );
        });
        let mut expected = sent.clone();
        expected.extend_from_slice(b"vectored");
        assert_eq!(contents(s, &dir), expected, "{:?}", kind);
    }
}

#[test]
fn lines_come_through_each_buffered_variant() {
    const TEXT: &[u8] = b"first\nsecond line\r\n\nlast without newline";
    const LINES: [&str; 4] = ["first\n", "second line\r\n", "\n", "last without newline"];
    let dir = TempDir::new(env!("CARGO_TARGET_TMPDIR"), "futures-lines");
    let path = dir.path("lines.txt");
    std::fs::write(&path, TEXT).unwrap();

    let sources = vec![
        Lines::Memory(Cursor::new(TEXT.to_vec())),
        // A buffer smaller than a line: read_line must refill through the
        // wrapped reader.
        Lines::File(AllowStdIo::new(BufReader::with_capacity(
            3,
            std::fs::File::open(&path).unwrap(),
        ))),
        Lines::Slice(TEXT),
    ];
    for (i, mut source) in sources.into_iter().enumerate() {
        let lines = block_on(async {
            let mut lines = Vec::new();
            loop {
                let mut line = String::new();
                if source.read_line(&mut line).await.unwrap() == 0 {
                    break lines;
                }
                lines.push(line);
            }
        });
        assert_eq!(lines, LINES, "source {}", i);
    }

    // fill_buf is the wrapped reader's own buffer, consume moves on in it.
    let mut file = Lines::File(AllowStdIo::new(BufReader::with_capacity(
        4,
        std::fs::File::open(&path).unwrap(),
    )));
    block_on(async {
        assert_eq!(file.fill_buf().await.unwrap(), b"firs");
        file.consume_unpin(2);
        assert_eq!(file.fill_buf().await.unwrap(), b"rs");
        let mut until = Vec::new();
        file.read_until(b' ', &mut until).await.unwrap();
        assert_eq!(until, b"rst\nsecond ");
        let mut rest = Vec::new();
        file.read_to_end(&mut rest).await.unwrap();
        assert_eq!(rest, &TEXT[until.len() + 2..]);
    });
}

#[test]
fn futures_helpers_take_the_enum_as_reader_and_writer() {
    // `futures::io::copy` and `copy_buf` are generic over the traits: the
    // enum goes in as it is.
    let mut from = Lines::Memory(Cursor::new(b"copied\nacross".to_vec()));
    let mut to = Storage::Std(AllowStdIo::new(io::Cursor::new(Vec::new())));
    let n = block_on(futures::io::copy_buf(&mut from, &mut to)).unwrap();
    assert_eq!(n, 13);
    match to {
        Storage::Std(c) => assert_eq!(c.into_inner().into_inner(), b"copied\nacross"),
        _ => unreachable!(),
    }

    let mut slice = Lines::Slice(b"from a slice");
    let mut out = Storage::Memory(Cursor::new(Vec::new()));
    block_on(futures::io::copy(&mut slice, &mut out)).unwrap();
    match out {
        Storage::Memory(c) => assert_eq!(c.into_inner(), b"from a slice"),
        _ => unreachable!(),
    }
}
