// Impl emission: the finished EnumImpl as one `impl` item, and its tokens.
#include "parse/enum_impl.h"
#include "quote/template.h"

namespace iofwd::parse {

using tokens::TokenStream;

syntax::ItemImpl build_impl(EnumImpl impl) {
  syntax::ItemImpl item;
  static constexpr auto kAttr = IOFWD_FIXED_TOKENS("#[automatically_derived]");
  TokenStream attr_tokens = tokens::build(kAttr);
  syntax::ParseStream ps = syntax::ParseStream::of(attr_tokens);
  Result<syntax::Attribute> attr = syntax::Attribute::parse(ps);
  if (!attr) abort_derive(attr.error().first().text);
  item.attrs.push_back(std::move(attr).value());
  if (impl.unsafety) item.unsafety.push_ident("unsafe");
  item.impl_token.push_ident("impl");
  item.generics = std::move(impl.generics);
  item.trait_path = std::move(impl.trait_path);
  item.for_token.push_ident("for");
  item.self_ty = std::move(impl.self_ty);
  item.items = std::move(impl.items);
  return item;
}

tokens::TokenStream build(EnumImpl impl) {
  // The method bodies are most of the impl; sizing the output for them keeps
  // it from growing, and moving every piece in keeps them from being copied.
  size_t size = 64;
  for (const syntax::ImplItem& item : impl.items)
    if (const auto* fn = std::get_if<syntax::ImplItemFn>(&item))
      size += fn->body.tokens.size() + fn->sig.inputs_group.size() + fn->sig.output.size() + 16;
  if (impl.generics.where_clause)
    for (const syntax::WherePredicate& p : impl.generics.where_clause->predicates)
      size += p.tokens.size() + 1;
  tokens::TokenStream out;
  out.reserve(size);
  build_impl(std::move(impl)).print(out);
  return out;
}

}  // namespace iofwd::parse
