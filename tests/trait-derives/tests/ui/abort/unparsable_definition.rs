#[derive(io_forward_trait_derives::UnparsableDefinition)]
enum E {
    A(u8),
}
