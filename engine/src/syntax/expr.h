// Expressions and patterns, checked against Rust's grammar and kept as tokens.
//
// The engine composes code (a `match` that forwards a call to every variant)
// and is handed user code whose extent it must know. Neither needs a tree: a
// node is the run of trees the grammar assigns to it, copied with their spans,
// and parsing is the grammar's verdict on that run. Precedence and
// associativity are applied only to reject what Rust rejects (chained
// comparisons, a range operand that is itself a range).
//
// Recursion follows nesting (groups, `if` inside a condition, closure bodies,
// `return` operands), so it is bounded: past kMaxNesting levels parsing stops
// with "… nested too deeply" at the offending token. Chains that need no
// nesting (prefix operators, postfix calls, binary operators, `&&&x`) are
// loops and have no limit. Every token is looked at a bounded number of times.
#pragma once

#include <cstddef>

#include "syntax/parse_stream.h"

namespace iofwd::syntax {

// The deepest nesting of expressions, statements, patterns and types accepted.
inline constexpr size_t kMaxNesting = 256;

struct Expr {
  TokenStream tokens;

  // expr: one Rust expression, struct literals allowed, `let` not;
  // followed by nothing, `,`, `;` or `=>`, which are left unconsumed. Anything
  // else after it is an error, as is an expression the grammar rejects.
  static Result<Expr> parse(ParseStream& ps);
  // parse without the copy, for a caller that already owns the tokens: the
  // same verdict, and `ps` advanced as far.
  static Result<Unit> check(ParseStream& ps);
  void print(TokenStream& out) const { out.append(tokens); }
};

struct Pat {
  TokenStream tokens;

  // pat: `|`? pat_no_top_alt ( `|` pat_no_top_alt )*
  // followed by nothing or by what may follow a pattern somewhere: `,` `;`
  // `=>` `=` `:` `if` `in`, left unconsumed. Anything else is an error.
  static Result<Pat> parse(ParseStream& ps);
  void print(TokenStream& out) const { out.append(tokens); }
};

}  // namespace iofwd::syntax
