// Compiled in every edition with `-D warnings`: paths handed to the derive
// and the attribute as `macro_rules!` fragments (`$p:path`, `$t:ty`), which
// arrive in invisible groups, one for each macro they pass through.
extern crate io_forward;

pub mod shapes {
    #[::io_forward::forwardable]
    pub trait Shape {
        fn area(&self) -> u32;
    }

    impl Shape for u8 {
        fn area(&self) -> u32 {
            u32::from(*self)
        }
    }

    impl Shape for u16 {
        fn area(&self) -> u32 {
            u32::from(*self) * 2
        }
    }
}

pub mod halved {
    pub fn area(x: &u16) -> u32 {
        u32::from(*x) / 2
    }
}

macro_rules! forwarding {
    ($name:ident, $trait_path:path, $with:path) => {
        #[derive(::io_forward::Forward)]
        #[forward($trait_path)]
        pub enum $name {
            Small(u8),
            #[forward($trait_path, with = $with)]
            Large(u16),
        }
    };
}

macro_rules! passed_on {
    ($name:ident, $trait_path:path) => {
        forwarding!($name, $trait_path, halved);
    };
}

macro_rules! as_type {
    ($name:ident, $trait_type:ty) => {
        #[derive(::io_forward::Forward)]
        #[forward($trait_type)]
        pub enum $name {
            Small(u8),
        }
    };
}

macro_rules! remote {
    ($remote:path) => {
        #[::io_forward::forwardable(remote = $remote)]
        pub trait Display {
            fn fmt(&self, f: &mut ::std::fmt::Formatter) -> ::std::fmt::Result;
        }
    };
}

forwarding!(Once, shapes::Shape, halved);
passed_on!(Twice, shapes::Shape);
as_type!(Typed, shapes::Shape);
remote!(::std::fmt::Display);

#[derive(::io_forward::Forward)]
#[forward(Display)]
pub enum Shown {
    Text(String),
}

pub fn all() -> u32 {
    use shapes::Shape;
    Once::Large(4).area() + Twice::Small(1).area() + Typed::Small(2).area()
        + Shown::Text(String::new()).to_string().len() as u32
}
