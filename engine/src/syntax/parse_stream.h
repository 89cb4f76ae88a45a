// ParseStream: the cursor that every syntax parser reads from.
//
// It is one level of a token buffer plus the span to blame when that level ends
// early: the enclosing group's span, or the call site at the top. Parsers take
// a ParseStream by reference and advance it only past what they accept; a
// failing `parse_x` may leave it anywhere, a `try_parse_x` that finds no X
// leaves it untouched. Copying a ParseStream is how a parser looks ahead.
#pragma once

#include <string>
#include <string_view>

#include "support/result.h"
#include "tokens/token.h"

namespace iofwd::syntax {

using tokens::Cursor;
using tokens::Delimiter;
using tokens::Kind;
using tokens::Spacing;
using tokens::Span;
using tokens::Token;
using tokens::TokenStream;

// Keywords strict or reserved in every edition: words that no identifier of
// an item, variant or binding may be (a raw `r#fn` may).
bool is_reserved(std::string_view word);

// Returned by parsers that produce nothing but success.
struct Unit {};

class ParseStream {
 public:
  ParseStream(Cursor cursor, Span scope) : cursor_(cursor), scope_(scope) {}
  static ParseStream of(const TokenStream& s) { return ParseStream(s.cursor(), Span::call_site()); }

  bool eof() const { return cursor_.eof(); }
  Cursor cursor() const { return cursor_; }
  void reset(Cursor c) { cursor_ = c; }
  Span scope() const { return scope_; }
  // The n-th tree ahead, or nullptr past the end.
  const Token* peek(size_t n = 0) const {
    return n == 0 ? (eof() ? nullptr : &*cursor_) : cursor_.peek(n);
  }
  // The span of the current tree, or the scope's at the end.
  Span span() const { return cursor_.span_or(scope_); }

  bool peek_ident() const { return !eof() && cursor_->is_ident(); }
  bool peek_ident(std::string_view text) const { return !eof() && cursor_->is_ident(text); }
  bool peek_punct(char c) const { return !eof() && cursor_->is_punct(c); }
  bool peek_group(Delimiter d) const { return !eof() && cursor_->is_group(d); }
  // Punctuation spelled `op`, all but its last character joint: "::", "->", "=>".
  // Parsers ask this at almost every token and most answers are no at the
  // first character, so that test is inline.
  bool peek_op(std::string_view op) const {
    return !op.empty() && !eof() && cursor_->is_punct(op[0]) && peek_op_rest(op);
  }
  // A lifetime: a joint `'` followed by an identifier.
  bool peek_lifetime() const;

  // Moves past the current tree. Precondition: !eof().
  void bump() { cursor_ = cursor_.next(); }
  // Moves past `n` trees, appending them to `out`. Precondition: they exist.
  void take(TokenStream& out, size_t n = 1);
  // Appends the op's trees to `out` and moves past them when peek_op(op).
  bool take_op(std::string_view op, TokenStream& out);
  bool take_ident(std::string_view text, TokenStream& out);

  // The contents of the current group, blaming the group's span at their end.
  // Precondition: the current tree is a group.
  ParseStream inner() const { return ParseStream(cursor_.inner(), cursor_->span); }

  // "expected X" at the current tree; "unexpected end of input, expected X" at the
  // scope when there is none.
  Error expected(std::string_view what) const;
  // An error with this text at the current tree (or the scope at the end).
  Error error(std::string text) const {
    Span s = span();
    return Error(std::move(text), s, s);
  }
  // "unexpected token" at the current tree unless the level is exhausted.
  Result<Unit> expect_end() const;

 private:
  // peek_op once the first character matched.
  bool peek_op_rest(std::string_view op) const;

  Cursor cursor_;
  Span scope_;
};

}  // namespace iofwd::syntax
