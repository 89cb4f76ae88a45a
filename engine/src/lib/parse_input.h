// Helpers for front ends: the one pipeline every derive runs, and the
// compile-error form in which unfit input reaches the user.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ast/enum_data.h"
#include "support/result.h"
#include "tokens/token.h"

namespace iofwd::detail {

// A derive's expansion step: the validated enum in, the impl's tokens out.
using ExpansionStep = std::function<tokens::TokenStream(ast::EnumData)>;

// Parses `input` as one enum and nothing more, then runs `step` on it; unfit
// input gives the error's compile-error tokens instead and `step` never runs.
tokens::TokenStream parse_input(tokens::TokenStream input, const ExpansionStep& step);

// `::core::compile_error! { "message" }` once per message: the first seven
// tokens carry the message's start span, the brace group and its literal the
// end span, so the compiler underlines exactly start..end.
tokens::TokenStream to_compile_error(Error error);

// An expansion step for a trait given as fixed Rust text: lexes and parses
// `path` and `definition` (every token on the call site) and runs derive_trait.
// Text that does not parse is a defect of the front end and aborts.
tokens::TokenStream derive_from_text(const ast::EnumData& data, std::string_view path,
                                     std::string_view definition,
                                     std::vector<std::string> supertrait_assoc_types);

// The same for a path and definition already in tokens, such as tables that
// tokens/fixed.h made at compile time.
tokens::TokenStream derive_from_tokens(const ast::EnumData& data, const tokens::TokenStream& path,
                                       const tokens::TokenStream& definition,
                                       std::vector<std::string> supertrait_assoc_types);

}  // namespace iofwd::detail
