// Outer attributes, visibilities, generic parameter lists and where clauses:
// parsed as views of the input, and written in the forms an impl needs.
//
// Every token is kept (angle brackets, colons, commas), so a list is written
// back exactly as parsed. Three forms exist: as declared, as an impl's
// parameters (lifetimes first, defaults dropped), and as the arguments of a
// path (`<'a, T, N>`) -- what syn calls splitting generics for an impl.
#pragma once

#include "parser.h"

namespace iofwd {

// attribute*: ( `#` `[` … `]` )*
bool parse_outer_attributes(Parser* p, Range* out);

// visibility: ( `pub` ( `(` ( `crate` | `self` | `super` | `in` path ) `)` )? )?
// A group after `pub` that holds anything else is left alone: in a tuple
// field `pub (u8, u16)` it is the field's type. A visibility passed through a
// macro as `$v:vis` arrives as an invisible group, possibly empty. Never fails.
Range scan_visibility(Parser* p);

enum GenericParamKind : uint8_t { kLifetimeParam, kTypeParam, kConstParam };

struct GenericParam {
  GenericParamKind kind;
  Range attrs;
  const Token* const_token;  // `const`, for const parameters
  Range name;                // the lifetime (`'` and its name, or a fragment) or the identifier
  const Token* colon;        // `:`, if written
  Range bounds;              // lifetime or trait bounds; for a const parameter its type
  Range default_value;       // `=` and the default, if written
  const Token* comma;        // the separator after this parameter, if any
};

struct WherePredicate {
  Range tokens;
  const Token* comma;
};

struct Generics {
  const Token* lt;  // `<`, when written
  GenericParam* params;
  uint32_t n_params;
  const Token* gt;           // `>`, when written
  const Token* where_token;  // `where`, when written
  WherePredicate* predicates;
  uint32_t n_predicates;
};

// generics: ( `<` ( param `,` )* param? `>` )?
// The where clause is parsed apart, where the item has it.
bool parse_generics(Parser* p, Generics* out);
// where-clause: `where` ( predicate `,` )* predicate?
// Ends before a brace group, a `;` or the end of the level.
bool parse_where_clause(Parser* p, Generics* out);

// The identifier of a type or const parameter, or the lifetime's name.
const Token* param_ident(const GenericParam& p);

// `<` lifetimes, then type and const parameters, `>`: inline bounds kept,
// defaults dropped, nothing at all for an empty list. The parameters are the
// enum's followed by `extra`'s (a trait's own, or null); appended, the first of
// them gives the enum's last parameter a comma if it had none.
void write_impl_params(TokenBuf* out, const Generics& own, const Generics* extra);
// `<'a, T, N>`, lifetimes first; nothing for an empty list.
void write_arguments(TokenBuf* out, const GenericParam* params, uint32_t n);

// Writes a where clause one predicate at a time, each separated from the one
// before by its own comma or, when it has none, by a new one.
struct WhereWriter {
  TokenBuf* out;
  const Token* where_token;  // the enum's `where`, or null to write one
  bool started;
  bool needs_comma;
};

void where_begin(WhereWriter* w, TokenBuf* out, const Token* where_token);
// Starts the next predicate: `where` before the first, a comma when needed.
void where_next(WhereWriter* w);
// Ends a predicate whose separator is `comma` (null: none written).
void where_end(WhereWriter* w, const Token* comma);
// A predicate as written, with its separator.
void where_copy(WhereWriter* w, const WherePredicate& p);

}  // namespace iofwd
