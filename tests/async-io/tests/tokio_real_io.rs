//! Real I/O through enums deriving tokio's traits, in a tokio runtime: a
//! TCP connection over loopback, an in-process duplex pipe, a file in a
//! scratch directory under the target directory, and in-memory cursors.
//! Whatever goes in at one end through the enum must come out at the other
//! end as it went in, and the other way round.
//!
//! The derives and tokio's traits are imported under the same names: a
//! derive macro and a trait live in different namespaces.

// Needs io-forward's `tokio` feature only, so that the build with that
// family alone runs it too (scripts/test.sh).
#![cfg(feature = "tokio-derives")]

use io_forward::{AsyncBufRead, AsyncRead, AsyncSeek, AsyncWrite};
use io_forward_async_tests::TempDir;
use std::io::{Cursor, SeekFrom};
use tokio::fs::File;
use tokio::io::{
    AsyncBufRead, AsyncBufReadExt, AsyncRead, AsyncReadExt, AsyncSeekExt, AsyncWrite,
    AsyncWriteExt, BufReader, DuplexStream,
};
use tokio::net::{TcpListener, TcpStream};

/// Any of the ways bytes travel, behind one type.
#[derive(AsyncRead, AsyncWrite)]
enum Connection {
    Tcp(TcpStream),
    Duplex(DuplexStream),
    File(File),
    Memory(Cursor<Vec<u8>>),
}

/// The same streams, buffered for reading lines.
#[derive(AsyncRead, AsyncBufRead)]
enum LineSource<'a> {
    Tcp(BufReader<TcpStream>),
    Duplex(BufReader<DuplexStream>),
    File(BufReader<File>),
    Memory(Cursor<Vec<u8>>),
    Slice(&'a [u8]),
}

/// What can seek.
#[derive(AsyncRead, AsyncWrite, AsyncSeek)]
enum Storage {
    File(File),
    Memory(Cursor<Vec<u8>>),
}

/// A connected pair of streams: one end, and the other.
async fn tcp_pair() -> (TcpStream, TcpStream) {
    // Loopback only, on a port the system picks.
    let listener = TcpListener::bind("127.0.0.1:0").await.unwrap();
    let address = listener.local_addr().unwrap();
    let (client, accepted) = tokio::join!(TcpStream::connect(address), listener.accept());
    (client.unwrap(), accepted.unwrap().0)
}

#[derive(Clone, Copy, Debug)]
enum Transport {
    Tcp,
    Duplex,
}

const TRANSPORTS: [Transport; 2] = [Transport::Tcp, Transport::Duplex];

/// Two connected enums, each of the transport's variant.
async fn connected(transport: Transport) -> (Connection, Connection) {
    match transport {
        Transport::Tcp => {
            let (a, b) = tcp_pair().await;
            (Connection::Tcp(a), Connection::Tcp(b))
        }
        Transport::Duplex => {
            // Smaller than what is sent: writes must wait for the reader.
            let (a, b) = tokio::io::duplex(64);
            (Connection::Duplex(a), Connection::Duplex(b))
        }
    }
}

/// Longer than the duplex pipe's buffer and not a multiple of it, and not
/// the same byte over and over, so that lost or repeated chunks show.
fn payload() -> Vec<u8> {
    (0..5000u32).map(|i| (i * 7 % 251) as u8).collect()
}

#[tokio::test]
async fn bytes_written_at_one_end_arrive_whole_at_the_other() {
    for transport in TRANSPORTS {
        let (mut near, mut far) = connected(transport).await;
        let sent = payload();
        // Both ways at once, so that neither side's buffer can fill up and
        // stall the other.
        let forth = async {
            near.write_all(&sent).await.unwrap();
            near.flush().await.unwrap();
            // The far side's read_to_end ends only when the near side has
            // shut its writing half down.
            near.shutdown().await.unwrap();
            let mut back = Vec::new();
            near.read_to_end(&mut back).await.unwrap();
            back
        };
        let back = async {
            let mut got = Vec::new();
            far.read_to_end(&mut got).await.unwrap();
            let mut reply = got.clone();
            reply.reverse();
            far.write_all(&reply).await.unwrap();
            far.shutdown().await.unwrap();
            got
        };
        let (echoed, received) = tokio::join!(forth, back);
        assert_eq!(received, sent, "{:?}: what the far end read", transport);
        let mut reversed = sent.clone();
        reversed.reverse();
        assert_eq!(echoed, reversed, "{:?}: what came back", transport);
    }
}

