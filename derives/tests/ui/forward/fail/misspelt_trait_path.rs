// min-rustc: 1.95
// A path that names nothing: rustc's unresolved import at the path, with its
// suggestion (which 1.63 does not make), and io-forward's error, since the
// path names no forwardable trait either.
mod plain {
    #[io_forward::forwardable]
    pub trait Plain {
        fn plain(&self) -> u8;
    }
}

#[derive(io_forward::Forward)]
#[forward(plain::Plian)]
pub enum Misspelt {
    Number(u8),
}
