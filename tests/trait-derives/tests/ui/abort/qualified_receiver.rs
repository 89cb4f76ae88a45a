#[derive(io_forward_trait_derives::QualifiedReceiver)]
enum E {
    A(u8),
}
