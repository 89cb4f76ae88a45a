//! On a Unix target, each Windows derive is one error that names the
//! platform, and nothing about the paths that do not exist here.
#[derive(io_forward::AsHandle, io_forward::AsRawHandle)]
enum File {
    A(std::fs::File),
}

#[derive(io_forward::AsSocket, io_forward::AsRawSocket)]
enum Socket {
    A(std::net::TcpStream),
}
