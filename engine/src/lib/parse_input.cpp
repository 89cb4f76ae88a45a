// The pipeline every derive runs, the compile-error form, and the expansion
// step for traits given as tokens.
#include "lib/parse_input.h"

#include "parse/enum_impl.h"

namespace iofwd::detail {

using tokens::Delimiter;
using tokens::Spacing;
using tokens::TokenStream;

namespace {

// The message as a Rust string literal.
std::string string_literal(const std::string& text) {
  static const char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  // Iterating as unsigned char keeps bytes from 0x80 up non-negative, so they miss the
  // control-character test below and the UTF-8 sequences they form pass through unchanged.
  for (unsigned char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        if (c < 0x20 || c == 0x7f) {
          out += "\\u{";
          out += kHex[c >> 4];
          out += kHex[c & 0xf];
          out += "}";
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += "\"";
  return out;
}

}  // namespace

TokenStream to_compile_error(Error error) {
  TokenStream out;
  for (const Message& m : error.messages()) {
    // Joint spacing makes the two colons one `::`. The leading `::` keeps a user's own item named
    // `core` from being picked up instead.
    out.push_punct(':', Spacing::Joint, m.start);
    out.push_punct(':', Spacing::Alone, m.start);
    out.push_ident("core", m.start);
    out.push_punct(':', Spacing::Joint, m.start);
    out.push_punct(':', Spacing::Alone, m.start);
    out.push_ident("compile_error", m.start);
    out.push_punct('!', Spacing::Alone, m.start);
    // With braces the macro call needs no semicolon as an item, so the calls for several messages
    // can simply follow one another.
    size_t group = out.open_group(Delimiter::Brace, m.end);
    out.push_literal(string_literal(m.text), m.end);
    out.close_group(group);
  }
  return out;
}

TokenStream parse_input(TokenStream input, const ExpansionStep& step) {
  syntax::ParseStream ps = syntax::ParseStream::of(input);
  Result<ast::EnumData> data = ast::EnumData::parse(ps);
  if (!data) return to_compile_error(std::move(data).error());
  // A complete enum followed by anything else is refused as well, before the step sees the data.
  if (!ps.eof()) return to_compile_error(ps.error("unexpected token"));
  return step(std::move(data).value());
}

TokenStream derive_from_tokens(const ast::EnumData& data, const TokenStream& path,
                               const TokenStream& definition,
                               std::vector<std::string> supertrait_assoc_types) {
  syntax::ParseStream path_ps = syntax::ParseStream::of(path);
  Result<syntax::Path> parsed_path = syntax::Path::parse(path_ps);
  // Unlike parse_input, a failure here throws instead of returning tokens, and keeps just the
  // first message's text, without its spans.
  if (!parsed_path) abort_derive(parsed_path.error().first().text);
  if (!path_ps.eof()) abort_derive("unexpected token after the trait path");

  syntax::ParseStream def_ps = syntax::ParseStream::of(definition);
  Result<syntax::ItemTrait> trait_def = syntax::ItemTrait::parse(def_ps);
  if (!trait_def) abort_derive(trait_def.error().first().text);
  if (!def_ps.eof()) abort_derive("unexpected token after the trait definition");

  std::vector<tokens::Token> assoc;
  assoc.reserve(supertrait_assoc_types.size());
  for (std::string& name : supertrait_assoc_types) {
    TokenStream one;
    // A throwaway stream turns the name into an identifier token, which is copied out before the
    // stream goes away. The order of the names is kept.
    one.push_ident(std::move(name));
    assoc.push_back(one.tokens()[0]);
  }
  return parse::derive_trait(data, *parsed_path, std::move(assoc), std::move(trait_def).value());
}

}  // namespace iofwd::detail
