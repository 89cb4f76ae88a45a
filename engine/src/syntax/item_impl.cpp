/*
 * Prints impl items back to tokens and parses `type N = T;` items. Appends follow source order,
 * and whatever comes between open_group and close_group lands inside the braces, so each handle
 * must be closed after its body is appended. The const& overloads leave the item intact. The &&
 * overloads give the same sequence but move streams out, so an item printed that way must not be
 * printed again.
 */
#include "syntax/item_impl.h"

namespace iofwd::syntax {

void ImplItemFn::print(TokenStream& out) const& {
  print_attributes(attrs, out);
  vis.print(out);
  out.append(defaultness);
  sig.print(out);
  size_t block = out.open_group(Delimiter::Brace, block_span);
  body.print(out);
  out.close_group(block);
}

void ImplItemFn::print(TokenStream& out) && {
  print_attributes(attrs, out);
  vis.print(out);
  out.append(std::move(defaultness));
  std::move(sig).print(out);
  size_t block = out.open_group(Delimiter::Brace, block_span);
  out.append(std::move(body.tokens));
  out.close_group(block);
}

Result<ImplItemType> ImplItemType::parse(ParseStream& ps) {
  ImplItemType t;
  IOFWD_TRY(attrs, parse_outer_attributes(ps));
  t.attrs = std::move(attrs);
  if (!ps.take_ident("type", t.type_token)) return ps.expected("`type`");
  if (!ps.peek_ident()) return ps.expected("identifier");
  ps.take(t.ident);
  if (!ps.peek_punct('=')) return ps.expected("`=`");
  ps.take(t.eq_token);
  // The type run stops before `;`, which is left for the check below; `type N = ;` fails here,
  // because an empty run is no type.
  IOFWD_TRY(ty, Type::parse(ps));
  t.ty = std::move(ty);
  if (!ps.peek_punct(';')) return ps.expected("`;`");
  ps.take(t.semi);
  return t;
}

void ImplItemType::print(TokenStream& out) const& {
  print_attributes(attrs, out);
  out.append(type_token);
  out.append(ident);
  out.append(eq_token);
  ty.print(out);
  out.append(semi);
}

void ItemImpl::print(TokenStream& out) const& {
  print_attributes(attrs, out);
  out.append(unsafety);
  out.append(impl_token);
  generics.print_impl_params(out);
  trait_path.print(out);
  out.append(for_token);
  self_ty.print(out);
  generics.print_where(out);
  size_t body = out.open_group(Delimiter::Brace);
  for (const ImplItem& item : items) std::visit([&](const auto& i) { i.print(out); }, item);
  out.close_group(body);
}

void ItemImpl::print(TokenStream& out) && {
  print_attributes(attrs, out);
  out.append(std::move(unsafety));
  out.append(std::move(impl_token));
  generics.print_impl_params(out);
  out.append(std::move(trait_path.tokens));
  out.append(std::move(for_token));
  out.append(std::move(self_ty.tokens));
  generics.print_where(out);
  size_t body = out.open_group(Delimiter::Brace);
  // The cast picks the && overload. For an ImplItemType that overload forwards to the const& one,
  // so only methods have their tokens moved.
  for (ImplItem& item : items) std::visit([&](auto& i) { std::move(i).print(out); }, item);
  out.close_group(body);
}

}  // namespace iofwd::syntax
