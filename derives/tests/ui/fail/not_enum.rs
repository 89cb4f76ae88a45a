#[derive(io_forward::Read)]
struct Tuple(u8);

/// Only the keyword is marked, not what comes before it.
#[derive(io_forward::Read)]
#[repr(C)]
pub struct Named {
    a: u8,
}

#[derive(io_forward::Read)]
union Union {
    a: u8,
}
