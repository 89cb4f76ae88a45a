use std::io::Cursor;

// Every fragment below except `$name:ident` reaches the derive as an
// invisible group, an empty visibility included.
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

macro_rules! with_lifetime {
    ($l:lifetime) => {
        #[derive(io_forward::Read, io_forward::Write, io_forward::Seek, io_forward::BufRead)]
        pub enum WithLifetime<$l> {
            A(&$l mut Cursor<Vec<u8>>),
        }
    };
}

with_lifetime!('q);

macro_rules! with_meta_and_path {
    ($a:meta, $p:path) => {
        #[derive(io_forward::Read, io_forward::Write, io_forward::Seek, io_forward::BufRead)]
        #[$a]
        pub enum WithMetaAndPath {
            #[$a]
            A($p),
        }
    };
}

with_meta_and_path!(doc = "x", std::io::Cursor<Vec<u8>>);

macro_rules! generic_parts {
    ($d:ty, $b:path, $e:expr, $w:ty, $l:lifetime) => {
        #[derive(io_forward::Read, io_forward::Write, io_forward::Seek, io_forward::BufRead)]
        pub enum GenericParts<T: $b + $l = $d, const N: usize = { $e }>
        where
            $w: Send,
        {
            A(std::io::Cursor<[T; N]>),
            B(Cursor<Vec<u8>>),
        }
    };
}

generic_parts!(u8, Clone, 3, Vec<T>, 'static);

macro_rules! whole_item {
    ($i:item) => {
        $i
    };
}

whole_item! {
    #[derive(io_forward::Read, io_forward::Write, io_forward::Seek, io_forward::BufRead)]
    pub enum WholeItem {
        A(Cursor<Vec<u8>>),
    }
}
