use io_forward::Read;

macro_rules! with_variants {
    ($name:ident { $($body:tt)* }) => {
        #[derive(Read)]
        enum $name { $($body)* }
    };
}

with_variants!(FromInvocation { A(u8), B });

macro_rules! pair_of {
    ($t:ty) => {
        #[derive(Read)]
        enum Pair {
            A($t),
            B($t, $t),
        }
    };
}

pair_of!(Vec<u8>);

macro_rules! discriminant {
    ($e:expr) => {
        #[derive(Read)]
        enum Discriminant {
            A = $e,
        }
    };
}

discriminant!(1 + 2);

macro_rules! empty {
    ($name:ident) => {
        #[derive(Read)]
        pub enum $name {}
    };
}

empty!(Empty);
