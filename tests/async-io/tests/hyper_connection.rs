//! hyper 0.14's `Connection`, restated as a remote definition and forwarded
//! through an enum shaped like hyper-rustls's `MaybeHttpsStream`, beside the
//! tokio derives that make it a stream, with hyper's client and server
//! talking plain HTTP and TLS (tokio-rustls) over loopback.
//!
//! The TLS variant's value, tokio-rustls's client stream, is not a
//! `Connection`, and the orphan rule keeps it from becoming one, so
//! `with = tls_connection` stands in for it as hyper-rustls writes it: it
//! asks the TCP stream inside, and adds `negotiated_h2()` when ALPN chose
//! h2, on which hyper's client speaks HTTP/2. It also attaches the protocol
//! that ALPN chose as an extra, which hyper's client hands on in each
//! response's extensions, so a response tells which `connected()` ran even
//! where ALPN chose HTTP/1.1 or nothing.

#![deny(warnings)]

use hyper::client::connect::{Connected, Connection};
use hyper::service::{service_fn, Service};
use hyper::{Body, Client, Request, Response, Uri};
use std::future::Future;
use std::io;
use std::net::Ipv4Addr;
use std::pin::Pin;
use std::sync::Arc;
use std::task::{Context, Poll};
use tokio::io::{AsyncRead, AsyncWrite};
use tokio::net::{TcpListener, TcpStream};
use tokio_rustls::rustls::{self, Certificate, PrivateKey, RootCertStore, ServerName};
use tokio_rustls::{client, server, TlsAcceptor, TlsConnector};

mod remote {
    #[io_forward::forwardable(remote = ::hyper::client::connect::Connection)]
    pub trait Connection {
        fn connected(&self) -> ::hyper::client::connect::Connected;
    }
}

// The TLS state lives inline, as in hyper-rustls's enum: a stream is made
// once per connection, and boxing it would cost an allocation each.
#[allow(clippy::large_enum_variant)]
#[derive(io_forward::AsyncRead, io_forward::AsyncWrite, io_forward::Forward)]
#[forward(remote::Connection, bound(T: Connection + AsyncRead + AsyncWrite + Unpin))]
pub enum MaybeHttpsStream<T> {
    Http(T),
    #[forward(remote::Connection, with = tls_connection)]
    Https(client::TlsStream<T>),
}

/// What the TLS variant's `connected()` adds: the protocol ALPN chose.
#[derive(Clone, Debug, PartialEq)]
struct Alpn(Option<String>);

mod tls_connection {
    use super::*;

    pub fn connected<T: Connection>(s: &client::TlsStream<T>) -> Connected {
        let (tcp, tls) = s.get_ref();
        let alpn = tls.alpn_protocol();
        let chosen = alpn.map(|p| String::from_utf8_lossy(p).into_owned());
        let connected = tcp.connected().extra(Alpn(chosen));
        if alpn == Some(b"h2") {
            connected.negotiated_h2()
        } else {
            connected
        }
    }
}

/// What the server accepts on each of its listeners: the tokio derives
/// alone, over tokio-rustls's server stream.
#[allow(clippy::large_enum_variant)]
#[derive(io_forward::AsyncRead, io_forward::AsyncWrite)]
enum Accepted {
    Plain(TcpStream),
    Tls(server::TlsStream<TcpStream>),
}

/// The test certificate (see tests/tls/README.md), for `localhost`.
fn certificate() -> Certificate {
    let mut pem = &include_bytes!("tls/localhost.crt")[..];
    let mut certs = rustls_pemfile::certs(&mut pem).unwrap();
    assert_eq!(certs.len(), 1);
    Certificate(certs.remove(0))
}

fn acceptor() -> TlsAcceptor {
    let mut pem = &include_bytes!("tls/localhost.key")[..];
    let mut keys = rustls_pemfile::pkcs8_private_keys(&mut pem).unwrap();
    assert_eq!(keys.len(), 1);
    let mut config = rustls::ServerConfig::builder()
        .with_safe_defaults()
        .with_no_client_auth()
        .with_single_cert(vec![certificate()], PrivateKey(keys.remove(0)))
        .unwrap();
    config.alpn_protocols = vec![b"h2".to_vec(), b"http/1.1".to_vec()];
    TlsAcceptor::from(Arc::new(config))
}

