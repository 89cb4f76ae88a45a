// The expansion step for a trait given as Rust text, apart from the token
// pipeline in parse_input.cpp: only a front end that holds its trait as text at
// run time needs the lexer, and a build for one that does not can leave both out.
#include "lib/parse_input.h"
#include "tokens/lexer.h"

namespace iofwd::detail {

using tokens::TokenStream;

TokenStream derive_from_text(const ast::EnumData& data, std::string_view path,
                             std::string_view definition,
                             std::vector<std::string> supertrait_assoc_types) {
  Result<TokenStream> path_tokens = tokens::lex(path);
  if (!path_tokens) abort_derive(path_tokens.error().first().text);
  Result<TokenStream> def_tokens = tokens::lex(definition);
  if (!def_tokens) abort_derive(def_tokens.error().first().text);
  return derive_from_tokens(data, *path_tokens, *def_tokens, std::move(supertrait_assoc_types));
}

}  // namespace iofwd::detail
