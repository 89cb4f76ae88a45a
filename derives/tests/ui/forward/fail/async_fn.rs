// min-rustc: 1.75
#[io_forward::forwardable]
pub trait Fetch {
    async fn fetch(self: std::pin::Pin<&mut Self>) -> u8;
}
