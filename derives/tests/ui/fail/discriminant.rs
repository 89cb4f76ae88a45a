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
