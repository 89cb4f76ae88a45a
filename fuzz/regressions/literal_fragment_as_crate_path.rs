#[io_forward(tokio = $["tok"])] enum E { A(u8) }
