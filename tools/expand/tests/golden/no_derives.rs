#[derive(Debug, Clone)]
enum Plain {
    A(u8),
}
