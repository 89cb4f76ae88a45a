// min-rustc: 1.95
// A wrapped type without the trait is rustc's own error; so is a missing
// supertrait impl.
#[io_forward::forwardable]
pub trait Shape: std::fmt::Debug {
    fn area(&self) -> u32;
}

#[derive(Debug)]
pub struct Square;
impl Shape for Square {
    fn area(&self) -> u32 {
        1
    }
}

#[derive(io_forward::Forward)]
#[forward(Shape)]
pub enum Figure {
    Square(Square),
    Number(u32),
}
