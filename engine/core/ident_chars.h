// Which characters may make up a Rust identifier, for the paths the core
// lexes from strings (`#[io_forward(tokio = "…")]`): UTF-8 decoding and the
// XID classes, from a generated table of Unicode 14.
//
// Strict by design: the identifiers made from such a path reach the
// compiler as new identifiers, which it refuses by panicking when they are
// not valid; what this says is valid, every supported compiler accepts.
#pragma once

#include <cstddef>
#include <cstdint>

namespace iofwd {

// Decodes the code point at `s[0..n)` (n > 0) into `*c`; returns its length
// in bytes, or 0 when the bytes there are not well-formed UTF-8.
size_t decode_utf8(const char* s, size_t n, uint32_t* c);

// `_` or XID_Start: may begin an identifier.
bool is_ident_start(uint32_t c);
// XID_Continue: may follow the first character of an identifier.
bool is_ident_continue(uint32_t c);

namespace ident_chars_detail {
extern const uint32_t kClassChanges[];
extern const size_t kClassChangeCount;
}  // namespace ident_chars_detail

}  // namespace iofwd
