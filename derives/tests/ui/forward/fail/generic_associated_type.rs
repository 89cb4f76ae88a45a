// min-rustc: 1.65
#[io_forward::forwardable]
pub trait Lend {
    type Item<'a>
    where
        Self: 'a;
    fn lend(&mut self) -> Self::Item<'_>;
}
