/*
 * Builds the flat token array. A push copies its text into a deque that copies of the stream
 * share, and points the token at those bytes. A group is a header entry followed by its contents,
 * and its size is filled in only when it closes.
 */
#include "text/token_stream.h"

#include <cstring>

namespace iofwd::text {

const char* TokenStream::keep(std::string_view text) {
  if (!texts_) texts_ = std::make_shared<Texts>();
  texts_->emplace_back(text);
  return texts_->back().data();
}

void TokenStream::push_ident(std::string_view text, uint32_t span) {
  Token t{};
  t.kind = IOFWD_IDENT;
  t.text = keep(text);
  t.text_len = static_cast<uint32_t>(text.size());
  t.span = span;
  tokens_.push_back(t);
}

void TokenStream::push_literal(std::string_view text, uint32_t span) {
  Token t{};
  t.kind = IOFWD_LITERAL;
  t.text = keep(text);
  t.text_len = static_cast<uint32_t>(text.size());
  t.span = span;
  tokens_.push_back(t);
}

void TokenStream::push_punct(char c, iofwd_spacing spacing, uint32_t span) {
  Token t{};
  t.kind = IOFWD_PUNCT;
  t.punct = static_cast<uint8_t>(c);
  t.spacing = static_cast<uint8_t>(spacing);
  t.span = span;
  tokens_.push_back(t);
}

void TokenStream::push_op(std::string_view op, uint32_t span) {
  for (size_t i = 0; i < op.size(); ++i)
    push_punct(op[i], i + 1 < op.size() ? IOFWD_JOINT : IOFWD_ALONE, span);
}

size_t TokenStream::open_group(iofwd_delimiter d, uint32_t span) {
  Token t{};
  t.kind = IOFWD_GROUP;
  t.delimiter = static_cast<uint8_t>(d);
  t.span = span;
  tokens_.push_back(t);
  return tokens_.size() - 1;
}

void TokenStream::close_group(size_t index) {
  // Counts every entry after the header, nested ones included: a header at index 2 closed when 6
  // entries exist gets size 3.
  tokens_[index].size = static_cast<uint32_t>(tokens_.size() - index - 1);
}

void TokenStream::append(const TokenStream& other) {
  if (&other == this) {
    // Growing the vector may free the very entries being inserted, so they are copied first; the
    // texts are already held.
    const std::vector<Token> copy = tokens_;
    tokens_.insert(tokens_.end(), copy.begin(), copy.end());
    return;
  }
  tokens_.insert(tokens_.end(), other.tokens_.begin(), other.tokens_.end());
  // Sharing ownership keeps the appended tokens' text pointers valid after `other` is gone,
  // including texts it had kept from earlier appends.
  if (other.texts_) kept_.push_back(other.texts_);
  kept_.insert(kept_.end(), other.kept_.begin(), other.kept_.end());
}

bool same_token(const Token& a, const Token& b) {
  // Texts compare by content, so equal tokens may point at different buffers.
  return a.kind == b.kind && a.delimiter == b.delimiter && a.spacing == b.spacing &&
         a.punct == b.punct && a.span == b.span && a.size == b.size && view(a) == view(b);
}

bool operator==(const TokenStream& a, const TokenStream& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (!same_token(a[i], b[i])) return false;
  return true;
}

}  // namespace iofwd::text
