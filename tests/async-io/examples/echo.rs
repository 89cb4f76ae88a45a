//! A line echo server and its client on one machine, whose connections are
//! one enum of a TCP stream over loopback and an in-memory pipe: the server
//! and the client are written once, against the enum, and run over both.
//!
//! ```text
//! cargo run --example echo [--config debian-sources.toml --offline] [-- tcp|memory ...]
//! ```
//!
//! Each transport given (both by default) gets a server task that answers
//! every line with the same line, numbered, and a client that sends a few
//! lines and checks every answer; the exit status is 0 only if every answer
//! came back as it should.

use io_forward::{AsyncRead, AsyncWrite};
use std::io;
use tokio::io::{AsyncBufReadExt, AsyncWriteExt, BufReader, DuplexStream};
use tokio::net::{TcpListener, TcpStream};

/// Either end of a connection, whatever carries it.
#[derive(AsyncRead, AsyncWrite)]
enum Connection {
    Tcp(TcpStream),
    Memory(DuplexStream),
}

/// Answers each line with its number and the line, until the client shuts
/// its side down; returns how many lines it answered.
async fn serve(connection: Connection) -> io::Result<usize> {
    // A BufReader around the enum reads lines and still writes through.
    let mut connection = BufReader::new(connection);
    let mut line = String::new();
    let mut count = 0;
    while connection.read_line(&mut line).await? != 0 {
        count += 1;
        let answer = format!("{} {}", count, line);
        connection.write_all(answer.as_bytes()).await?;
        connection.flush().await?;
        line.clear();
    }
    connection.shutdown().await?;
    Ok(count)
}

/// Sends each line, reads its answer, and checks it.
async fn talk(connection: Connection, lines: &[&str]) -> io::Result<()> {
    let mut connection = BufReader::new(connection);
    for (i, text) in lines.iter().enumerate() {
        connection
            .write_all(format!("{}\n", text).as_bytes())
            .await?;
        connection.flush().await?;
        let mut answer = String::new();
        connection.read_line(&mut answer).await?;
        let expected = format!("{} {}\n", i + 1, text);
        if answer != expected {
            return Err(io::Error::new(
                io::ErrorKind::InvalidData,
                format!("sent {:?}, got back {:?}", text, answer),
            ));
        }
    }
    connection.shutdown().await?;
    // The server shuts down after the last answer: nothing may follow.
    let mut rest = String::new();
    connection.read_line(&mut rest).await?;
    if !rest.is_empty() {
        return Err(io::Error::new(
            io::ErrorKind::InvalidData,
            format!("unexpected text after the last answer: {:?}", rest),
        ));
    }
    Ok(())
}

/// A connected pair over the transport: the server's end and the client's.
async fn connect(transport: &str) -> io::Result<(Connection, Connection)> {
    match transport {
        "tcp" => {
            // Loopback only, on a port the system picks.
            let listener = TcpListener::bind("127.0.0.1:0").await?;
            let address = listener.local_addr()?;
            let (client, accepted) = tokio::join!(TcpStream::connect(address), listener.accept());
            Ok((Connection::Tcp(accepted?.0), Connection::Tcp(client?)))
        }
        "memory" => {
            let (server, client) = tokio::io::duplex(16);
            Ok((Connection::Memory(server), Connection::Memory(client)))
        }
        other => Err(io::Error::new(
            io::ErrorKind::InvalidInput,
            format!("unknown transport {:?} (expected tcp or memory)", other),
        )),
    }
}

#[tokio::main(flavor = "current_thread")]
async fn main() {
    let mut transports: Vec<String> = std::env::args().skip(1).collect();
    if transports.is_empty() {
        transports = vec!["tcp".into(), "memory".into()];
    }
    let lines = [
        "hello",
        "a line longer than the in-memory pipe holds at once",
        "",
        "last",
    ];
    let mut failed = false;
    for transport in &transports {
        let result = async {
            let (server, client) = connect(transport).await?;
            let server = tokio::spawn(serve(server));
            talk(client, &lines).await?;
            server
                .await
                .map_err(|e| io::Error::new(io::ErrorKind::Other, e))?
        }
        .await;
        match result {
            Ok(count) if count == lines.len() => {
                println!("{}: {} lines echoed", transport, count)
            }
            Ok(count) => {
                eprintln!(
                    "{}: the server answered {} lines of {}",
                    transport,
                    count,
                    lines.len()
                );
                failed = true;
            }
            Err(e) => {
                eprintln!("{}: {}", transport, e);
                failed = true;
            }
        }
    }
    if failed {
        std::process::exit(1);
    }
}
