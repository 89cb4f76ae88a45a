// The trait item that a front end hands the engine, and its items: method
// signatures with their receivers, associated types, and what is dropped.
#pragma once

#include <optional>
#include <variant>
#include <vector>

#include "syntax/attribute.h"
#include "syntax/expr.h"
#include "syntax/generics.h"
#include "syntax/type.h"

namespace iofwd::syntax {

// One input of a method: a receiver (`self`, `&'a mut self`, `self: Box<Self>`)
// or a pattern with its type.
struct FnArg {
  std::vector<Attribute> attrs;
  bool is_receiver = false;
  TokenStream tokens;               // the input as written, attributes excluded
  std::optional<Type> receiver_ty;  // receivers written `self: Type`
  Pat pat;                          // ordinary inputs
  Type ty;                          // ordinary inputs
  TokenStream comma;

  // fn-arg: attrs ( receiver | pat `:` type )
  // receiver: `&` lifetime? `mut`? `self` | `mut`? `self` ( `:` type )?
  static Result<FnArg> parse(ParseStream& ps);
};

struct Signature {
  TokenStream qualifiers;  // `const`, `async`, `unsafe`, `extern "abi"`
  TokenStream fn_token;
  TokenStream ident;
  Generics generics;         // parameters, and the where clause after the output
  TokenStream inputs_group;  // the parenthesis group as written
  std::vector<FnArg> inputs;
  TokenStream output;  // `->` and the type; empty for `()`
  bool has_where = false;

  // signature: qualifiers `fn` ident generics `(` ( fn-arg `,` )* fn-arg? `)`
  //            ( `->` type )? where-clause?
  static Result<Signature> parse(ParseStream& ps);
  void print(TokenStream& out) const&;
  // The same tokens, moved out of the signature instead of copied.
  void print(TokenStream& out) &&;
  const Token& ident_token() const { return ident.tokens()[0]; }
};

struct TraitItemFn {
  std::vector<Attribute> attrs;
  Signature sig;
  TokenStream default_body;  // the brace group, when the method has one
  TokenStream semi;
};

struct TraitItemType {
  std::vector<Attribute> attrs;
  TokenStream tokens;  // from `type` through `;`
  TokenStream ident;
};

// Constants, macro invocations and anything else: kept as written, never forwarded.
struct TraitItemOther {
  TokenStream tokens;
};

using TraitItem = std::variant<TraitItemFn, TraitItemType, TraitItemOther>;

struct SupertraitBound {
  TokenStream tokens;
  TokenStream plus;
  bool is_lifetime = false;
};

struct ItemTrait {
  std::vector<Attribute> attrs;
  Visibility vis;
  TokenStream unsafety;
  TokenStream auto_token;
  TokenStream trait_token;
  TokenStream ident;
  Generics generics;
  TokenStream colon;
  std::vector<SupertraitBound> supertraits;
  Span brace_span;
  TokenStream inner_attrs;  // `#![…]` at the start of the body
  std::vector<TraitItem> items;

  // trait: attrs visibility `unsafe`? `auto`? `trait` ident generics
  //        ( `:` bound ( `+` bound )* )? where-clause? `{` inner-attr* trait-item* `}`
  static Result<ItemTrait> parse(ParseStream& ps);
  void print(TokenStream& out) const;
};

}  // namespace iofwd::syntax
