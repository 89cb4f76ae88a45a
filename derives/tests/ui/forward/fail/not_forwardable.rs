// min-rustc: 1.95
// A trait that `#[io_forward::forwardable]` did not make forwardable has no
// macro of its name: rustc says so at the path.
#[derive(io_forward::Forward)]
#[forward(::std::fmt::Display)]
pub enum Shown {
    Text(String),
}
