// The trait item that a front end hands the text entry point, and its items:
// method signatures with their inputs, associated types, and what is dropped.
//
// Every node is a view of the parsed tokens; lists live in the parser's arena.
#pragma once

#include "core/generics.h"

namespace iofwd::syntax {

// One input of a method: a receiver (`self`, `&'a mut self`, `self: Box<Self>`)
// or a pattern with its type.
struct FnArg {
  Range attrs;
  bool is_receiver;
  Range tokens;       // the input as written, attributes excluded
  Range receiver_ty;  // receivers written `self: Type`: the type; else empty
  Range pat;          // ordinary inputs
  Range ty;           // ordinary inputs
  const Token* comma;
};

// fn-arg: attrs ( receiver | pat `:` type )
// receiver: `&` lifetime? `mut`? `self` | `mut`? `self` ( `:` type )?
bool parse_fn_arg(Parser* p, FnArg* out);

struct Signature {
  Range qualifiers;  // `const`, `async`, `unsafe`, `safe`, `extern "abi"`
  const Token* fn_token;
  const Token* ident;
  Generics generics;  // parameters, and the where clause after the output
  const Token* inputs_group;
  FnArg* inputs;
  uint32_t n_inputs;
  Range output;  // `->` and the type; empty for `()`
  Range tokens;  // the whole signature, qualifiers to where clause
};

// signature: qualifiers `fn` ident generics `(` ( fn-arg `,` )* fn-arg? `)`
//            ( `->` type )? where-clause?
bool parse_signature(Parser* p, Signature* out);

enum TraitItemKind : uint8_t { kTraitFn, kTraitType, kTraitOther };

// An item of a trait definition as written, every token kept; the text entry
// point makes the writer's parse::TraitItem of what it forwards.
struct TraitItem {
  TraitItemKind kind;
  Range attrs;
  // Methods.
  Signature sig;
  const Token* default_body;  // the brace group, when the method has one
  const Token* semi;
  // Associated types.
  const Token* ident;
  // Associated types: from `type` through `;`. Constants, macro invocations
  // and anything else, which are never forwarded: the item as written.
  Range tokens;
};

struct SupertraitBound {
  Range tokens;
  const Token* plus;
  bool is_lifetime;
};

struct ItemTrait {
  Range attrs;
  Range vis;
  const Token* unsafety;
  const Token* auto_token;
  const Token* trait_token;
  const Token* ident;
  Generics generics;  // with the where clause, if any
  const Token* colon;
  SupertraitBound* supertraits;
  uint32_t n_supertraits;
  const Token* body;
  Range inner_attrs;  // `#![…]` at the start of the body
  TraitItem* items;
  uint32_t n_items;
};

// trait: attrs visibility `unsafe`? `auto`? `trait` ident generics
//        ( `:` bound ( `+` bound )* )? where-clause? `{` inner-attr* trait-item* `}`
bool parse_item_trait(Parser* p, ItemTrait* out);

}  // namespace iofwd::syntax
