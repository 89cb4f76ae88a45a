// The impl item the engine writes, by the engine's own grammar: what the
// fuzzers check every impl against.
#pragma once

#include <string>

#include "core/parser.h"

namespace iofwd::syntax {

// `type N = T;`
struct ImplItemType {
  Range attrs;
  const Token* type_token;
  const Token* ident;
  const Token* eq_token;
  Range ty;
  const Token* semi;
};

// impl-type: attrs `type` ident `=` type `;`
bool parse_impl_item_type(Parser* p, ImplItemType* out);

// impl: attrs `unsafe`? `impl` generics path `for` type where-clause?
//       `{` ( impl-type | attrs signature `{` expr `}` )* `}`
// Exactly one such item and nothing after it: the form of every impl the
// engine writes, whose methods hold one expression each.
bool parse_item_impl(Parser* p);

// parse_item_impl over the whole of `impl`. On false, `*message` is the
// first error's text.
bool check_impl(Range impl, std::string* message);

}  // namespace iofwd::syntax
