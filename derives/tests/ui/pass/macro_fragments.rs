use std::io::Cursor;

// A `$v:vis` fragment reaches the derive as an invisible group, even when
// it is empty.
macro_rules! with_visibility {
    ($v:vis $name:ident) => {
        #[derive(io_forward::Read, io_forward::Write, io_forward::Seek, io_forward::BufRead)]
        $v enum $name {
            A(Cursor<Vec<u8>>),
        }
    };
}

with_visibility!(pub Public);
with_visibility!(pub(crate) InCrate);
with_visibility!(Private);
