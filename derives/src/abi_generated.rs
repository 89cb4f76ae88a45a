// Written from engine/include/io_forward/abi.h and derives.def by
// `cargo run -p io-forward-abi-gen`: the bridge's side of the C ABI.
// Do not edit: the build checks the stamp against the headers.
// Stamp: abi.h and derives.def hash b0d9edc815760080.
const IOFWD_ABI_VERSION: u32 = 8;
#[allow(dead_code)]
pub(crate) const IOFWD_GROUP: u8 = 0;
#[allow(dead_code)]
pub(crate) const IOFWD_IDENT: u8 = 1;
#[allow(dead_code)]
pub(crate) const IOFWD_PUNCT: u8 = 2;
#[allow(dead_code)]
pub(crate) const IOFWD_LITERAL: u8 = 3;
#[allow(dead_code)]
pub(crate) const IOFWD_RUN: u8 = 4;
#[allow(dead_code)]
pub(crate) const IOFWD_PARENTHESIS: u8 = 0;
#[allow(dead_code)]
pub(crate) const IOFWD_BRACE: u8 = 1;
#[allow(dead_code)]
pub(crate) const IOFWD_BRACKET: u8 = 2;
#[allow(dead_code)]
pub(crate) const IOFWD_NONE: u8 = 3;
#[allow(dead_code)]
pub(crate) const IOFWD_ALONE: u8 = 0;
#[allow(dead_code)]
pub(crate) const IOFWD_JOINT: u8 = 1;
#[allow(dead_code)]
pub(crate) const IOFWD_SPAN_NAMES_AT_CALL_SITE: u32 = 0x80000000;
#[allow(dead_code)]
pub(crate) const IOFWD_DERIVE_READ: u32 = 0;
#[allow(dead_code)]
pub(crate) const IOFWD_DERIVE_WRITE: u32 = 1;
#[allow(dead_code)]
pub(crate) const IOFWD_DERIVE_SEEK: u32 = 2;
#[allow(dead_code)]
pub(crate) const IOFWD_DERIVE_BUF_READ: u32 = 3;
#[allow(dead_code)]
pub(crate) const IOFWD_DERIVE_TOKIO_ASYNC_READ: u32 = 4;
#[allow(dead_code)]
pub(crate) const IOFWD_DERIVE_TOKIO_ASYNC_WRITE: u32 = 5;
#[allow(dead_code)]
pub(crate) const IOFWD_DERIVE_TOKIO_ASYNC_BUF_READ: u32 = 6;
#[allow(dead_code)]
pub(crate) const IOFWD_DERIVE_TOKIO_ASYNC_SEEK: u32 = 7;
#[allow(dead_code)]
pub(crate) const IOFWD_DERIVE_FUTURES_ASYNC_READ: u32 = 8;
#[allow(dead_code)]
pub(crate) const IOFWD_DERIVE_FUTURES_ASYNC_WRITE: u32 = 9;
#[allow(dead_code)]
pub(crate) const IOFWD_DERIVE_FUTURES_ASYNC_BUF_READ: u32 = 10;
#[allow(dead_code)]
pub(crate) const IOFWD_DERIVE_FUTURES_ASYNC_SEEK: u32 = 11;
#[allow(dead_code)]
pub(crate) const IOFWD_DERIVE_AS_FD: u32 = 12;
#[allow(dead_code)]
pub(crate) const IOFWD_DERIVE_AS_RAW_FD: u32 = 13;
#[allow(dead_code)]
pub(crate) const IOFWD_DERIVE_AS_HANDLE: u32 = 14;
#[allow(dead_code)]
pub(crate) const IOFWD_DERIVE_AS_RAW_HANDLE: u32 = 15;
#[allow(dead_code)]
pub(crate) const IOFWD_DERIVE_AS_SOCKET: u32 = 16;
#[allow(dead_code)]
pub(crate) const IOFWD_DERIVE_AS_RAW_SOCKET: u32 = 17;
/// `iofwd_token`.
#[repr(C)]
#[derive(Clone, Copy)]
pub struct RawToken {
    text: *const u8,
    text_len: u32,
    span: u32,
    size: u32,
    source: u32,
    kind: u8,
    delimiter: u8,
    spacing: u8,
    punct: u8,
}
/// `iofwd_output`.
#[repr(C)]
pub struct RawOutput {
    tokens: *const RawToken,
    len: usize,
    abort_message: *const u8,
    abort_message_len: usize,
    internal: *mut ::std::os::raw::c_void,
}
#[allow(dead_code)]
extern "C" {
    pub fn iofwd_abi_version() -> u32;
    pub fn iofwd_derive(which: u32, tokens: *const RawToken, len: usize, out: *mut RawOutput);
    pub fn iofwd_attribute_pinned(tokens: *const RawToken, args_len: usize, len: usize, out: *mut RawOutput);
    pub fn iofwd_derive_trait(tokens: *const RawToken, len: usize, path: *const u8, path_len: usize, definition: *const u8, definition_len: usize, assoc_names: *const *const u8, assoc_lens: *const usize, n_assoc: usize, out: *mut RawOutput);
    pub fn iofwd_attribute_forwardable(tokens: *const RawToken, args_len: usize, len: usize, out: *mut RawOutput);
    pub fn iofwd_derive_forward(tokens: *const RawToken, len: usize, out: *mut RawOutput);
    pub fn iofwd_forward(tokens: *const RawToken, len: usize, out: *mut RawOutput);
    pub fn iofwd_output_free(out: *mut RawOutput);
}
