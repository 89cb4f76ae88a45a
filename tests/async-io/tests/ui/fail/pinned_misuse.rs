// What the attribute refuses, and a marker written by hand, which asks for
// a projection that only the attribute writes.
#[io_forward::pinned(unsafe)]
#[derive(io_forward::AsyncRead)]
pub enum Arguments<A> {
    Only(A),
}

#[io_forward::pinned]
pub enum NoDerive<A> {
    Only(A),
}

#[derive(io_forward::AsyncRead)]
#[io_forward::pinned]
pub enum BelowTheDerive<A> {
    Only(A),
}

#[io_forward::pinned]
#[derive(io_forward::AsyncRead)]
pub enum SelfInside<A> {
    Leaf(A),
    Boxed(Box<Self>),
}

#[io_forward::pinned]
#[derive(io_forward::AsyncRead)]
pub enum Unfit<A> {
    Leaf(A),
    Nothing,
}

#[derive(io_forward::AsyncRead)]
#[io_forward(pinned)]
pub enum ByHand<A> {
    Only(A),
}
