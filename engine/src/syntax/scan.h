// Finding where a type, a bound or an expression ends.
//
// Angle brackets are not groups, so the end of a type such as `Vec<Vec<u8>>`
// or a default such as `T = HashMap<K, V>` is found by counting them: a comma,
// `=`, `;` or `>` ends the run only outside every `<…>`. `->` is an arrow, not
// a closing bracket. The scan is a loop over one level of trees; groups are
// skipped whole, so no nesting depth can exhaust the stack.
#pragma once

#include "syntax/parse_stream.h"

namespace iofwd::syntax {

enum class StopAtColon : bool { No, Yes };

// Consumes the longest run that can belong to a type or a bound list: it stops
// before `;` and the keyword `where` anywhere, and, outside angle brackets,
// before `,` `=` `|` a closing `>`, a brace group and (when asked) a lone `:`
// (`::` never stops it).
// Appends the run to `out`; returns the number of trees taken.
size_t scan_type_run(ParseStream& ps, TokenStream& out, StopAtColon stop_at_colon);

// Consumes an expression up to a `,` or the end of the level, for an
// expression whose extent is all that is needed (a discriminant). `<` opens
// generic arguments only after `::`, after `as`, or where an operand starts
// (a qualified path); elsewhere it is a comparison.
size_t scan_expr_run(ParseStream& ps, TokenStream& out);

// Consumes a where predicate or a generic default expression: up to a `;`, or
// a `,`, closing `>` or brace group outside angle brackets.
size_t scan_predicate_run(ParseStream& ps, TokenStream& out);

}  // namespace iofwd::syntax
