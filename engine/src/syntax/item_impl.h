// The impl item the engine emits, and the items inside it.
#pragma once

#include <variant>
#include <vector>

#include "syntax/attribute.h"
#include "syntax/expr.h"
#include "syntax/generics.h"
#include "syntax/item_trait.h"
#include "syntax/type.h"

namespace iofwd::syntax {

// A method with a body: attributes, signature, and a block whose only content
// is the tail expression.
struct ImplItemFn {
  std::vector<Attribute> attrs;
  Visibility vis;
  TokenStream defaultness;
  Signature sig;
  Span block_span;
  Expr body;

  void print(TokenStream& out) const&;
  // The same tokens, moved out of the item instead of copied.
  void print(TokenStream& out) &&;
};

// `type N = T;`
struct ImplItemType {
  std::vector<Attribute> attrs;
  TokenStream type_token;
  TokenStream ident;
  TokenStream eq_token;
  Type ty;
  TokenStream semi;

  // impl-type: attrs `type` ident `=` type `;`
  static Result<ImplItemType> parse(ParseStream& ps);
  void print(TokenStream& out) const&;
  void print(TokenStream& out) && { print(out); }
};

using ImplItem = std::variant<ImplItemFn, ImplItemType>;

struct ItemImpl {
  std::vector<Attribute> attrs;
  TokenStream unsafety;
  TokenStream impl_token;
  Generics generics;
  Path trait_path;
  TokenStream for_token;
  Type self_ty;
  std::vector<ImplItem> items;

  // attrs `unsafe`? `impl` impl-generics path `for` type where-clause `{` items `}`
  // with the impl form of the generics: lifetimes first, no defaults.
  void print(TokenStream& out) const&;
  // The same tokens, the items' moved instead of copied: an impl is printed once.
  void print(TokenStream& out) &&;
};

}  // namespace iofwd::syntax
