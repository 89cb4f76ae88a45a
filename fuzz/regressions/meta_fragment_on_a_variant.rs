enum E { #[$[io_forward(tokio = "tok")]] A(u8) }
