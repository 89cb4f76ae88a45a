use io_forward::{AsFd, AsHandle};
use std::fs::File;
use std::net::TcpStream;

// On a Unix host, the Unix derive's impl is kept (without its `#[cfg]`, which
// holds, as the compiler prints it), and the Windows derive's impl is dropped
// for the error that names its platform.
#[derive(AsFd, AsHandle)]
enum Handle {
    File(File),
    Tcp(TcpStream),
}
