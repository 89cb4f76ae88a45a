use io_forward::Read;

#[derive(Read)]
enum Unnamed {
    A(u8, u16),
}

#[derive(Read)]
enum Named {
    A { x: u8, y: u16 },
}

#[derive(Read)]
enum Attributed {
    #[doc(hidden)]
    A(
        u8,
        u16,
    ),
}
