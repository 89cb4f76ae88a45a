// Impl emission: the finished EnumImpl as one `impl` item, and its tokens.
#include "parse/enum_impl.h"
#include "quote/template.h"

namespace iofwd::parse {

using tokens::TokenStream;

syntax::ItemImpl build_impl(EnumImpl impl) {
  syntax::ItemImpl item;
  TokenStream attr_tokens = quote::quote("#[automatically_derived]");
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
  tokens::TokenStream out;
  build_impl(std::move(impl)).print(out);
  return out;
}

}  // namespace iofwd::parse
