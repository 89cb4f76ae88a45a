// A user's trait definition, as `#[io_forward::forwardable]` reads it and the
// `Forward` derive forwards it: views of its tokens, judged while parsed.
//
// Only what a `match` on the enum can forward is accepted: methods that take
// `self`, `&self`, `&mut self` or `self: Pin<&mut Self>`, whose return type
// every variant shares (an `async fn`'s, once awaited), and associated
// types. Anything else is an error at
// the offending syntax, saying why and what to do instead. The same grammar
// reads the user's trait under the attribute and the definition the attribute
// hands on to the derive (trait_carry.cpp), which is a subset of it.
#pragma once

#include "../core/enum_impl.h"
#include "../core/generics.h"

namespace iofwd::fwd {

// One input of a method after the receiver.
struct Arg {
  Range attrs;
  Range pat;  // empty for a 2015 anonymous parameter (`fn f(&self, u8)`)
  Range ty;
};

struct Method {
  Range head;           // qualifiers, `fn`, the name and its generics
  const Token* ident;   // the method's name
  const Token* inputs;  // the parenthesis group
  // The receiver as written, without attributes: `&'a mut self`, `self: T`.
  Range receiver;
  parse::ReceiverKind receiver_kind;
  bool by_value;  // `self` or `mut self`, written `self` in the impl
  bool is_async;  // `async fn`: the impl awaits each forwarded call
  Arg* args;
  uint32_t n_args;
  Range tail;  // `-> T` and the where clause, from the inputs to the body
};

// kSkippedItem: a method or constant that cannot be forwarded but has a
// default, which the impl then keeps (`fn by_box(self: Box<Self>) { … }`).
enum ItemKind : uint8_t { kMethodItem, kTypeItem, kSkippedItem };

struct Item {
  ItemKind kind;
  Range attrs;
  Range tokens;        // the whole item after its attributes, body included
  const Token* ident;  // the method's or the associated type's name
  Method method;       // methods
};

struct TraitDef {
  Range attrs;
  Range vis;
  const Token* unsafety;  // `unsafe`, or null
  const Token* ident;     // the trait's name
  Range header;           // `unsafe`? `trait` through the where clause
  Generics generics;      // parameters and where clause
  bool has_pinned;        // a method takes `self: Pin<&mut Self>`
  const Token* body;      // the brace group of the items
  Item* items;
  uint32_t n_items;
};

// trait: attrs visibility `unsafe`? `trait` ident generics (`:` bounds)?
//        where-clause? `{` inner-attr* item* `}`
// item:  attrs ( method | `type` ident (`:` bounds)? where-clause? (`=` type)? `;` )
// method: `async`? `unsafe`? (`extern` abi?)? `fn` ident generics `(` receiver (`,` arg)* `,`? `)`
//         (`->` type)? where-clause? ( `;` | block )
// Parses one trait item and nothing after it; false with the first problem
// in `p.error`.
bool parse_trait_def(Parser* p, TraitDef* out);

// Whether attribute `#` … at `hash` is `#[cfg(…)]`, which goes with an item
// wherever the item is written again.
bool is_cfg_attribute(const Token* hash);

}  // namespace iofwd::fwd
