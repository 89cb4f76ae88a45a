// not compared with rustc: its lexer errors carry codes and notes of their own
#[derive(io_forward::Read)]
enum E {
    A(u8),
}

const S: &str = "never closed;
