// Walking and copying the engine's flat token arrays, for the expander's
// searches over whole files.
//
// A Cursor is one level of a flat array, the core's Parser behind the
// expander's names: advancing skips a whole tree, and keeping an old cursor
// is how a search looks back. Copies that must outlive
// the array they came from (a lexed file, a derive's output) take their texts
// with them (append_owned).
#pragma once

#include <cstddef>

#include "core/parser.h"
#include "text/token_stream.h"

namespace iofwd::expand {

// The core's Parser, with the expander's names: a search reports nothing, so
// the cursor has no arena or error to write to, and its scope is unused.
class Cursor {
 public:
  Cursor() = default;
  Cursor(const Token* pos, const Token* end) : p_{pos, end, 0, nullptr, nullptr} {}
  explicit Cursor(Range r) : Cursor(r.begin, r.end) {}
  static Cursor of(const text::TokenStream& s) { return Cursor(s.range()); }

  bool eof() const { return at_end(p_); }
  // The head token of the current tree. Precondition: !eof().
  const Token& operator*() const { return *p_.pos; }
  const Token* operator->() const { return p_.pos; }
  // The cursor after the current tree. Precondition: !eof().
  Cursor next() const {
    Cursor c = *this;
    bump(&c.p_);
    return c;
  }
  // The contents of the current group. Precondition: the current tree is a group.
  Cursor inner() const { return Cursor(inner_of(p_.pos)); }
  // The n-th tree ahead, the current one being the 0th, or nullptr past the
  // end: the core's peek.
  const Token* peek(size_t n) const { return iofwd::peek(p_, n); }
  // Number of trees left on this level.
  size_t count() const {
    size_t n = 0;
    for (const Token* t = p_.pos; t != p_.end; t = next_tree(t)) ++n;
    return n;
  }

  const Token* pos() const { return p_.pos; }
  const Token* end() const { return p_.end; }
  // The trees from here up to `to`, a cursor further on the same level.
  Range until(Cursor to) const { return Range{p_.pos, to.p_.pos}; }
  // The trees from here to the end of the level.
  Range rest() const { return iofwd::rest(p_); }

  friend bool operator==(Cursor a, Cursor b) { return a.p_.pos == b.p_.pos; }
  friend bool operator!=(Cursor a, Cursor b) { return a.p_.pos != b.p_.pos; }

 private:
  Parser p_{nullptr, nullptr, 0, nullptr, nullptr};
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
