#[io_forward::forwardable(remote = "std::fmt::Display")]
pub trait Display {
    fn fmt(&self, f: &mut std::fmt::Formatter<'_>) -> std::fmt::Result;
}

#[io_forward::forwardable(local)]
pub trait Local {
    fn f(&self);
}

#[io_forward::forwardable(remote = ::std::convert::AsRef<[u8]>)]
pub trait AsRef {
    fn as_ref(&self) -> &[u8];
}

#[io_forward::forwardable]
pub struct NotATrait;
