//! Derives of `std::io::Read`, `Write`, `Seek` and `BufRead` for enums whose
//! variants each wrap one value: every forwarded method calls the same method
//! on the value of the active variant.
//!
//! The derives run a C++ engine, built by this crate's build script, which
//! judges the enum and writes the impl; unfit input becomes a compile error at
//! the offending syntax.

use proc_macro::TokenStream;

mod bridge;

// The four entry points in src/io_traits.h.
extern "C" {
    fn iofwd_derive_read(input: *const bridge::RawStream, out: *mut bridge::RawOutput);
    fn iofwd_derive_write(input: *const bridge::RawStream, out: *mut bridge::RawOutput);
    fn iofwd_derive_seek(input: *const bridge::RawStream, out: *mut bridge::RawOutput);
    fn iofwd_derive_buf_read(input: *const bridge::RawStream, out: *mut bridge::RawOutput);
}

/// Implements `std::io::Read` for the enum.
#[proc_macro_derive(Read)]
pub fn derive_read(input: TokenStream) -> TokenStream {
    // SAFETY: the entry point only reads the input during the call and fills
    // the output, as `bridge::expand` requires.
    bridge::expand(input, |input, out| unsafe { iofwd_derive_read(input, out) })
}

/// Implements `std::io::Write` for the enum.
#[proc_macro_derive(Write)]
pub fn derive_write(input: TokenStream) -> TokenStream {
    // SAFETY: as for `derive_read`.
    bridge::expand(input, |input, out| unsafe {
        iofwd_derive_write(input, out)
    })
}

/// Implements `std::io::Seek` for the enum.
#[proc_macro_derive(Seek)]
pub fn derive_seek(input: TokenStream) -> TokenStream {
    // SAFETY: as for `derive_read`.
    bridge::expand(input, |input, out| unsafe { iofwd_derive_seek(input, out) })
}

/// Implements `std::io::BufRead` for the enum.
#[proc_macro_derive(BufRead)]
pub fn derive_buf_read(input: TokenStream) -> TokenStream {
    // SAFETY: as for `derive_read`.
    bridge::expand(input, |input, out| unsafe {
        iofwd_derive_buf_read(input, out)
    })
}
