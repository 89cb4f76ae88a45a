#[derive(io_forward_trait_derives::SecondReceiver)]
enum E {
    A(u8),
}
