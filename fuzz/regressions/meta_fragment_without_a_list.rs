#[$[io_forward]] enum E { A(u8) }
