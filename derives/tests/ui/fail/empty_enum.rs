use io_forward::Read;

#[derive(Read)]
enum Bare {}

#[derive(Read)]
pub(crate) enum Visible {
}

/// Marked from this doc comment on.
#[allow(unused)]
#[derive(Read)]
#[doc(alias = "Void")]
enum Documented {}

#[allow(unused)]
#[derive(Read)]
enum AttributeFirst {}
