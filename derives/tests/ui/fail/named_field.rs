use io_forward::Read;

#[derive(Read)]
enum One {
    A { x: u8 },
}

#[derive(Read)]
enum TrailingComma {
    /// Marked from here.
    A {
        x: u8,
    },
}
