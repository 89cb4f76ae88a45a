// Code points as the Rust lexer sees them: UTF-8 decoding, whitespace,
// identifier characters, and the escaping of `char::escape_debug`.
//
// The lexer and the doc-comment conversion share these so that what counts as
// an identifier character or as printable is decided in one place. The
// non-ASCII classes live in generated tables (unicode_tables.cpp).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace iofwd::text {

// Byte offset of the first byte that does not start or continue a well-formed
// UTF-8 sequence (overlong forms, surrogates and values past U+10FFFF included),
// or std::string_view::npos when `s` is valid.
size_t find_invalid_utf8(std::string_view s);

// Decodes the code point starting at byte `at`; returns its length in bytes.
// Precondition: `s` is valid UTF-8 and `at` is a character boundary before the end.
size_t decode_utf8(std::string_view s, size_t at, char32_t* out);

void append_utf8(std::string& out, char32_t c);

// Pattern_White_Space, which is what the compiler skips between tokens.
bool is_rust_whitespace(char32_t c);
// `_` or XID_Start: may begin an identifier, a lifetime name or a suffix.
bool is_id_start(char32_t c);
// XID_Continue: may follow the first character of an identifier.
bool is_id_continue(char32_t c);

// Appends `c` the way `char::escape_debug` writes it: `\\`, `\'`, `\"`, `\n`,
// `\r`, `\t`, `\0`, and `\u{..}` for anything unprintable or combining.
void append_escape_debug(std::string& out, char32_t c);

// `c` as the compiler quotes a character in a message: printable ASCII as is,
// anything else as `char::escape_default` writes it.
std::string quote_char_for_message(char32_t c);

namespace unicode_detail {

struct CodePointRange {
  char32_t lo;
  char32_t hi;
};
struct CodePointTable {
  const CodePointRange* ranges;
  size_t size;
};

extern const CodePointTable xid_start_table;
extern const CodePointTable xid_continue_table;
extern const CodePointTable debug_escaped_table;

}  // namespace unicode_detail
}  // namespace iofwd::text
