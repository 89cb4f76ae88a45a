// min-rustc: 1.75
#[io_forward::forwardable]
pub trait Opaque {
    fn bytes(&self) -> Option<impl Iterator<Item = u8>>;
}