#[tokio::test]
async fn the_enum_talks_to_the_bare_stream_on_the_other_end() {
    // Only one end is the enum: the bytes must be the ones the plain tokio
    // types see.
    let (client, mut server) = tcp_pair().await;
    let mut client = Connection::Tcp(client);
    client.write_all(b"over tcp").await.unwrap();
    client.shutdown().await.unwrap();
    let mut got = Vec::new();
    server.read_to_end(&mut got).await.unwrap();
    assert_eq!(got, b"over tcp");
    server.write_all(b"answer").await.unwrap();
    drop(server);
    let mut answer = String::new();
    client.read_to_string(&mut answer).await.unwrap();
    assert_eq!(answer, "answer");

    let (near, mut far) = tokio::io::duplex(8);
    let mut near = Connection::Duplex(near);
    let writer = async {
        near.write_all(b"through a pipe smaller than the text")
            .await
            .unwrap();
        near.shutdown().await.unwrap();
    };
    let mut got = Vec::new();
    let reader = far.read_to_end(&mut got);
    let (_, read) = tokio::join!(writer, reader);
    read.unwrap();
    assert_eq!(got, b"through a pipe smaller than the text");
}

#[tokio::test]
async fn lines_come_through_each_buffered_variant() {
    const TEXT: &[u8] = b"first\nsecond line\r\n\nlast without newline";
    const LINES: [&str; 4] = ["first\n", "second line\r\n", "\n", "last without newline"];

    let dir = TempDir::new(env!("CARGO_TARGET_TMPDIR"), "tokio-lines");
    let path = dir.path("lines.txt");
    std::fs::write(&path, TEXT).unwrap();

    let (mut tcp_writer, tcp_reader) = tcp_pair().await;
    tcp_writer.write_all(TEXT).await.unwrap();
    tcp_writer.shutdown().await.unwrap();
    let (mut duplex_writer, duplex_reader) = tokio::io::duplex(TEXT.len());
    duplex_writer.write_all(TEXT).await.unwrap();
    drop(duplex_writer);

    let sources = vec![
        // A buffer smaller than a line: read_line must refill through the
        // wrapped reader.
        LineSource::Tcp(BufReader::with_capacity(3, tcp_reader)),
        LineSource::Duplex(BufReader::new(duplex_reader)),
        LineSource::File(BufReader::with_capacity(
            4,
            File::open(&path).await.unwrap(),
        )),
        LineSource::Memory(Cursor::new(TEXT.to_vec())),
        LineSource::Slice(TEXT),
    ];
    for (i, mut source) in sources.into_iter().enumerate() {
        let mut lines = Vec::new();
        loop {
            let mut line = String::new();
            if source.read_line(&mut line).await.unwrap() == 0 {
                break;
            }
            lines.push(line);
        }
        assert_eq!(lines, LINES, "source {}", i);
    }

    // fill_buf hands out the wrapped reader's buffer; consume moves on in
    // it, and what is left reads on from there.
    let mut file = LineSource::File(BufReader::with_capacity(
        4,
        File::open(&path).await.unwrap(),
    ));
    assert_eq!(file.fill_buf().await.unwrap(), b"firs");
    file.consume(2);
    assert_eq!(file.fill_buf().await.unwrap(), b"rs");
    let mut until = Vec::new();
    file.read_until(b' ', &mut until).await.unwrap();
    assert_eq!(until, b"rst\nsecond ");
    let mut rest = Vec::new();
    file.read_to_end(&mut rest).await.unwrap();
    assert_eq!(rest, &TEXT[until.len() + 2..]);
}

