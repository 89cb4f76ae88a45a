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
pub enum VariantWithoutWith {
    #[forward(Shape)]
    A(u32),
}

#[derive(io_forward::Forward)]
#[forward(Shape, with = area)]
pub enum WithOnEnum {
    A(u32),
}

#[derive(io_forward::Forward)]
#[forward(Shape)]
pub enum BoundOnVariant {
    #[forward(Shape, with = area, bound(u32: Copy))]
    A(u32),
}

#[derive(io_forward::Forward)]
#[forward(Shape)]
pub enum NotForwarded {
    #[forward(Shape, Other, with = area)]
    A(u32),
}

#[derive(io_forward::Forward)]
#[forward(bound())]
pub enum BoundAlone {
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
