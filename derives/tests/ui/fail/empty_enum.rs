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

#[cfg_attr(all(), doc = "expanded before the derive sees it")]
#[derive(Read)]
enum ConditionalAttribute {}

/** A block doc comment
 across two lines. */
#[derive(Read)]
enum BlockDoc {}
