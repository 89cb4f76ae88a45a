use io_forward::{BufRead, Read, Seek, Write};
use std::io::Read;

pub fn read_one(r: &mut dyn Read) -> std::io::Result<usize> {
    r.read(&mut [0])
}

#[derive(Read)]
enum ByRead {
    A,
}

#[derive(Write)]
enum ByWrite {
    A,
}

#[derive(Seek)]
enum BySeek {
    A,
}

#[derive(BufRead)]
enum ByBufRead {
    A,
}

#[derive(io_forward::Read)]
enum ByPath {
    A,
}

// Four identical errors at one place: rustc shows one.
#[derive(Read, Write, Seek, BufRead)]
enum AllFour {
    A = 1,
}
