#[derive(io_forward_trait_derives::MethodWithBody)]
enum E {
    A(u8),
}