/// A client that trusts the test certificate alone and offers `alpn`.
fn tls_connector(alpn: &[&str]) -> TlsConnector {
    let mut roots = RootCertStore::empty();
    roots.add(&certificate()).unwrap();
    let mut config = rustls::ClientConfig::builder()
        .with_safe_defaults()
        .with_root_certificates(roots)
        .with_no_client_auth();
    config.alpn_protocols = alpn.iter().map(|p| p.as_bytes().to_vec()).collect();
    TlsConnector::from(Arc::new(config))
}

/// Connects over TCP to the URI's port on 127.0.0.1 (no resolver: loopback
/// only), and for `https` makes it a TLS stream for the URI's host.
#[derive(Clone)]
struct Connector {
    tls: TlsConnector,
}

impl Service<Uri> for Connector {
    type Response = MaybeHttpsStream<TcpStream>;
    type Error = io::Error;
    type Future = Pin<Box<dyn Future<Output = io::Result<Self::Response>> + Send>>;

    fn poll_ready(&mut self, _: &mut Context<'_>) -> Poll<io::Result<()>> {
        Poll::Ready(Ok(()))
    }

    fn call(&mut self, uri: Uri) -> Self::Future {
        let tls = self.tls.clone();
        Box::pin(async move {
            let port = uri.port_u16().expect("a port");
            let tcp = TcpStream::connect((Ipv4Addr::LOCALHOST, port)).await?;
            if uri.scheme_str() != Some("https") {
                return Ok(MaybeHttpsStream::Http(tcp));
            }
            let name = ServerName::try_from(uri.host().expect("a host")).unwrap();
            Ok(MaybeHttpsStream::Https(tls.connect(name, tcp).await?))
        })
    }
}

/// Serves `connections` connections one after another, over TLS where
/// there is an acceptor, answering with the request's version and its
/// target as the server saw them.
async fn serve(listener: TcpListener, tls: Option<TlsAcceptor>, connections: usize) {
    for _ in 0..connections {
        let (tcp, _) = listener.accept().await.unwrap();
        let stream = match &tls {
            Some(acceptor) => Accepted::Tls(acceptor.accept(tcp).await.unwrap()),
            None => Accepted::Plain(tcp),
        };
        let service = service_fn(|req: Request<Body>| async move {
            let seen = format!("{:?} {}", req.version(), req.uri());
            Ok::<_, hyper::Error>(Response::new(Body::from(seen)))
        });
        let served = hyper::server::conn::Http::new()
            .serve_connection(stream, service)
            .await;
        if let Err(e) = served {
            // The client drops a connection once it has read the answer,
            // without TLS's close_notify: what the server writes as it
            // shuts down (its own close_notify, or HTTP/2's GOAWAY) meets a
            // socket that the client's kernel has reset. Any other error
            // fails, as does this one on plain TCP.
            use io::ErrorKind::{BrokenPipe, ConnectionReset, NotConnected};
            let io = std::error::Error::source(&e).and_then(|s| s.downcast_ref::<io::Error>());
            let gone = matches!(
                io.map(io::Error::kind),
                Some(NotConnected | ConnectionReset | BrokenPipe)
            );
            assert!(tls.is_some() && gone, "{}", e);
        }
    }
}

/// One request through a client of its own, so a connection each; what the
/// server saw, and the ALPN extra the response carries, if any.
async fn get(uri: String, alpn: &[&str]) -> (String, Option<Alpn>) {
    let client: Client<Connector, Body> =
        Client::builder()
            .pool_max_idle_per_host(0)
            .build(Connector {
                tls: tls_connector(alpn),
            });
    let response = client.get(uri.parse().unwrap()).await.unwrap();
    assert!(response.status().is_success());
    let alpn = response.extensions().get::<Alpn>().cloned();
    let body = hyper::body::to_bytes(response.into_body()).await.unwrap();
    (String::from_utf8(body.to_vec()).unwrap(), alpn)
}

