//! Forwardable traits defined in a 2015-edition crate, and enums of this
//! crate that forward them from the trait's own module and from others.

#![deny(warnings)]

#[macro_use]
extern crate io_forward;

pub mod measure {
    /// A generic trait with an associated type and a method of its own
    /// generics, forwardable from other crates.
    #[::io_forward::forwardable]
    pub trait Measure<U: Copy> {
        type Unit;
        fn measure(&self, scale: U) -> (U, Self::Unit);
        fn label<L: ::std::fmt::Display>(&self, prefix: L) -> String
        where
            Self: Sized;
        /// A default body: forwarded too, so a wrapped type's own runs.
        fn describe(&self) -> &'static str {
            "measured"
        }
    }

    /// `crate::` in a signature names this crate, wherever the enum is.
    #[::io_forward::forwardable]
    pub trait HasSize {
        fn size(&self) -> crate::measure::Size;
    }

    #[derive(Debug, PartialEq)]
    pub struct Size(pub u32);

    impl HasSize for Meter {
        fn size(&self) -> Size {
            Size(self.0)
        }
    }

    pub struct Meter(pub u32);
    pub struct Inch(pub u32);

    impl Measure<u8> for Meter {
        type Unit = &'static str;
        fn measure(&self, scale: u8) -> (u8, &'static str) {
            (scale.wrapping_mul(self.0 as u8), "m")
        }
        fn label<L: ::std::fmt::Display>(&self, prefix: L) -> String {
            format!("{}{}m", prefix, self.0)
        }
        fn describe(&self) -> &'static str {
            "meter"
        }
    }

    impl Measure<u8> for Inch {
        type Unit = &'static str;
        fn measure(&self, scale: u8) -> (u8, &'static str) {
            (scale.wrapping_add(self.0 as u8), "in")
        }
        fn label<L: ::std::fmt::Display>(&self, prefix: L) -> String {
            format!("{}{}in", prefix, self.0)
        }
    }

    /// Forwarded in the trait's own module.
    #[derive(Forward)]
    #[forward(Measure)]
    pub enum Length {
        Meter(Meter),
        Inch(Inch),
    }

    /// A trait that is not `pub`: its macro stays in the crate.
    #[::io_forward::forwardable]
    pub(crate) trait Private {
        fn private(&self) -> u32;
    }

    impl Private for Meter {
        fn private(&self) -> u32 {
            self.0
        }
    }
}

pub mod elsewhere {
    use measure::{Inch, Measure, Meter, Private};

    /// Forwarded from another module, through a `use` …
    #[derive(Forward)]
    #[forward(Measure, Private)]
    pub enum Imported {
        Meter(Meter),
    }

    /// … and through a path.
    #[derive(Forward)]
    #[forward(::measure::Measure)]
    pub enum ByPath {
        Inch(Inch),
        Meter(Meter),
    }

    pub fn private_of(i: &Imported) -> u32 {
        i.private()
    }

    pub fn uses(l: &::measure::Length, b: &ByPath) -> u8 {
        l.measure(1).0 + b.measure(1).0
    }
}

pub mod fmt {
    /// std's `Display`, restated once here for any crate's enums.
    #[::io_forward::forwardable(remote = ::std::fmt::Display)]
    pub trait Display {
        fn fmt(&self, f: &mut ::std::fmt::Formatter) -> ::std::fmt::Result;
    }
}
