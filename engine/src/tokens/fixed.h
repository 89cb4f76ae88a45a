// Rust text that is part of a program (trait definitions, templates), turned
// into tokens while that program is compiled.
//
// Lexing the same fixed text on every derive cost more than the rest of a small
// derive, so such text is tokenised at compile time into a table, and a derive
// only copies the table's tokens into a fresh stream, all on the call site.
// The tokeniser knows just the subset fixed text needs: identifiers, lifetimes,
// punctuation, the three bracketed groups and plain decimal integers. Anything
// else (a comment, a string, a non-ASCII character, an unbalanced delimiter)
// makes the table fail to compile. For that subset its tokens are exactly the
// lexer's, which the token tests check for every table the engine uses.
//
//   constexpr auto kTokens = IOFWD_FIXED_TOKENS("fn f(&mut self) -> u8;");
//   TokenStream s = build(kTokens);
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tokens/token.h"

namespace iofwd::tokens {

struct FixedToken {
  Kind kind = Kind::Punct;
  Delimiter delimiter = Delimiter::None;
  Spacing spacing = Spacing::Alone;
  char punct = 0;
  uint32_t size = 0;   // groups: entries that follow and belong to it
  uint32_t start = 0;  // identifiers and literals: their text in the source
  uint32_t len = 0;
};

template <size_t N>
struct FixedTokens {
  std::string_view text;
  FixedToken tokens[N > 0 ? N : 1];
};

namespace fixed_detail {

// Not constexpr: reaching it while tokenising makes the table fail to compile.
void unsupported_fixed_text();

constexpr bool is_space(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }
constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_ident_start(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
constexpr bool is_ident_continue(char c) { return is_ident_start(c) || is_digit(c); }
// The lexer's punctuation characters; `'` only starts a lifetime.
constexpr bool is_punct(char c) {
  return std::string_view("~!@#$%^&*-+=|:;,.<>/?").find(c) != std::string_view::npos;
}

// Walks the text once; with `out` null it only counts the entries.
constexpr size_t tokenize(std::string_view s, FixedToken* out) {
  constexpr size_t kMaxDepth = 32;
  size_t open[kMaxDepth] = {};
  char closer[kMaxDepth] = {};
  size_t depth = 0;
  size_t n = 0;
  size_t i = 0;
  auto word = [&](Kind kind, size_t from, size_t to) {
    if (out) {
      out[n].kind = kind;
      out[n].start = static_cast<uint32_t>(from);
      out[n].len = static_cast<uint32_t>(to - from);
    }
    ++n;
  };
  while (i < s.size()) {
    const char c = s[i];
    if (is_space(c)) {
      ++i;
    } else if (is_ident_start(c)) {
      size_t from = i;
      while (i < s.size() && is_ident_continue(s[i])) ++i;
      word(Kind::Ident, from, i);
    } else if (is_digit(c)) {
      size_t from = i;
      while (i < s.size() && is_digit(s[i])) ++i;
      if (i < s.size() && (is_ident_continue(s[i]) || s[i] == '.')) unsupported_fixed_text();
      word(Kind::Literal, from, i);
    } else if (c == '\'') {
      // A lifetime: a joint `'` and the identifier after it.
      if (i + 1 >= s.size() || !is_ident_start(s[i + 1])) unsupported_fixed_text();
      if (out) {
        out[n].punct = '\'';
        out[n].spacing = Spacing::Joint;
      }
      ++n;
      size_t from = ++i;
      while (i < s.size() && is_ident_continue(s[i])) ++i;
      if (i < s.size() && s[i] == '\'') unsupported_fixed_text();  // a char literal
      word(Kind::Ident, from, i);
    } else if (c == '(' || c == '[' || c == '{') {
      if (depth == kMaxDepth) unsupported_fixed_text();
      if (out) {
        out[n].kind = Kind::Group;
        out[n].delimiter = c == '('   ? Delimiter::Parenthesis
                           : c == '[' ? Delimiter::Bracket
                                      : Delimiter::Brace;
      }
      closer[depth] = c == '(' ? ')' : c == '[' ? ']' : '}';
      open[depth++] = n++;
      ++i;
    } else if (c == ')' || c == ']' || c == '}') {
      if (depth == 0 || closer[depth - 1] != c) unsupported_fixed_text();
      const size_t head = open[--depth];
      if (out) out[head].size = static_cast<uint32_t>(n - head - 1);
      ++i;
    } else if (is_punct(c)) {
      if (c == '/' && i + 1 < s.size() && (s[i + 1] == '/' || s[i + 1] == '*'))
        unsupported_fixed_text();  // comments are not supported
      if (out) {
        out[n].punct = c;
        out[n].spacing = i + 1 < s.size() && is_punct(s[i + 1]) ? Spacing::Joint : Spacing::Alone;
      }
      ++n;
      ++i;
    } else {
      unsupported_fixed_text();
    }
  }
  if (depth != 0) unsupported_fixed_text();
  return n;
}

template <size_t N>
constexpr FixedTokens<N> make(std::string_view s) {
  FixedTokens<N> t{};
  t.text = s;
  tokenize(s, t.tokens);
  return t;
}

}  // namespace fixed_detail

constexpr size_t fixed_count(std::string_view s) { return fixed_detail::tokenize(s, nullptr); }

// A fresh stream of the table's tokens, every one on the call site.
TokenStream build_fixed(const FixedToken* tokens, size_t count, std::string_view text);

template <size_t N>
TokenStream build(const FixedTokens<N>& fixed) {
  return build_fixed(fixed.tokens, N, fixed.text);
}

}  // namespace iofwd::tokens

// The table of a string literal (or another constant string); see above.
#define IOFWD_FIXED_TOKENS(text) \
  ::iofwd::tokens::fixed_detail::make<::iofwd::tokens::fixed_count(text)>(text)
