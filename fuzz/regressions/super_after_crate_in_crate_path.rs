#[io_forward(futures_io = "crate::super::f")] enum E { A(u8) }
