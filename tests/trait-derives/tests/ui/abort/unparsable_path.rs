#[derive(io_forward_trait_derives::UnparsablePath)]
enum E {
    A(u8),
}
