//! hyper 0.14's `Connection`, restated as a remote definition and forwarded
//! through an enum shaped like hyper-tls's `MaybeHttpsStream`, beside the
//! tokio derives that make it a stream, with hyper's client and server
//! talking over loopback.
//!
//! The second variant wraps its TCP stream in a type of another crate
//! (tokio's `BufStream`, as a TLS stream would), which the orphan rule keeps
//! from being a `Connection`: `with = buffered_connection` stands in for it
//! and asks the stream inside, adding `proxy(true)`, which hyper's client
//! shows by writing the request's target in absolute form, as it does for a
//! proxy. So what the server receives tells which `connected()` ran.

#![deny(warnings)]

use hyper::client::connect::{Connected, Connection};
use hyper::service::{service_fn, Service};
use hyper::{Body, Client, Request, Response, Uri};
use std::future::Future;
use std::pin::Pin;
use std::task::{Context, Poll};
use tokio::io::{AsyncRead, AsyncWrite, BufStream};
use tokio::net::{TcpListener, TcpStream};

mod remote {
    #[io_forward::forwardable(remote = ::hyper::client::connect::Connection)]
    pub trait Connection {
        fn connected(&self) -> ::hyper::client::connect::Connected;
    }
}

#[derive(io_forward::AsyncRead, io_forward::AsyncWrite, io_forward::Forward)]
#[forward(remote::Connection, bound(T: Connection + AsyncRead + AsyncWrite + Unpin))]
pub enum MaybeHttpsStream<T> {
    Http(T),
    #[forward(remote::Connection, with = buffered_connection)]
    Https(BufStream<T>),
}

mod buffered_connection {
    use super::*;

    pub fn connected<T: Connection + AsyncRead + AsyncWrite>(s: &BufStream<T>) -> Connected {
        s.get_ref().connected().proxy(true)
    }
}

/// Connects over TCP, and wraps the stream as `buffered` says.
#[derive(Clone)]
struct Connector {
    buffered: bool,
}

impl Service<Uri> for Connector {
    type Response = MaybeHttpsStream<TcpStream>;
    type Error = std::io::Error;
    type Future = Pin<Box<dyn Future<Output = std::io::Result<Self::Response>> + Send>>;

    fn poll_ready(&mut self, _: &mut Context<'_>) -> Poll<std::io::Result<()>> {
        Poll::Ready(Ok(()))
    }

    fn call(&mut self, uri: Uri) -> Self::Future {
        let buffered = self.buffered;
        Box::pin(async move {
            let authority = uri.authority().expect("an authority").to_string();
            let tcp = TcpStream::connect(authority).await?;
            Ok(if buffered {
                MaybeHttpsStream::Https(BufStream::new(tcp))
            } else {
                MaybeHttpsStream::Http(tcp)
            })
        })
    }
}

/// Serves one connection per accepted stream, each wrapped in the enum
/// too, answering with the request's target as the server saw it.
async fn serve(listener: TcpListener, connections: usize) {
    for i in 0..connections {
        let (tcp, _) = listener.accept().await.unwrap();
        let stream = if i % 2 == 0 {
            MaybeHttpsStream::Http(tcp)
        } else {
            MaybeHttpsStream::Https(BufStream::new(tcp))
        };
        let service = service_fn(|req: Request<Body>| async move {
            Ok::<_, hyper::Error>(Response::new(Body::from(req.uri().to_string())))
        });
        hyper::server::conn::Http::new()
            .http1_only(true)
            .serve_connection(stream, service)
            .await
            .unwrap();
    }
}

async fn get(buffered: bool, port: u16) -> String {
    let client: Client<Connector, Body> = Client::builder()
        .pool_max_idle_per_host(0)
        .build(Connector { buffered });
    let uri: Uri = format!("http://127.0.0.1:{}/path?q=1", port)
        .parse()
        .unwrap();
    let response = client.get(uri).await.unwrap();
    assert!(response.status().is_success());
    let body = hyper::body::to_bytes(response.into_body()).await.unwrap();
    String::from_utf8(body.to_vec()).unwrap()
}

#[tokio::test]
async fn the_override_runs_for_its_variant_and_the_stream_forwards_for_the_other() {
    let listener = TcpListener::bind("127.0.0.1:0").await.unwrap();
    let port = listener.local_addr().unwrap().port();
    let server = tokio::spawn(serve(listener, 2));
    // Plain: TcpStream's own `connected()`, so an origin-form target.
    assert_eq!(get(false, port).await, "/path?q=1");
    // Through the override: proxied, so the absolute form.
    assert_eq!(
        get(true, port).await,
        format!("http://127.0.0.1:{}/path?q=1", port)
    );
    server.await.unwrap();
}

#[test]
fn connected_is_forwarded_to_each_variant() {
    let rt = tokio::runtime::Builder::new_current_thread()
        .enable_all()
        .build()
        .unwrap();
    rt.block_on(async {
        let listener = TcpListener::bind("127.0.0.1:0").await.unwrap();
        let addr = listener.local_addr().unwrap();
        let accept = tokio::spawn(async move { listener.accept().await.unwrap() });
        let plain = MaybeHttpsStream::Http(TcpStream::connect(addr).await.unwrap());
        let _peer = accept.await.unwrap();
        assert!(!plain.connected().is_proxied());
        let buffered = MaybeHttpsStream::Https(BufStream::new(plain));
        assert!(buffered.connected().is_proxied());
    });
}
