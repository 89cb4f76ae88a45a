use std::io::Cursor;

#[derive(io_forward::Read, io_forward::Write, io_forward::Seek, io_forward::BufRead)]
pub(crate) enum InCrate {
    A(Cursor<Vec<u8>>),
}

pub mod outer {
    pub mod inner {
        use std::io::Cursor;

        #[derive(io_forward::Read, io_forward::Write)]
        pub(super) enum InSuper {
            A(Cursor<Vec<u8>>),
        }

        #[derive(io_forward::Read, io_forward::Seek, io_forward::BufRead)]
        pub(in crate::outer) enum InPath {
            A(Cursor<Vec<u8>>),
        }

        #[derive(io_forward::Read)]
        pub(self) enum InSelf {
            A(Cursor<Vec<u8>>),
        }
    }
}
