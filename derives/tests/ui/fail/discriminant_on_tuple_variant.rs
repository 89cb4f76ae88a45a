// min-rustc: 1.66
#[derive(io_forward::Read)]
#[repr(u8)]
enum Tuple {
    A(u8) = 1,
}
