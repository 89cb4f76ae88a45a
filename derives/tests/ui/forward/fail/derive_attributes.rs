#[io_forward::forwardable]
pub trait Shape {
    fn area(&self) -> u32;
}

#[derive(io_forward::Forward)]
pub enum Unnamed {
    A(u32),
}

#[derive(io_forward::Forward)]
#[forward(Shape<u8>)]
pub enum WithArguments {
    A(u32),
}

#[derive(io_forward::Forward)]
#[forward()]
pub enum Empty {
    A(u32),
}

#[derive(io_forward::Forward)]
#[forward(Shape Shape)]
pub enum NoComma {
    A(u32),
}

#[derive(io_forward::Forward)]
#[forward(Shape)]
pub enum OnVariant {
    #[forward(Shape)]
    A(u32),
}

#[derive(io_forward::Forward)]
#[forward(Shape)]
pub struct NotAnEnum(u32);

#[derive(io_forward::Forward)]
#[forward(Shape)]
pub enum TwoFields {
    A(u32, u32),
}
