// The lexer: Rust source text to token trees, as the compiler tokenizes it.
//
// Whitespace and ordinary comments vanish; doc comments become `#[doc = "…"]`
// (`#![doc = "…"]` for inner ones) with the string escaped as the compiler does;
// lifetimes are a joint `'` followed by an identifier; punctuation is one token
// per character, joint when the next character is punctuation too; literals
// keep their exact source text, suffix included.
//
// Where it knowingly differs from the compiler: it lexes as edition 2021
// (`foo#bar` and other reserved prefixes are errors, edition 2024's reserved
// `#"…"#` is not); it reports only the first error; identifiers are not
// normalised to NFC; its Unicode tables are version 14, and code points they do
// not know count as identifier characters, so valid source still lexes; emoji
// in an identifier are reported as an unknown start of token.
#pragma once

#include <string_view>

#include "text/result.h"
#include "text/source_map.h"
#include "text/token_stream.h"

namespace iofwd::text {

// Lexes `text`. With a map, every token gets a fresh span recorded in it; without
// one, every token carries the call site (for fixed text the engine composes).
// Errors (unterminated literal or comment, unbalanced delimiter, stray
// character) carry the span of the offending text, recorded in the map when
// there is one.
Result<TokenStream> lex(std::string_view text, SourceMap* map = nullptr);

}  // namespace iofwd::text
