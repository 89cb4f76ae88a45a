use io_forward::{Read, Write};

#[derive(Read, Write)]
enum Stream {
    File(std::fs::File),
    Tcp(std::net::TcpStream),
}

#[derive(Read)]
enum Input {
    Stdin(std::io::Stdin),
}
