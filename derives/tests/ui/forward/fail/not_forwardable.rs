// A path that names no trait made forwardable by `#[io_forward::forwardable]`
// has no macro of its name. A path of two or more segments gets io-forward's
// error, which says how to make the trait forwardable, at the path, however
// it starts; a single name is rustc's "cannot find macro", whose note says
// the name is a trait (misspelt_trait_path.rs has a path that names nothing).
use std::fmt;
use std::fmt::Display;

mod plain {
    pub trait Plain {
        fn plain(&self) -> u8;
    }
}

#[derive(io_forward::Forward)]
#[forward(::std::fmt::Display)]
pub enum Absolute {
    Text(String),
}

#[derive(io_forward::Forward)]
#[forward(fmt::Display)]
pub enum Relative {
    Text(String),
}

#[derive(io_forward::Forward)]
#[forward(crate::plain::Plain)]
pub enum Local {
    Number(u8),
}

#[derive(io_forward::Forward)]
#[forward(Display)]
pub enum OneName {
    Text(String),
}
