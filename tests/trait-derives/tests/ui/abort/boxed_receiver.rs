#[derive(io_forward_trait_derives::BoxedReceiver)]
enum E {
    A(u8),
}
