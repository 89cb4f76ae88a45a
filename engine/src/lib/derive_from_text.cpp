// The expansion step for a trait given as Rust text, apart from the token
// pipeline in parse_input.cpp: only a front end that holds its trait as text at
// run time needs the lexer, and a build for one that does not can leave both out.
#include "lib/parse_input.h"
#include "syntax/parse_stream.h"
#include "tokens/lexer.h"

namespace iofwd::detail {

using tokens::TokenStream;

namespace {

// The impl spells each supertrait associated type name as it is given, so it
// must be exactly one identifier: no spaces, no comments, a keyword only raw.
bool is_assoc_type_name(const std::string& name) {
  Result<TokenStream> lexed = tokens::lex(name);
  if (!lexed || lexed->size() != 1) return false;
  const tokens::Token& t = lexed->tokens()[0];
  return t.is_ident() && t.text == name && name != "_" && !syntax::is_reserved(name);
}

}  // namespace

TokenStream derive_from_text(const ast::EnumData& data, std::string_view path,
                             std::string_view definition,
                             std::vector<std::string> supertrait_assoc_types) {
  Result<TokenStream> path_tokens = tokens::lex(path);
  if (!path_tokens) abort_derive(path_tokens.error().first().text);
  Result<TokenStream> def_tokens = tokens::lex(definition);
  if (!def_tokens) abort_derive(def_tokens.error().first().text);
  for (const std::string& name : supertrait_assoc_types)
    if (!is_assoc_type_name(name))
      abort_derive("io-forward: `" + name + "` is not an associated type name");
  return derive_from_tokens(data, *path_tokens, *def_tokens, std::move(supertrait_assoc_types));
}

}  // namespace iofwd::detail
