// Helpers shared by the engine's tests: lexing text with positions, and
// naming a span's region as "line:column-line:column".
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "tokens/lexer.h"
#include "tokens/printer.h"
#include "tokens/source_map.h"

namespace iofwd::tokens {
// Lets assertions on a token's text print it.
inline void PrintTo(const Text& text, std::ostream* os) { *os << '"' << text.view() << '"'; }
}  // namespace iofwd::tokens

namespace iofwd::testing {

struct Lexed {
  tokens::SourceMap map;
  tokens::TokenStream stream;
};

// Lexes text that the test knows to be valid.
inline Lexed lex_ok(std::string_view text) {
  Lexed out;
  Result<tokens::TokenStream> r = tokens::lex(text, &out.map);
  if (!r)
    ADD_FAILURE() << "does not lex: " << text << ": " << r.error().first().text;
  else
    out.stream = std::move(r).value();
  return out;
}

inline std::string position(const tokens::SourceMap& map, tokens::Span s, bool end) {
  const tokens::SpanData* d = map.lookup(s);
  if (d == nullptr) return "call-site";
  tokens::LineColumn lc = end ? d->end : d->start;
  return std::to_string(lc.line) + ":" + std::to_string(lc.column);
}

// The source region from the start of `start` to the end of `end`, as the
// compiler underlines it.
inline std::string region(const tokens::SourceMap& map, tokens::Span start, tokens::Span end) {
  return position(map, start, false) + "-" + position(map, end, true);
}

// Text with its spacing normalised: lexed and printed again.
inline std::string normalized(std::string_view text) {
  Result<tokens::TokenStream> r = tokens::lex(text);
  if (!r) {
    ADD_FAILURE() << "does not lex: " << text;
    return std::string(text);
  }
  return tokens::print(*r);
}

}  // namespace iofwd::testing
