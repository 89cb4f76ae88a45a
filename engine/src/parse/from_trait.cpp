// The impl skeleton: generics, trait path, self type and the where-clause
// bounds on the wrapped types.
#include <string>
#include <unordered_set>
#include <utility>

#include "parse/enum_impl.h"
#include "parse/has_type_param.h"
#include "quote/template.h"
#include "tokens/printer.h"

namespace iofwd::parse {

using syntax::GenericParam;
using syntax::Generics;
using syntax::ItemTrait;
using syntax::ParseStream;
using syntax::Path;
using syntax::TraitItemFn;
using syntax::TraitItemType;
using syntax::Type;
using syntax::WherePredicate;
using tokens::Spacing;
using tokens::Token;
using tokens::TokenStream;

namespace {

struct AssocType {
  bool from_supertrait;
  const Token* name;
};

template <class T>
T parse_or_abort(const TokenStream& tokens, Result<T> (*parse)(ParseStream&)) {
  ParseStream ps = ParseStream::of(tokens);
  Result<T> r = parse(ps);
  if (!r) abort_derive(r.error().first().text);
  if (!ps.eof()) abort_derive("unexpected token");
  return std::move(r).value();
}

// The trait's own parameters as arguments, in declaration order: `'x, U`.
void push_trait_arguments(const Generics& g, TokenStream& out) {
  bool first = true;
  for (const GenericParam& p : g.params) {
    if (!first) out.push_punct(',', Spacing::Alone);
    first = false;
    p.print_argument(out);
  }
}

// `ty` as the bounded type of a predicate. Bare, a higher-ranked `fn` pointer
// type (`for<'a> fn(&'a T)`) would lend its `for<…>` to the whole predicate,
// which would then bound `fn(&'a T)` for every `'a` instead of the type
// itself; in parentheses it stays one type.
TokenStream bounded_type(const Type& ty) {
  const std::vector<Token>& t = ty.tokens.tokens();
  if (t.size() < 2 || !t[0].is_ident("for") || !t[1].is_punct('<')) return ty.tokens;
  TokenStream out;
  size_t group = out.open_group(tokens::Delimiter::Parenthesis);
  out.append(ty.tokens);
  out.close_group(group);
  return out;
}

// `ty: path<A…, N = <first_ty as B>::N, …>` for a later wrapped type when the
// trait has associated types, so that every variant agrees on them.
TokenStream constrained_bound(const Type& ty, const Type& first_ty, const Path& path,
                              const Path& trait_path, const ItemTrait& trait_def,
                              const std::vector<AssocType>& assoc_types) {
  static constexpr auto kConstraint = IOFWD_FIXED_TOKENS("$0 = < $1 as $2 > :: $0");
  static constexpr auto kBound = IOFWD_FIXED_TOKENS("$0 : $1 < $2 >");
  quote::Template constraint(kConstraint);
  TokenStream args;
  push_trait_arguments(trait_def.generics, args);
  TokenStream first_supertrait;
  if (!trait_def.supertraits.empty()) first_supertrait = trait_def.supertraits.front().tokens;
  for (const AssocType& a : assoc_types) {
    if (!args.empty()) args.push_punct(',', Spacing::Alone);
    const TokenStream& bound = a.from_supertrait ? first_supertrait : trait_path.tokens;
    constraint.expand(args, {*a.name, first_ty.tokens, bound});
  }
  return quote::quote(kBound, {bounded_type(ty), path.tokens, args});
}

}  // namespace

EnumImpl EnumImpl::from_trait(const ast::EnumData& data, const Path& path,
                              std::vector<Token> supertrait_assoc_types, ItemTrait trait_def) {
  // 1. The enum's generics and where clause, deep-copied.
  Generics generics = data->generics;

  // 2. The trait path with the trait's own arguments, lifetimes first as
  // rustc wants them whatever the declared order.
  Path trait_path = path;
  if (!trait_def.generics.params.empty()) {
    TokenStream tokens = path.tokens;
    trait_def.generics.print_arguments(tokens);
    trait_path = parse_or_abort<Path>(tokens, &Path::parse);
  }

  // 3. The first wrapped type.
  const std::vector<Type>& types = data.field_types();
  if (types.empty()) abort_derive("enum has no variants");
  const Type& first_ty = types.front();

  // 4, 5. Associated types: the trait's own, then its first supertrait's,
  // which only count when that supertrait is a trait bound.
  std::vector<AssocType> assoc_types;
  for (const syntax::TraitItem& item : trait_def.items)
    if (const auto* t = std::get_if<TraitItemType>(&item))
      assoc_types.push_back(AssocType{false, &t->ident.tokens()[0]});
  if (!supertrait_assoc_types.empty() && !trait_def.supertraits.empty() &&
      !trait_def.supertraits.front().is_lifetime) {
    for (const Token& name : supertrait_assoc_types) assoc_types.push_back(AssocType{true, &name});
  }

  // 6, 7.
  std::vector<std::string> type_param_names;
  for (const GenericParam& p : generics.params)
    if (p.kind == GenericParam::Kind::Type) type_param_names.push_back(p.name_text());
  bool has_method = false;
  for (const syntax::TraitItem& item : trait_def.items)
    if (std::holds_alternative<TraitItemFn>(item)) has_method = true;

  // 8. Bounds on the wrapped types. With methods, a type that mentions no
  // type parameter needs no bound: the impl either holds or rustc reports the
  // missing trait at that type. Without methods nothing else would tie the
  // types to the trait, so every distinct one is bounded.
  if (!has_method || !type_param_names.empty()) {
    HasTypeParam visitor(type_param_names);
    syntax::WhereClause& where = generics.make_where_clause();
    static constexpr auto kPlainBound = IOFWD_FIXED_TOKENS("$0 : $1");
    quote::Template plain_bound(kPlainBound);
    if (!has_method || visitor.visit_type(first_ty))
      where.push(
          syntax::predicate_from_tokens(plain_bound({bounded_type(first_ty), trait_path.tokens})));
    if (types.size() > 1) {
      // A type is bounded once however often it is written the same way:
      // rustc gives each elided lifetime in `fn(&T)` or `dyn Fn(&T)` a
      // region of its own, so two copies of such a bound are two
      // candidates that it cannot choose between (E0283).
      std::unordered_set<std::string> bounded{tokens::print(first_ty.tokens)};
      for (size_t i = 1; i < types.size(); ++i) {
        const Type& ty = types[i];
        if (has_method && !visitor.visit_type(ty)) continue;
        if (!bounded.insert(tokens::print(ty.tokens)).second) continue;
        TokenStream bound = assoc_types.empty() ? plain_bound({bounded_type(ty), trait_path.tokens})
                                                : constrained_bound(ty, first_ty, path, trait_path,
                                                                    trait_def, assoc_types);
        where.push(syntax::predicate_from_tokens(bound));
      }
    }
  }

  // 9. The trait's parameters join the impl's, after the enum's.
  for (GenericParam& p : trait_def.generics.params) generics.push(std::move(p));
  trait_def.generics.params.clear();

  // 10. The trait's where predicates come after the bounds.
  if (trait_def.generics.where_clause && !trait_def.generics.where_clause->predicates.empty()) {
    syntax::WhereClause& where = generics.make_where_clause();
    for (WherePredicate& p : trait_def.generics.where_clause->predicates) where.push(std::move(p));
    trait_def.generics.where_clause->predicates.clear();
  }

  // 11. The self type: the enum with its own parameters as arguments.
  TokenStream self_tokens = data->ident;
  data->generics.print_arguments(self_tokens);
  Type self_ty = parse_or_abort<Type>(self_tokens, &Type::parse);

  // 12, 13, 14.
  EnumImpl impl{data, std::move(generics), std::move(trait_path), std::move(self_ty), {}, false};
  impl.unsafety = !trait_def.unsafety.empty();
  impl.items.reserve(trait_def.items.size());
  append_items_from_trait(impl, std::move(trait_def));
  return impl;
}

TokenStream derive_trait(const ast::EnumData& data, const Path& path,
                         std::vector<Token> supertrait_assoc_types, ItemTrait trait_def) {
  return build(
      EnumImpl::from_trait(data, path, std::move(supertrait_assoc_types), std::move(trait_def)));
}

}  // namespace iofwd::parse
