// The cursor every grammar function reads from, and parse errors.
//
// A Parser is one level of a token array plus the span to blame when that
// level ends early: the enclosing group's, or the call site at the top. It is
// a plain value: copying it is how a grammar looks ahead or backtracks.
//
// Naming, for functions that take a Parser: `parse_x` must find an X, and on
// failure writes the error and returns false, leaving the parser anywhere;
// `peek_x` looks without consuming; `scan_x` consumes the longest run that
// can be an X, possibly empty, and never fails (the caller judges the run).
// Functions that judge a finished piece rather than a cursor (the enum's
// attributes, an output array) are `read_x`, and fail like `parse_x`.
#pragma once

#include "tokens.h"

namespace iofwd {

// A problem with the user's input: one message and the span range that the
// compiler underlines, from the start of `start` to the end of `end`.
struct Error {
  Str message;
  uint32_t start;
  uint32_t end;
};

struct Parser {
  const Token* pos;
  const Token* end;
  uint32_t scope;  // the span of the enclosing group, or 0 (the call site)
  Arena* arena;    // messages that need composing are written here
  Error* error;    // where a failure is reported
};

inline Parser parser_of(Range r, Arena* arena, Error* error) {
  return Parser{r.begin, r.end, 0, arena, error};
}
inline bool at_end(const Parser& p) { return p.pos == p.end; }
inline Range rest(const Parser& p) { return Range{p.pos, p.end}; }
// The n-th tree ahead, or null past the end.
const Token* peek(const Parser& p, size_t n = 0);
inline void bump(Parser* p) { p->pos = next_tree(p->pos); }
inline void bump_n(Parser* p, size_t n) {
  for (size_t i = 0; i < n; ++i) bump(p);
}
// The contents of the current group, blaming the group's span at their end.
// Precondition: the current tree is a group.
inline Parser inner(const Parser& p) {
  return Parser{p.pos + 1, next_tree(p.pos), p.pos->span, p.arena, p.error};
}
// The span of the current tree, or the scope's at the end.
inline uint32_t span_here(const Parser& p) { return at_end(p) ? p.scope : p.pos->span; }

inline bool peek_ident(const Parser& p) { return !at_end(p) && is_ident(*p.pos); }
inline bool peek_ident(const Parser& p, const char* s) { return !at_end(p) && is_ident(*p.pos, s); }
inline bool peek_punct(const Parser& p, char c) { return !at_end(p) && is_punct(*p.pos, c); }
inline bool peek_group(const Parser& p, iofwd_delimiter d) {
  return !at_end(p) && is_group(*p.pos, d);
}
// Punctuation spelled `op`, all but its last character joint: "::", "->".
bool peek_op(const Parser& p, const char* op);
// A lifetime: a joint `'` followed by an identifier.
bool peek_lifetime(const Parser& p);

// `message` from the start of `start` to the end of `end`. Returns false.
inline bool fail_at(Error* error, const char* message, uint32_t start, uint32_t end) {
  *error = Error{Str{message, std::strlen(message)}, start, end};
  return false;
}
// "expected X" at the current tree, or "unexpected end of input, expected X"
// at the scope when there is none. Returns false, for `return fail_expected(…)`.
bool fail_expected(Parser* p, const char* what);
// `message` at the current tree, or at the scope at the end. Returns false.
bool fail_here(Parser* p, const char* message);
// "unexpected token" unless the level is exhausted.
bool expect_end(Parser* p);

// Keywords strict or reserved in every edition: words that no identifier of an
// item, variant, parameter or binding may be (a raw `r#fn` may).
bool is_reserved(const Token& ident);

// An identifier that may name the enum, a variant or a generic parameter:
// each reappears in what the engine writes (the match's `E::V(x)`, the
// impl's generics, where predicates), where a keyword or `_` cannot stand.
inline bool peek_name(const Parser& p) {
  return peek_ident(p) && !is_ident(*p.pos, "_") && !is_reserved(*p.pos);
}

}  // namespace iofwd