#[tokio::test]
async fn a_file_and_a_cursor_seek_read_and_write_alike() {
    let dir = TempDir::new(env!("CARGO_TARGET_TMPDIR"), "tokio-seek");
    let path = dir.path("seek.bin");
    std::fs::write(&path, b"0123456789").unwrap();
    let file = tokio::fs::OpenOptions::new()
        .read(true)
        .write(true)
        .open(&path)
        .await
        .unwrap();
    let storages = vec![
        Storage::File(file),
        Storage::Memory(Cursor::new(b"0123456789".to_vec())),
    ];
    let mut results = Vec::new();
    for mut storage in storages {
        assert_eq!(storage.seek(SeekFrom::End(-3)).await.unwrap(), 7);
        let mut tail = String::new();
        storage.read_to_string(&mut tail).await.unwrap();
        assert_eq!(tail, "789");
        assert_eq!(storage.seek(SeekFrom::Current(-6)).await.unwrap(), 4);
        storage.write_all(b"ab").await.unwrap();
        // A tokio file writes in the background: flush before asking where
        // it stands.
        storage.flush().await.unwrap();
        assert_eq!(storage.stream_position().await.unwrap(), 6);
        storage.rewind().await.unwrap();
        let mut all = Vec::new();
        storage.read_to_end(&mut all).await.unwrap();
        // Seeking before the start is the wrapped value's error.
        assert!(storage.seek(SeekFrom::Current(-20)).await.is_err());
        storage.shutdown().await.unwrap();
        results.push(all);
    }
    assert_eq!(results, [b"0123ab6789".to_vec(), b"0123ab6789".to_vec()]);
    assert_eq!(std::fs::read(&path).unwrap(), b"0123ab6789");
}

#[tokio::test]
async fn a_file_written_through_the_enum_holds_the_bytes() {
    let dir = TempDir::new(env!("CARGO_TARGET_TMPDIR"), "tokio-file");
    let path = dir.path("out.bin");
    let sent = payload();
    let mut out = Connection::File(File::create(&path).await.unwrap());
    for chunk in sent.chunks(777) {
        out.write_all(chunk).await.unwrap();
    }
    // tokio's file finishes its last write on shutdown (which flushes).
    out.shutdown().await.unwrap();
    drop(out);
    assert_eq!(std::fs::read(&path).unwrap(), sent);

    let mut back = Connection::File(File::open(&path).await.unwrap());
    let mut got = Vec::new();
    back.read_to_end(&mut got).await.unwrap();
    assert_eq!(got, sent);

    let mut memory = Connection::Memory(Cursor::new(Vec::new()));
    memory.write_all(&sent).await.unwrap();
    match memory {
        Connection::Memory(cursor) => assert_eq!(cursor.into_inner(), sent),
        _ => unreachable!(),
    }
}

/// The enum is usable wherever tokio wants its traits: as a generic
/// argument, as a trait object, and through tokio's own helpers.
#[tokio::test]
async fn the_enum_works_with_tokio_helpers_and_trait_objects() {
    async fn pump<R, W>(reader: &mut R, writer: &mut W) -> u64
    where
        R: AsyncRead + Unpin + ?Sized,
        W: AsyncWrite + Unpin + ?Sized,
    {
        tokio::io::copy(reader, writer).await.unwrap()
    }

    let mut from = Connection::Memory(Cursor::new(payload()));
    let (near, mut far) = tokio::io::duplex(100);
    let mut to = Connection::Duplex(near);
    let copy = async {
        let n = pump(&mut from, &mut to).await;
        to.shutdown().await.unwrap();
        n
    };
    let mut got = Vec::new();
    let (n, read) = tokio::join!(copy, far.read_to_end(&mut got));
    read.unwrap();
    assert_eq!(n as usize, payload().len());
    assert_eq!(got, payload());

    let mut boxed: Box<dyn AsyncBufRead + Unpin + Send> =
        Box::new(LineSource::Memory(Cursor::new(b"one\ntwo\n".to_vec())));
    let mut line = String::new();
    boxed.read_line(&mut line).await.unwrap();
    assert_eq!(line, "one\n");
}
