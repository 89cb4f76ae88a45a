// Walking and copying the engine's flat token arrays, for the expander's
// searches over whole files.
//
// A Cursor is one level of a flat array: advancing skips a whole tree, and
// keeping an old cursor is how a search looks back. Copies that must outlive
// the array they came from (a lexed file, a derive's output) take their texts
// with them (append_owned).
#pragma once

#include <cstddef>

#include "text/token_stream.h"

namespace iofwd::expand {

class Cursor {
 public:
  Cursor() = default;
  Cursor(const Token* pos, const Token* end) : pos_(pos), end_(end) {}
  explicit Cursor(Range r) : pos_(r.begin), end_(r.end) {}
  static Cursor of(const text::TokenStream& s) { return Cursor(s.range()); }

  bool eof() const { return pos_ == end_; }
  // The head token of the current tree. Precondition: !eof().
  const Token& operator*() const { return *pos_; }
  const Token* operator->() const { return pos_; }
  // The cursor after the current tree. Precondition: !eof().
  Cursor next() const { return Cursor(next_tree(pos_), end_); }
  // The contents of the current group. Precondition: the current tree is a group.
  Cursor inner() const { return Cursor(pos_ + 1, next_tree(pos_)); }
  // The n-th tree after the current one, or nullptr.
  const Token* peek(size_t n = 1) const {
    const Token* t = pos_;
    for (; n > 0 && t != end_; --n) t = next_tree(t);
    return t == end_ ? nullptr : t;
  }
  // Number of trees left on this level.
  size_t count() const {
    size_t n = 0;
    for (const Token* t = pos_; t != end_; t = next_tree(t)) ++n;
    return n;
  }

  const Token* pos() const { return pos_; }
  const Token* end() const { return end_; }
  // The trees from here up to `to`, a cursor further on the same level.
  Range until(Cursor to) const { return Range{pos_, to.pos_}; }
  // The trees from here to the end of the level.
  Range rest() const { return Range{pos_, end_}; }

  friend bool operator==(Cursor a, Cursor b) { return a.pos_ == b.pos_; }
  friend bool operator!=(Cursor a, Cursor b) { return a.pos_ != b.pos_; }

 private:
  const Token* pos_ = nullptr;
  const Token* end_ = nullptr;
};

// Appends the trees of `r` to `out` with copies of their texts that `out`
// owns, spans and all other fields unchanged.
inline void append_owned(text::TokenStream& out, Range r) {
  for (const Token* t = r.begin; t != r.end; ++t) {
    if (is_ident(*t)) {
      out.push_ident(text::view(*t), t->span);
    } else if (is_literal(*t)) {
      out.push_literal(text::view(*t), t->span);
    } else {
      out.push_raw(*t);
      continue;
    }
    out.at(out.size() - 1).source = t->source;
  }
}

}  // namespace iofwd::expand
