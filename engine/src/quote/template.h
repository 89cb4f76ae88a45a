// Building token streams from templates.
//
// A Template is fixed Rust text, every token on the call site, with
// holes `$0` … `$9` that expansion fills with fragments: runs of trees copied
// from elsewhere, which keep their own spans. The text comes as a table
// tokenised at compile time (tokens/fixed.h), so expanding it is copying tokens.
#pragma once

#include <initializer_list>
#include <string_view>

#include "tokens/fixed.h"
#include "tokens/token.h"

namespace iofwd::quote {

using tokens::Cursor;
using tokens::Token;
using tokens::TokenStream;

// A run of trees to put into a hole.
struct Fragment {
  Cursor from, to;

  Fragment(const TokenStream& s) : from(s.cursor()), to(s.cursor().end(), s.cursor().end()) {}
  // One tree of a flat buffer, given by its head token.
  Fragment(const Token& tree) : from(&tree, &tree + 1 + tree.size), to(from.end(), from.end()) {}
};

class Template {
 public:
  template <size_t N>
  explicit Template(const tokens::FixedTokens<N>& fixed) : tokens_(tokens::build(fixed)) {}

  // Appends the template to `out`, hole `$i` replaced by `args[i]`. Aborts
  // when a hole has no argument.
  void expand(TokenStream& out, std::initializer_list<Fragment> args) const;
  // Entries of the template itself, holes counted as two.
  size_t size() const { return tokens_.size(); }
  TokenStream operator()(std::initializer_list<Fragment> args) const {
    TokenStream out;
    expand(out, args);
    return out;
  }

 private:
  TokenStream tokens_;
};

// Builds and expands in one go, for templates used once.
template <size_t N>
TokenStream quote(const tokens::FixedTokens<N>& fixed, std::initializer_list<Fragment> args = {}) {
  return Template(fixed)(args);
}

}  // namespace iofwd::quote
