// What the attribute once refused or broke on, and the derives alone
// accept: a variant that `cfg` removes having no field, a variant removed by
// `cfg_attr(…, cfg(…))`, a lifetime named as the projection's, a type named
// as the old fields struct. The derives see the enum after `cfg`, and name
// their lifetime afresh.
#![deny(warnings)]

#[io_forward::pinned]
#[derive(io_forward::AsyncRead)]
pub enum CutUnit<A> {
    Given(A),
    #[cfg(any())]
    Nothing,
}

#[io_forward::pinned]
#[derive(io_forward::AsyncRead)]
pub enum CutByCfgAttr<A> {
    Given(A),
    #[cfg_attr(all(), cfg(any()))]
    Hidden(NoSuchType),
    #[cfg_attr(all(), cfg(any()))]
    Unit,
}

#[io_forward::pinned]
#[derive(io_forward::AsyncRead)]
pub enum Lifetime<'__pin, R: ?Sized> {
    A(&'__pin mut R),
}

pub type IoForwardFields = tokio::io::Empty;

#[io_forward::pinned]
#[derive(io_forward::AsyncRead)]
pub enum OldFieldsName<A> {
    Given(A),
    Boxed(Box<IoForwardFields>),
}

pub fn uses<'a, A: tokio::io::AsyncRead>(
    a: CutUnit<A>,
    b: CutByCfgAttr<A>,
    c: Lifetime<'a, tokio::io::Empty>,
) -> (
    impl tokio::io::AsyncRead,
    impl tokio::io::AsyncRead,
    impl tokio::io::AsyncRead + 'a,
) {
    (a, b, c)
}
