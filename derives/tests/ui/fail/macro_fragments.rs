use io_forward::Read;

// `$v:vis` and `$l:lifetime` reach the derive as invisible groups; the
// checks behind them must still run.
macro_rules! visible_struct {
    ($v:vis) => {
        #[derive(Read)]
        $v struct VisibleStruct(u8);
    };
}

visible_struct!(pub(crate));

macro_rules! visible_empty {
    ($v:vis) => {
        #[derive(Read)]
        $v enum VisibleEmpty {}
    };
}

visible_empty!(pub(crate));

macro_rules! with_lifetime {
    ($l:lifetime) => {
        #[derive(Read)]
        enum WithLifetime<$l> {
            A(&$l u8),
            B,
        }
    };
}

with_lifetime!('q);

// An empty `$v:vis` has no token: marked from `enum`.
macro_rules! inherited_empty {
    ($v:vis $name:ident) => {
        #[derive(Read)]
        $v enum $name {}
    };
}

inherited_empty!(InheritedEmpty);
