// Built without the `forward` feature: the attribute and the derive of
// trait forwarding are each one error naming the feature, and nothing
// follows from the helper attribute or the trait, which stays.
#[io_forward::forwardable]
pub trait Shape {
    fn area(&self) -> u32;
}

impl Shape for u8 {
    fn area(&self) -> u32 {
        1
    }
}

#[derive(io_forward::Forward)]
#[forward(Shape)]
pub enum Shapes {
    A(u8),
}

fn main() {
    let _ = Shape::area(&1u8);
    let _ = Shapes::A(1);
}
