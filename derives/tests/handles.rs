//! The I/O handle derives on real descriptors: a file, a TCP stream on
//! 127.0.0.1, a Unix stream and standard input, each variant's descriptor
//! the one its value holds, and a write through the borrowed descriptor
//! reaching the peer. The Windows derives are built for Windows by
//! build_matrix.rs; on Unix they are an error, checked by the UI fixtures.
//!
//! Nothing here may need a newer standard library than Rust 1.63.
#![cfg(unix)]

use std::fs::File;
use std::io::{Read, Write};
use std::net::{TcpListener, TcpStream};
use std::os::unix::io::{AsFd, AsRawFd, BorrowedFd, FromRawFd, RawFd};
use std::os::unix::net::UnixStream;

#[derive(io_forward::AsFd, io_forward::AsRawFd)]
enum Handle {
    File(File),
    Tcp(TcpStream),
    Unix(UnixStream),
    Stdin(std::io::Stdin),
}

/// Through a type parameter, the impls bound it by the traits.
#[derive(io_forward::AsFd, io_forward::AsRawFd)]
enum Either<L, R> {
    Left(L),
    Right(R),
}

/// A connected pair of TCP streams on the loopback address.
fn tcp_pair() -> (TcpStream, TcpStream) {
    let listener = TcpListener::bind("127.0.0.1:0").unwrap();
    let client = TcpStream::connect(listener.local_addr().unwrap()).unwrap();
    let (server, _) = listener.accept().unwrap();
    (client, server)
}

/// Writes `bytes` through a borrowed descriptor, as a system call that takes
/// one would: a `File` made from a duplicate of it, which closes only that.
fn write_through(fd: BorrowedFd<'_>, bytes: &[u8]) {
    let mut file = File::from(fd.try_clone_to_owned().unwrap());
    file.write_all(bytes).unwrap();
}

#[test]
fn each_variant_gives_its_own_values_descriptor() {
    let file = File::open(env!("CARGO_MANIFEST_DIR")).unwrap();
    let (tcp, _tcp_peer) = tcp_pair();
    let (unix, _unix_peer) = UnixStream::pair().unwrap();
    let expected: [RawFd; 4] = [
        file.as_raw_fd(),
        tcp.as_raw_fd(),
        unix.as_raw_fd(),
        std::io::stdin().as_raw_fd(),
    ];
    let handles = [
        Handle::File(file),
        Handle::Tcp(tcp),
        Handle::Unix(unix),
        Handle::Stdin(std::io::stdin()),
    ];
    // Distinct descriptors, so that an arm forwarding to the wrong value
    // could not pass.
    for (i, a) in expected.iter().enumerate() {
        assert!(!expected[i + 1..].contains(a), "{:?}", expected);
    }
    for (handle, want) in handles.iter().zip(expected) {
        assert_eq!(handle.as_fd().as_raw_fd(), want);
        assert_eq!(handle.as_raw_fd(), want);
    }
}

#[test]
fn a_write_through_the_borrowed_descriptor_reaches_the_peer() {
    let (client, mut server) = tcp_pair();
    let handle = Handle::Tcp(client);
    write_through(handle.as_fd(), b"through the enum");
    drop(handle);
    let mut received = Vec::new();
    server.read_to_end(&mut received).unwrap();
    assert_eq!(received, b"through the enum");
}

#[test]
fn generic_variants_forward_to_their_parameters() {
    let (tcp, mut tcp_peer) = tcp_pair();
    let (unix, mut unix_peer) = UnixStream::pair().unwrap();
    let (tcp_fd, unix_fd) = (tcp.as_raw_fd(), unix.as_raw_fd());
    let left: Either<TcpStream, UnixStream> = Either::Left(tcp);
    let right: Either<TcpStream, UnixStream> = Either::Right(unix);
    assert_eq!(
        (left.as_raw_fd(), right.as_fd().as_raw_fd()),
        (tcp_fd, unix_fd)
    );
    write_through(left.as_fd(), b"tcp");
    write_through(right.as_fd(), b"unix");
    drop((left, right));
    let mut got = (String::new(), String::new());
    tcp_peer.read_to_string(&mut got.0).unwrap();
    unix_peer.read_to_string(&mut got.1).unwrap();
    assert_eq!(got, ("tcp".to_string(), "unix".to_string()));
}

/// The raw descriptor is the one the borrowed descriptor names: a `File`
/// taken over from it reads what the peer wrote.
#[test]
fn the_raw_descriptor_reads_what_the_peer_wrote() {
    let (mut unix_peer, unix) = UnixStream::pair().unwrap();
    let handle = Handle::Unix(unix);
    unix_peer.write_all(b"ping").unwrap();
    drop(unix_peer);
    let fd = handle.as_raw_fd();
    // Safety: `handle` owns `fd` and is forgotten, so only `file` closes it.
    let mut file = unsafe { File::from_raw_fd(fd) };
    std::mem::forget(handle);
    let mut got = String::new();
    file.read_to_string(&mut got).unwrap();
    assert_eq!(got, "ping");
}
