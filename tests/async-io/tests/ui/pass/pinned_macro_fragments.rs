// A pinned enum written by a macro that passes its attributes on as
// `$m:meta` fragments, which reach the attribute in invisible groups: the
// derive list, a variant's `cfg` and the crate-path attribute still count.
#![deny(warnings)]

macro_rules! pinned_enum {
    ($(#[$m:meta])* $v:vis enum $name:ident<$t:ident> { $($(#[$vm:meta])* $var:ident($ty:ty)),* $(,)? }) => {
        #[io_forward::pinned]
        $(#[$m])*
        $v enum $name<$t> { $($(#[$vm])* $var($ty)),* }
    };
}

pinned_enum! {
    #[derive(io_forward::AsyncRead, io_forward::FuturesAsyncRead)]
    #[io_forward(futures_io = "futures::io")]
    pub enum Fragments<T> {
        Given(T),
        #[cfg(any())]
        Gone(NoSuchType),
        Bytes(&'static [u8]),
    }
}

pub fn uses<T: tokio::io::AsyncRead + futures_io::AsyncRead>(
    f: Fragments<T>,
) -> impl tokio::io::AsyncRead + futures_io::AsyncRead {
    f
}
