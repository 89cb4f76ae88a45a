// Where a type, a bound or an expression ends.
//
// The engine never interprets a type: a type is the run of trees that the
// grammar assigns to it, kept as a view of the input with its spans. Angle
// brackets are not groups, so the end of `Vec<Vec<u8>>` or of a default such
// as `T = HashMap<K, V>` is found by counting them: a comma, `=`, `;` or `>`
// ends the run only outside every `<…>`, and `->` closes nothing. Each scan is
// a loop over one level; groups are skipped whole, so no nesting depth can
// exhaust the stack.
#pragma once

#include "parser.h"

namespace iofwd {

// The longest run that can belong to a type or a bound list: it stops before
// `;` and the keyword `where` anywhere, and, outside angle brackets, before
// `,` `=` `|` a closing `>`, a brace group that is not a macro's input and,
// with `stop_at_colon`, a lone `:` (`::` never stops it).
Range scan_type_run(Parser* p, bool stop_at_colon);

// A where predicate's bounds or a default: up to `;`, or `,`, a closing `>` or
// a brace group outside angle brackets.
Range scan_predicate_run(Parser* p);

// An expression whose extent is all that is needed (a discriminant): up to a
// `,` or the end of the level. `<` opens generic arguments only after `::`,
// after `as`, or where an operand starts; elsewhere it is a comparison.
Range scan_expr_run(Parser* p);

// type: a non-empty scan_type_run that does not start with a lifetime and
// closes every `<` it opens.
bool parse_type(Parser* p, Range* out);

// Moves past a `<` … `>` run whose `<` is the current tree, through the
// matching `>`; "expected `>`" when the level or a `;` comes first.
bool skip_angle_brackets(Parser* p);

}  // namespace iofwd
