use io_forward::{Read, Write};

#[derive(Read)]
enum Good {
    A(std::fs::File),
}

// Both derives report the same error at the same place: it is shown once.
#[derive(Read, Write)]
enum Bad {
    A(u8),
    B,
}

#[derive(Read)]
struct NotAnEnum(u8);
