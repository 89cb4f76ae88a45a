#[derive(io_forward_trait_derives::NoInputs)]
enum E {
    A(u8),
}
