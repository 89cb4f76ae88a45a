// min-rustc: 1.75
// min-edition: 2018
// An `async fn` is forwarded with each arm's call awaited.

#[io_forward::forwardable]
pub(crate) trait Load {
    async fn load(&mut self, n: u8) -> u8;
}

pub struct A;
pub struct B;

impl Load for A {
    async fn load(&mut self, n: u8) -> u8 {
        n
    }
}
impl Load for B {
    async fn load(&mut self, n: u8) -> u8 {
        n + 1
    }
}

#[derive(io_forward::Forward)]
#[forward(Load)]
pub enum Either {
    A(A),
    B(B),
}

pub(crate) async fn load(e: &mut Either) -> u8 {
    e.load(1).await
}
