// Built without the `tokio` and `futures-io` features: each async derive,
// and the attributes that come with them, is one error naming its feature,
// and nothing follows from the helper attribute or the item.
use std::io::Cursor;

#[derive(io_forward::Read, io_forward::AsyncRead)]
#[io_forward(tokio = "tokio")]
enum Tokio {
    A(Cursor<Vec<u8>>),
}

#[derive(io_forward::FuturesAsyncWrite)]
enum Futures {
    A(Vec<u8>),
}

#[io_forward::pinned]
#[derive(io_forward::Write)]
enum Pinned {
    A(Vec<u8>),
}

fn main() {
    // The item and its std derives are still there.
    let _ = std::io::Read::read(&mut Tokio::A(Cursor::new(Vec::new())), &mut [0; 1]);
    let _ = std::io::Write::flush(&mut Pinned::A(Vec::new()));
    let _ = Futures::A(Vec::new());
}
