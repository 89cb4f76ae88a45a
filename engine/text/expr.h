// Expressions and patterns, checked against Rust's grammar.
//
// The text entry point forwards a method's argument patterns verbatim as the
// arguments of a call, so each must also be an expression; the fuzzers check
// that every method body the engine writes is one. Neither needs a tree: the
// grammar's verdict on a run of trees is the whole answer, and what was
// accepted is the run from where the parser started to where it stopped.
// Precedence and associativity are applied only to reject what Rust rejects
// (chained comparisons, a range operand that is itself a range).
//
// Recursion follows nesting (groups, `if` inside a condition, closure bodies,
// `return` operands), so it is bounded: past kMaxNesting levels parsing stops
// with "… nested too deeply" at the offending token. Chains that need no
// nesting (prefix operators, postfix calls, binary operators, `&&&x`) are
// loops and have no limit. Every token is looked at a bounded number of times.
#pragma once

#include <cstddef>

#include "core/parser.h"

namespace iofwd::syntax {

// The deepest nesting of expressions, statements, patterns and types accepted.
inline constexpr size_t kMaxNesting = 256;

// expr: one Rust expression, struct literals allowed, `let` not; followed by
// nothing, `,`, `;` or `=>`, which are left unconsumed. Anything else after
// it is an error, as is an expression the grammar rejects.
bool parse_expr(Parser* p);

// expr-list: ( attr* expr ( `,` attr* expr )* `,`? )?, the whole level: what
// a call's parentheses hold.
bool parse_expr_list(Parser* p);

// pat: `|`? pat_no_top_alt ( `|` pat_no_top_alt )*
// followed by nothing or by what may follow a pattern somewhere: `,` `;`
// `=>` `=` `:` `if` `in`, left unconsumed. Anything else is an error.
bool parse_pat(Parser* p);

}  // namespace iofwd::syntax
