#[derive(io_forward_trait_derives::BadAssociatedTypeName)]
enum E {
    A(u8),
}
