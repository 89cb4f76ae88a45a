// Paths as a trait's path or an impl's trait path is written.
#pragma once

#include "core/parser.h"

namespace iofwd::syntax {

// path: `::`? segment ( `::` segment )*
// segment: ident ( `::`? `<` … `>` | `(` … `)` ( `->` type )? )?
// Any identifier is a segment here, keywords included: the compiler judges
// the path where the impl names it.
bool parse_path(Parser* p, Range* out);

}  // namespace iofwd::syntax
