// Items no `match` can forward, each refused where it is written.

#[io_forward::forwardable]
pub trait Constant {
    const ID: u32;
}

#[io_forward::forwardable]
pub trait Constructor {
    fn new(value: u8) -> Self;
}

#[io_forward::forwardable]
pub trait Boxed {
    fn consume(self: Box<Self>) -> u8;
}

#[io_forward::forwardable]
pub trait Shared {
    fn share(self: &std::rc::Rc<Self>);
}

macro_rules! items {
    () => {};
}

#[io_forward::forwardable]
pub trait WithMacro {
    fn f(&self);
    items!();
}

// With defaults they are kept, and the rest is forwarded.
#[io_forward::forwardable]
pub trait Defaults {
    const ID: u32 = 1;
    fn new() -> u8 {
        0
    }
    fn by_box(self: Box<Self>) -> u8 {
        1
    }
    fn get(&self) -> u8;
}
