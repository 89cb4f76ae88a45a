#[io_forward(tokio = "_")] enum E { A(u8) }
