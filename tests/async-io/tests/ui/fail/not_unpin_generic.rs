// Without the attribute, a generic variant carries `A: Unpin` in the impl's
// bounds. Generic code that knows only `AsyncRead` gets two messages: the
// usual method call (E0599) names the unmet `AsyncRead` of the enum but not
// `Unpin`, which rustc does not look into; a call to a function bounded by
// the trait (E0277) names `Unpin`.
use tokio::io::{AsyncRead, AsyncReadExt};

#[derive(io_forward::AsyncRead)]
pub enum Either<A, B> {
    Left(A),
    Right(B),
}

pub async fn method_call<A: AsyncRead, B: AsyncRead>(e: Either<A, B>) {
    let e = Box::pin(e);
    let mut out = Vec::new();
    let _ = e.read_to_end(&mut out).await;
}

fn takes_reader<R: AsyncRead>(_: R) {}

pub fn bounded_call<A: AsyncRead, B: AsyncRead>(e: Either<A, B>) {
    takes_reader(e);
}
