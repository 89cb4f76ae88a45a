// Compiled in every edition with `-D warnings`: a trait forwarded from its
// own module, another one, a nested one, by `use`, by relative and by
// absolute paths, for each visibility; a relative path from a module's own
// child and from inside a function, which a 2015 crate's imports would read
// from the crate root; and a remote definition.
extern crate io_forward;

pub mod shapes {
    #[::io_forward::forwardable]
    pub trait Shape {
        fn area(&self) -> u32;
        fn name(&self) -> String {
            String::new()
        }
    }

    #[::io_forward::forwardable]
    pub(crate) trait Hidden {
        fn hidden(&mut self, by: u32) -> u32;
    }

    #[::io_forward::forwardable]
    trait Private {
        fn private(self) -> u32;
    }

    pub struct A;
    pub struct B;

    impl Shape for A {
        fn area(&self) -> u32 {
            1
        }
    }
    impl Shape for B {
        fn area(&self) -> u32 {
            2
        }
    }
    impl Hidden for A {
        fn hidden(&mut self, by: u32) -> u32 {
            by
        }
    }
    impl Hidden for B {
        fn hidden(&mut self, by: u32) -> u32 {
            by + 1
        }
    }
    impl Private for A {
        fn private(self) -> u32 {
            3
        }
    }
    impl Private for B {
        fn private(self) -> u32 {
            4
        }
    }

    #[derive(::io_forward::Forward)]
    #[forward(Shape, Hidden, Private)]
    pub enum Same {
        A(A),
        B(B),
    }

    pub fn private_of(s: Same) -> u32 {
        s.private()
    }
}

pub mod other {
    use super::shapes::{Hidden, Shape};

    #[derive(::io_forward::Forward)]
    #[forward(Shape, Hidden)]
    pub enum Imported {
        A(super::shapes::A),
    }

    #[derive(::io_forward::Forward)]
    #[forward(super::shapes::Shape)]
    pub enum Relative<T> {
        B(super::shapes::B),
        T(T),
    }

    #[derive(::io_forward::Forward)]
    #[forward(crate::shapes::Shape)]
    pub enum Absolute {
        A(super::shapes::A),
    }

    pub mod nested {
        #[derive(::io_forward::Forward)]
        #[forward(super::super::shapes::Hidden)]
        pub(crate) enum Deep {
            A(crate::shapes::A),
        }

        pub fn deep() -> u32 {
            use crate::shapes::Hidden;
            Deep::A(crate::shapes::A).hidden(5)
        }
    }

    pub fn all(i: &mut Imported, r: &Relative<super::shapes::A>, a: &Absolute) -> u32 {
        i.area() + i.hidden(1) + r.area() + a.area() + r.name().len() as u32 + nested::deep()
    }
}

pub mod outer {
    pub mod inner {
        #[::io_forward::forwardable]
        pub trait Inner {
            fn inner(&self) -> u32;
        }

        impl Inner for u8 {
            fn inner(&self) -> u32 {
                u32::from(*self)
            }
        }
    }

    #[derive(::io_forward::Forward)]
    #[forward(inner::Inner)]
    pub enum Child {
        A(u8),
    }

    pub fn child() -> u32 {
        use self::inner::Inner;
        Child::A(7).inner()
    }
}

pub fn in_function() -> u32 {
    mod local {
        #[::io_forward::forwardable]
        pub(crate) trait Local {
            fn local(&self) -> u32;
        }

        impl Local for u8 {
            fn local(&self) -> u32 {
                u32::from(*self) + 1
            }
        }
    }

    #[derive(::io_forward::Forward)]
    #[forward(local::Local)]
    enum Here {
        A(u8),
    }

    local::Local::local(&Here::A(1))
}

#[::io_forward::forwardable(remote = ::std::fmt::Display)]
pub trait Display {
    fn fmt(&self, f: &mut ::std::fmt::Formatter) -> ::std::fmt::Result;
}

#[derive(::io_forward::Forward)]
#[forward(Display)]
pub enum Shown {
    Text(String),
    Number(u32),
}

pub fn shown(s: &Shown) -> String {
    s.to_string()
}

/// An unsafe method and an unsafe trait, whose forwarded calls must not warn
/// in any edition (2024's `unsafe_op_in_unsafe_fn` among them).
#[::io_forward::forwardable]
pub unsafe trait Raw {
    /// # Safety
    /// Callers uphold nothing; the method is unsafe to be forwarded as one.
    unsafe fn raw(&self) -> u8;
}

unsafe impl Raw for String {
    unsafe fn raw(&self) -> u8 {
        1
    }
}

unsafe impl Raw for u32 {
    unsafe fn raw(&self) -> u8 {
        2
    }
}

#[derive(::io_forward::Forward)]
#[forward(Raw)]
pub enum Raws {
    Text(String),
    Number(u32),
}
