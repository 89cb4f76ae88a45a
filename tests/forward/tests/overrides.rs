//! Per-variant overrides (`with = path`) and replaced bounds (`bound(…)`),
//! on the shape of hyper-tls's `MaybeHttpsStream`: the TLS variant's value
//! is not a connection itself, and asks the stream it wraps.

#![deny(warnings)]

#[io_forward::forwardable]
pub trait Connection {
    fn connected(&self) -> Connected;
    fn set_nodelay(&mut self, on: bool) -> bool;
}

#[derive(Debug, PartialEq)]
pub struct Connected {
    pub proxied: bool,
    pub alpn_h2: bool,
}

#[derive(Clone)]
pub struct Tcp {
    nodelay: bool,
}

impl Connection for Tcp {
    fn connected(&self) -> Connected {
        Connected {
            proxied: false,
            alpn_h2: self.nodelay,
        }
    }
    fn set_nodelay(&mut self, on: bool) -> bool {
        std::mem::replace(&mut self.nodelay, on)
    }
}

/// Stands for a TLS stream of another crate, which cannot be made a
/// `Connection` here.
pub struct TlsStream<T> {
    inner: T,
    negotiated_h2: bool,
}

impl<T> TlsStream<T> {
    fn get_ref(&self) -> &T {
        &self.inner
    }
    fn get_mut(&mut self) -> &mut T {
        &mut self.inner
    }
}

/// Stands in for `Connection`'s methods on the TLS variant.
mod tls_connection {
    use super::{Connected, Connection, TlsStream};

    pub fn connected<T: Connection>(tls: &TlsStream<T>) -> Connected {
        let mut c = tls.get_ref().connected();
        c.alpn_h2 |= tls.negotiated_h2;
        c
    }

    pub fn set_nodelay<T: Connection>(tls: &mut TlsStream<T>, on: bool) -> bool {
        tls.get_mut().set_nodelay(on)
    }
}

#[derive(io_forward::Forward)]
#[forward(Connection, bound(T: Connection + Clone))]
pub enum MaybeHttpsStream<T> {
    Http(T),
    #[forward(Connection, with = tls_connection)]
    Https(TlsStream<T>),
}

#[test]
fn a_variant_names_functions_that_stand_in_for_the_methods() {
    let mut http = MaybeHttpsStream::Http(Tcp { nodelay: false });
    assert!(!http.set_nodelay(true));
    assert_eq!(
        http.connected(),
        Connected {
            proxied: false,
            alpn_h2: true
        }
    );
    let mut https = MaybeHttpsStream::Https(TlsStream {
        inner: Tcp { nodelay: false },
        negotiated_h2: true,
    });
    assert!(https.connected().alpn_h2);
    assert!(!https.set_nodelay(true));
    assert!(https.set_nodelay(false));
}

/// `bound(…)` replaces the inferred bounds: with it empty, the impl holds
/// for every `T`, and a variant whose functions take any `T` needs none.
#[io_forward::forwardable]
pub trait Describe {
    fn describe(&self) -> String;
}

mod any_describe {
    pub fn describe<T>(_: &T) -> String {
        "opaque".to_string()
    }
}

impl Describe for u8 {
    fn describe(&self) -> String {
        format!("byte {}", self)
    }
}

#[derive(io_forward::Forward)]
#[forward(Describe, bound())]
pub enum Labelled<T> {
    Byte(u8),
    #[forward(Describe, with = any_describe)]
    Other(T),
}

#[test]
fn bound_replaces_the_inferred_bounds() {
    struct NotDescribed;
    assert_eq!(Labelled::<NotDescribed>::Byte(3).describe(), "byte 3");
    assert_eq!(Labelled::Other(NotDescribed).describe(), "opaque");
}
