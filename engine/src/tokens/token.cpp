/*
 * Builds and walks flat token buffers. Pushes add entries at the end, and a group's size stays 0
 * until close_group fills it in. Cursor steps rely on those sizes, so a stream is ready to walk
 * only once its groups are closed.
 */
#include "tokens/token.h"

#include <iterator>

namespace iofwd::tokens {

// Steps over whole trees: on `a (b c) d`, peek(2) gives `d`, and peek(3) gives nullptr. peek(0) is
// the current tree.
const Token* Cursor::peek(size_t n) const {
  Cursor c = *this;
  for (size_t i = 0; i < n; ++i) {
    if (c.eof()) return nullptr;
    c = c.next();
  }
  return c.eof() ? nullptr : c.pos_;
}

size_t Cursor::count() const {
  size_t n = 0;
  for (Cursor c = *this; !c.eof(); c = c.next()) ++n;
  return n;
}

void TokenStream::push_ident(Text text, Span span) {
  Token t;
  t.kind = Kind::Ident;
  t.span = span;
  t.text = std::move(text);
  tokens_.push_back(std::move(t));
}

void TokenStream::push_punct(char c, Spacing spacing, Span span) {
  Token t;
  t.kind = Kind::Punct;
  t.punct = c;
  t.spacing = spacing;
  t.span = span;
  tokens_.push_back(std::move(t));
}

void TokenStream::push_literal(Text text, Span span) {
  Token t;
  t.kind = Kind::Literal;
  t.span = span;
  t.text = std::move(text);
  tokens_.push_back(std::move(t));
}

void TokenStream::push_op(std::string_view op, Span span) {
  for (size_t i = 0; i < op.size(); ++i)
    push_punct(op[i], i + 1 < op.size() ? Spacing::Joint : Spacing::Alone, span);
}

size_t TokenStream::open_group(Delimiter d, Span span) {
  Token t;
  t.kind = Kind::Group;
  t.delimiter = d;
  t.span = span;
  tokens_.push_back(std::move(t));
  return tokens_.size() - 1;
}

// Everything pushed since the group opened counts, nested entries included: index 2 in a buffer of
// 6 gives size 3. Close before pushing a sibling.
void TokenStream::close_group(size_t index) {
  tokens_[index].size = static_cast<uint32_t>(tokens_.size() - index - 1);
}

void TokenStream::append(Cursor from, Cursor to) {
  // Sizes are relative to their own entry, so copied groups need no adjustment.
  tokens_.insert(tokens_.end(), from.pos(), to.pos());
}

void TokenStream::append(TokenStream&& other) {
  if (tokens_.empty()) {
    tokens_ = std::move(other.tokens_);
    return;
  }
  tokens_.insert(tokens_.end(), std::make_move_iterator(other.tokens_.begin()),
                 std::make_move_iterator(other.tokens_.end()));
}

bool same_token(const Token& a, const Token& b) {
  return a.kind == b.kind && a.delimiter == b.delimiter && a.spacing == b.spacing &&
         a.punct == b.punct && a.span == b.span && a.size == b.size && a.text == b.text;
}

bool operator==(const TokenStream& a, const TokenStream& b) {
  if (a.tokens_.size() != b.tokens_.size()) return false;
  // Comparing entries in order also compares nesting, because each group's size is part of
  // same_token.
  for (size_t i = 0; i < a.tokens_.size(); ++i)
    if (!same_token(a.tokens_[i], b.tokens_[i])) return false;
  return true;
}

}  // namespace iofwd::tokens
