// Token trees in a flat buffer.
//
// A TokenStream stores its trees in pre-order in one vector: a group is one
// entry followed by the entries of its contents, and records how many entries
// those are. Skipping a group is O(1), walking any depth needs no recursion, and
// copying a run of trees is a plain copy of a slice. A Cursor is a cheap view of
// one level of such a buffer; keeping an old cursor is how parsers backtrack.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tokens/span.h"
#include "tokens/text.h"

namespace iofwd::tokens {

enum class Kind : uint8_t { Group, Ident, Punct, Literal };
enum class Delimiter : uint8_t { Parenthesis, Brace, Bracket, None };
enum class Spacing : uint8_t { Alone, Joint };

struct Token {
  Kind kind = Kind::Punct;
  Delimiter delimiter = Delimiter::None;  // groups only
  Spacing spacing = Spacing::Alone;       // punctuation only
  char punct = 0;                         // punctuation only
  Span span;                              // a group's span covers the whole group
  uint32_t size = 0;                      // groups: number of entries that follow and belong to it
  Text text;  // identifiers (raw ones keep "r#") and literals, exactly as written

  bool is_group() const { return kind == Kind::Group; }
  bool is_group(Delimiter d) const { return kind == Kind::Group && delimiter == d; }
  bool is_ident() const { return kind == Kind::Ident; }
  bool is_ident(std::string_view s) const { return kind == Kind::Ident && text == s; }
  bool is_punct() const { return kind == Kind::Punct; }
  bool is_punct(char c) const { return kind == Kind::Punct && punct == c; }
  bool is_joint(char c) const { return is_punct(c) && spacing == Spacing::Joint; }
  bool is_literal() const { return kind == Kind::Literal; }
};

class TokenStream;

// A view of the trees of one level, [pos, end). Advancing skips whole trees.
class Cursor {
 public:
  Cursor() = default;
  Cursor(const Token* pos, const Token* end) : pos_(pos), end_(end) {}

  bool eof() const { return pos_ == end_; }
  // The head token of the current tree. Precondition: !eof().
  const Token& operator*() const { return *pos_; }
  const Token* operator->() const { return pos_; }
  // The cursor after the current tree. Precondition: !eof().
  Cursor next() const { return Cursor(pos_ + 1 + pos_->size, end_); }
  // The contents of the current group. Precondition: the current tree is a group.
  Cursor inner() const { return Cursor(pos_ + 1, pos_ + 1 + pos_->size); }
  // The tree after the current one, or nullptr: one token of lookahead.
  const Token* peek(size_t n = 1) const;
  // Number of trees left on this level.
  size_t count() const;
  // The span of the current tree, or `eof_span` past the end.
  Span span_or(Span eof_span) const { return eof() ? eof_span : pos_->span; }

  const Token* pos() const { return pos_; }
  const Token* end() const { return end_; }
  friend bool operator==(Cursor a, Cursor b) { return a.pos_ == b.pos_; }
  friend bool operator!=(Cursor a, Cursor b) { return a.pos_ != b.pos_; }

 private:
  const Token* pos_ = nullptr;
  const Token* end_ = nullptr;
};

// An owned, ordered sequence of token trees.
class TokenStream {
 public:
  TokenStream() = default;
  // Takes a flat buffer as it is: every group's size must already count its
  // contents, as a lexer or a bridge builds them.
  explicit TokenStream(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}

  bool empty() const { return tokens_.empty(); }
  // Number of flat entries (not trees).
  size_t size() const { return tokens_.size(); }
  const std::vector<Token>& tokens() const { return tokens_; }
  Cursor cursor() const { return Cursor(tokens_.data(), tokens_.data() + tokens_.size()); }
  void reserve(size_t n) { tokens_.reserve(n); }
  void clear() { tokens_.clear(); }

  void push_ident(Text text, Span span = Span::call_site());
  void push_punct(char c, Spacing spacing, Span span = Span::call_site());
  void push_literal(Text text, Span span = Span::call_site());
  // Punctuation made of several characters, all but the last joint: "::", "->".
  void push_op(std::string_view op, Span span = Span::call_site());

  // Starts a group; returns its index for close_group. Entries pushed until the
  // matching close_group become its contents.
  size_t open_group(Delimiter d, Span span = Span::call_site());
  void close_group(size_t index);
  // Gives the group at `index` its span once it is known: a lexer learns a
  // group's extent only at its closing delimiter.
  void set_group_span(size_t index, Span span) { tokens_[index].span = span; }

  // Appends a copy of the trees in [from, to), two cursors on the same level.
  void append(Cursor from, Cursor to);
  // Appends a copy of the trees from `from` to the end of its level.
  void append(Cursor from) { append(from, Cursor(from.end(), from.end())); }
  void append(const TokenStream& other) { append(other.cursor()); }
  void append(TokenStream&& other);
  // Appends one raw entry; used by bridges that already hold a flat buffer.
  void push_raw(Token t) { tokens_.push_back(std::move(t)); }

  friend bool operator==(const TokenStream& a, const TokenStream& b);

 private:
  std::vector<Token> tokens_;
};

// Same kind, text, character, delimiter and shape; spans and spacing compared too.
bool same_token(const Token& a, const Token& b);

}  // namespace iofwd::tokens
