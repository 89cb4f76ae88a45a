// TokenStream: an owned sequence of token trees, for the tools that work on
// text (the lexer, the grammars, the expander, the tests).
//
// It is the engine's flat array of iofwd_token, plus the texts that its own
// pushes made, which it owns and shares with its copies. A token appended
// from elsewhere keeps pointing at its text where that lives: the stream it
// came from, a host's array, or a compile-time table. Appending a whole
// TokenStream keeps that stream's texts alive too; appending a Range does not,
// so the caller keeps its source alive as long as the copy is used.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/tokens.h"

namespace iofwd::text {

inline std::string_view view(const Token& t) { return std::string_view(t.text, t.text_len); }

class TokenStream {
 public:
  TokenStream() = default;

  bool empty() const { return tokens_.empty(); }
  // Number of flat entries (not trees).
  size_t size() const { return tokens_.size(); }
  const std::vector<Token>& tokens() const { return tokens_; }
  const Token& operator[](size_t i) const { return tokens_[i]; }
  Range range() const { return Range{tokens_.data(), tokens_.data() + tokens_.size()}; }
  void reserve(size_t n) { tokens_.reserve(n); }
  void clear() { tokens_.clear(); }

  void push_ident(std::string_view text, uint32_t span = 0);
  void push_literal(std::string_view text, uint32_t span = 0);
  void push_punct(char c, iofwd_spacing spacing, uint32_t span = 0);
  // Punctuation made of several characters, all but the last joint: "::", "->".
  void push_op(std::string_view op, uint32_t span = 0);

  // Starts a group; returns its index for close_group. Entries pushed until
  // the matching close_group become its contents.
  size_t open_group(iofwd_delimiter d, uint32_t span = 0);
  void close_group(size_t index);
  // Gives the group at `index` its span once it is known: a lexer learns a
  // group's extent only at its closing delimiter.
  void set_group_span(size_t index, uint32_t span) { tokens_[index].span = span; }
  // Changes an entry in place, for tools that rewrite spans or spacing.
  Token& at(size_t index) { return tokens_[index]; }

  // Appends copies of the trees in `r`; their texts stay where they are.
  void append(Range r) { tokens_.insert(tokens_.end(), r.begin, r.end); }
  // Appends `other`'s trees and keeps its texts alive with this stream.
  void append(const TokenStream& other);
  // Appends one entry as it is; its text must outlive the stream.
  void push_raw(const Token& t) { tokens_.push_back(t); }

 private:
  // Deque elements never move, so a string's bytes stay where they are.
  using Texts = std::deque<std::string>;

  const char* keep(std::string_view text);

  std::vector<Token> tokens_;
  std::shared_ptr<Texts> texts_;
  std::vector<std::shared_ptr<Texts>> kept_;
};

// Same kind, text, character, delimiter, spacing and shape; spans compared too.
bool same_token(const Token& a, const Token& b);
bool operator==(const TokenStream& a, const TokenStream& b);

}  // namespace iofwd::text
