// What the three macros of trait forwarding share: the compile-error form,
// trait paths, and names the engine makes.
//
// `#[io_forward::forwardable]` (forwardable.cpp) writes the trait again and a
// hidden `macro_rules!` that carries its definition, exported under the
// trait's name in the macro namespace. `#[derive(Forward)]`
// (forward_derive.cpp) expands to a call of that macro per trait it names,
// which hands the definition and the enum to the hidden `__forward`
// (forward_impl.cpp), which writes the impl with the core's impl writer.
#pragma once

#include "../core/derive.h"

namespace iofwd::fwd {

// `compile_error! { "message" }` on the error's spans, named without a path:
// the prelude's macro resolves in every edition and in `no_std` crates,
// where `::std` (2018 and later) or `::core` (2015) may not.
void write_error(Derive* d, const Error& error);

// path: `::`? ident ( `::` ident )*, without generic arguments, which the
// impl does not take: it is generic over the trait's parameters.
bool parse_trait_path(Parser* p, Range* out);

// What one `#[forward(…)]` says: the traits it names, and for those a
// variant's `with = path` or the enum's `bound(predicates)`.
struct ForwardList {
  Range* traits;
  uint32_t n_traits;
  const Token* with_key;  // `with`, or null
  Range with;
  const Token* bound_key;  // `bound`, or null
  Range bound;             // the predicates, without a trailing comma
};

// Whether attribute `#` … at `hash` is `#[forward(…)]`; its list in `list`,
// and the span to blame for an empty one in `scope`.
bool is_forward_attribute(const Token* hash, Range* list, uint32_t* scope);

// list: entry ( `,` entry )* `,`?
// entry: path | `with` `=` path | `bound` `(` predicates `)`
bool parse_forward_list(Parser* p, ForwardList* out);

// Whether `list` names the trait at `path`, written the same way.
bool names_trait(const ForwardList& list, Range path);

}  // namespace iofwd::fwd
