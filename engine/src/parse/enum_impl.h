// EnumImpl: the impl of one trait for one enum, under construction.
//
// derive_trait runs the whole engine for one derive: from_trait builds the
// skeleton (generics, trait path, self type, where-clause bounds on the
// wrapped types) and has append_items_from_trait add one forwarding item per
// trait item; build turns the result into the impl's tokens. The only failures
// are aborts: the enum was validated before, and the trait definition is the
// front end's own.
#pragma once

#include <vector>

#include "ast/enum_data.h"
#include "quote/template.h"
#include "syntax/item_impl.h"
#include "syntax/item_trait.h"

namespace iofwd::parse {

struct EnumImpl {
  const ast::EnumData& data;
  syntax::Generics generics;
  syntax::Path trait_path;
  syntax::Type self_ty;
  std::vector<syntax::ImplItem> items;
  bool unsafety = false;

  // `supertrait_assoc_types` are identifier tokens: associated types of the
  // trait's first supertrait that later field types must agree on.
  static EnumImpl from_trait(const ast::EnumData& data, const syntax::Path& path,
                             std::vector<tokens::Token> supertrait_assoc_types,
                             syntax::ItemTrait trait_def);
};

tokens::TokenStream derive_trait(const ast::EnumData& data, const syntax::Path& path,
                                 std::vector<tokens::Token> supertrait_assoc_types,
                                 syntax::ItemTrait trait_def);

// Appends, in trait order, a forwarding method per method and an alias per
// associated type; drops every other item.
void append_items_from_trait(EnumImpl& impl, syntax::ItemTrait trait_def);
// Appends the method that forwards `method` to the active variant's value,
// one `arm` per variant. Aborts for a default body, a missing or unsupported
// receiver, or a receiver after the first input.
void push_method(EnumImpl& impl, const quote::Template& arm, syntax::TraitItemFn method);
void push_item(EnumImpl& impl, syntax::ImplItem item);

// How a method takes `self`. The one accepted kind: `Self` by value or by
// reference; constructing it is the receiver check, and aborts otherwise.
class ReceiverKind {
 public:
  enum Kind { SelfOrRef };

  explicit ReceiverKind(const syntax::Signature& sig);
  Kind kind() const { return kind_; }

 private:
  Kind kind_ = SelfOrRef;
};

// The impl item: `#[automatically_derived]`, then everything moved out of `impl`.
syntax::ItemImpl build_impl(EnumImpl impl);
// build_impl, printed.
tokens::TokenStream build(EnumImpl impl);

}  // namespace iofwd::parse
