// The expander's own layout of Rust tokens, for when rustfmt is not there.
//
// It breaks lines after `{`, `;` and `,` at brace level and around `}`,
// puts each outer attribute on its own line, indents four spaces per brace,
// and spaces tokens the way Rust is usually written (`&mut self`,
// `a::b`, `f(x)`, `Vec<u8>`). It only ever changes whitespace, never where one
// token ends and the next begins: its text lexes back to the same trees.
#pragma once

#include <string>

#include "text/token_stream.h"

namespace iofwd::expand {

// The stream laid out as lines, each ending with a newline.
std::string pretty_print(const text::TokenStream& stream);

}  // namespace iofwd::expand
