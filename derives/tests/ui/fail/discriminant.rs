use io_forward::Read;

const fn f<T, U>() -> isize {
    0
}

#[derive(Read)]
enum Literal {
    A = 1,
}

#[derive(Read)]
enum Sum {
    A = 1 + 2,
}

#[derive(Read)]
enum Turbofish {
    A = f::<u8, u16>(),
}

#[derive(Read)]
enum Block {
    A = {
        7
    },
}

// Joint `>>>` and `<<`, and commas inside nested turbofishes.
#[derive(Read)]
enum Tokens {
    A = f::<Vec<u8>, Vec<Vec<u8>>>() + (1 << 2) + (1 < 2) as isize,
}

#[derive(Read)]
enum Attributed {
    #[doc(hidden)]
    A = -1,
}