#[tokio::test]
async fn the_override_runs_for_the_tls_variant_and_the_stream_forwards_for_the_other() {
    let plain = TcpListener::bind("127.0.0.1:0").await.unwrap();
    let secure = TcpListener::bind("127.0.0.1:0").await.unwrap();
    let plain_port = plain.local_addr().unwrap().port();
    let secure_port = secure.local_addr().unwrap().port();
    let (h2, h1) = ("h2", "http/1.1");
    let cases: &[(&str, &[&str], &str, Option<&str>)] = &[
        // TcpStream's own `connected()`: HTTP/1.1, and no extra.
        ("http", &[], "HTTP/1.1 /path?q=1", None),
        // The override's, on each protocol ALPN can choose.
        ("https", &[h1], "HTTP/1.1 /path?q=1", Some(h1)),
        ("https", &[], "HTTP/1.1 /path?q=1", None),
        // negotiated_h2(): hyper's client speaks HTTP/2, which carries
        // the whole URI.
        (
            "https",
            &[h2, h1],
            "HTTP/2.0 https://localhost:{port}/path?q=1",
            Some(h2),
        ),
    ];
    let secure_connections = cases.iter().filter(|c| c.0 == "https").count();
    let servers = (
        tokio::spawn(serve(plain, None, cases.len() - secure_connections)),
        tokio::spawn(serve(secure, Some(acceptor()), secure_connections)),
    );
    for &(scheme, offered, seen, chosen) in cases {
        let port = if scheme == "https" {
            secure_port
        } else {
            plain_port
        };
        let uri = format!("{}://localhost:{}/path?q=1", scheme, port);
        let expected_extra = (scheme == "https").then(|| Alpn(chosen.map(str::to_owned)));
        assert_eq!(
            get(uri, offered).await,
            (seen.replace("{port}", &port.to_string()), expected_extra),
            "{} offering {:?}",
            scheme,
            offered
        );
    }
    servers.0.await.unwrap();
    servers.1.await.unwrap();
}

#[tokio::test]
async fn connected_is_forwarded_to_each_variant() {
    let listener = TcpListener::bind("127.0.0.1:0").await.unwrap();
    let addr = listener.local_addr().unwrap();
    let accept = tokio::spawn(async move {
        let acceptor = acceptor();
        let mut accepted = Vec::new();
        for _ in 0..2 {
            let (tcp, _) = listener.accept().await.unwrap();
            accepted.push(acceptor.accept(tcp).await.unwrap());
        }
        // The listener too, for the plain stream's connection below.
        (listener, accepted)
    });
    let name = ServerName::try_from("localhost").unwrap();
    let h1 = tls_connector(&["http/1.1"])
        .connect(name.clone(), TcpStream::connect(addr).await.unwrap())
        .await
        .unwrap();
    let h2 = tls_connector(&["h2"])
        .connect(name, TcpStream::connect(addr).await.unwrap())
        .await
        .unwrap();
    let _peers = accept.await.unwrap();

    let plain = MaybeHttpsStream::Http(TcpStream::connect(addr).await.unwrap());
    let extra = |c: Connected| {
        let mut extensions = hyper::http::Extensions::new();
        c.get_extras(&mut extensions);
        extensions.remove::<Alpn>()
    };
    assert!(!plain.connected().is_negotiated_h2());
    assert_eq!(extra(plain.connected()), None);
    let h1 = MaybeHttpsStream::Https(h1);
    assert!(!h1.connected().is_negotiated_h2());
    assert_eq!(extra(h1.connected()), Some(Alpn(Some("http/1.1".into()))));
    let h2 = MaybeHttpsStream::Https(h2);
    assert!(h2.connected().is_negotiated_h2());
    assert_eq!(extra(h2.connected()), Some(Alpn(Some("h2".into()))));
}
