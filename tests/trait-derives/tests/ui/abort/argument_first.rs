#[derive(io_forward_trait_derives::ArgumentFirst)]
enum E {
    A(u8),
}
