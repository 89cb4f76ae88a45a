// Item forwarding: each trait method becomes a method that matches on `self`
// and calls the same method, fully qualified, on the active variant's value;
// each associated type becomes an alias to the first wrapped type's.
#include <optional>
#include <string>
#include <utility>

#include "parse/enum_impl.h"
#include "quote/template.h"
#include "tokens/printer.h"

namespace iofwd::parse {

using syntax::ImplItemFn;
using syntax::ImplItemType;
using syntax::ParseStream;
using syntax::Signature;
using syntax::TraitItemFn;
using syntax::TraitItemType;
using syntax::Type;
using tokens::Spacing;
using tokens::Token;
using tokens::TokenStream;

namespace {

std::string method_name(const Signature& sig) { return sig.ident_token().text.str(); }

// The path of a plain path type (no `<T as Trait>::` prefix), if it is one.
std::optional<syntax::Path> get_ty_path(const Type& ty) {
  if (ty.tokens.empty() || ty.tokens.tokens()[0].is_punct('<')) return std::nullopt;
  ParseStream ps = ParseStream::of(ty.tokens);
  Result<syntax::Path> path = syntax::Path::parse(ps);
  if (!path || !ps.eof()) return std::nullopt;
  return std::move(path).value();
}

bool is_self_path(const std::optional<syntax::Path>& path) {
  if (!path) return false;
  const std::vector<Token>& t = path->tokens.tokens();
  return t.size() == 1 && t[0].is_ident("Self");
}

// The referent of `&T`, `&mut T`, `&'a T` or `&'a mut T`; nullopt for other types.
std::optional<Type> referent(const Type& ty) {
  ParseStream ps = ParseStream::of(ty.tokens);
  if (!ps.peek_punct('&')) return std::nullopt;
  ps.bump();
  if (ps.peek_lifetime()) {
    ps.bump();
    ps.bump();
  }
  if (ps.peek_ident("mut")) ps.bump();
  Type inner;
  inner.tokens.append(ps.cursor());
  if (inner.tokens.empty()) return std::nullopt;
  return inner;
}

}  // namespace

ReceiverKind::ReceiverKind(const Signature& sig) {
  if (sig.inputs.empty() || !sig.inputs.front().is_receiver)
    abort_derive("method `" + method_name(sig) + "` has no receiver");
  const std::optional<Type>& ty = sig.inputs.front().receiver_ty;
  if (!ty) return;
  if (is_self_path(get_ty_path(*ty))) return;
  if (std::optional<Type> inner = referent(*ty))
    if (is_self_path(get_ty_path(*inner))) return;
  abort_derive("method `" + method_name(sig) +
               "` has unsupported receiver type: " + tokens::print(ty->tokens));
}

void push_item(EnumImpl& impl, syntax::ImplItem item) { impl.items.push_back(std::move(item)); }

void push_method(EnumImpl& impl, const quote::Template& arm, TraitItemFn method) {
  Signature& sig = method.sig;
  if (!method.default_body.empty()) abort_derive("method `" + method_name(sig) + "` has a body");
  ReceiverKind receiver(sig);
  (void)receiver;

  // `, a, b`: the patterns of the inputs after the receiver, used verbatim as
  // the forwarded call's arguments.
  TokenStream call_args;
  for (size_t i = 1; i < sig.inputs.size(); ++i) {
    const syntax::FnArg& arg = sig.inputs[i];
    if (arg.is_receiver)
      abort_derive("method `" + method_name(sig) +
                   "` has a receiver in a position other than the first argument");
    call_args.push_punct(',', Spacing::Alone);
    arg.pat.print(call_args);
  }

  const ast::EnumData& data = impl.data;
  const Token& enum_ident = data->ident_token();
  const Token& method_ident = sig.ident_token();
  std::vector<const Token*> variants = data.variant_idents();
  const std::vector<Type>& types = data.field_types();
  // `match self { arms }`, built in place rather than quoted around a copy of
  // the arms, and sized up front: it holds most of the impl's tokens.
  size_t arm_tokens = arm.size() + impl.trait_path.tokens.size() + call_args.size();
  size_t size = 3 + variants.size() * arm_tokens;
  for (const Type& ty : types) size += ty.tokens.size();
  TokenStream body_tokens;
  body_tokens.reserve(size);
  body_tokens.push_ident("match");
  body_tokens.push_ident("self");
  size_t group = body_tokens.open_group(tokens::Delimiter::Brace);
  for (size_t i = 0; i < variants.size(); ++i)
    arm.expand(body_tokens, {enum_ident, *variants[i], types[i].tokens, impl.trait_path.tokens,
                             method_ident, call_args});
  body_tokens.close_group(group);
  // The generated code is still parsed as an expression; it then owns the
  // tokens it spans, which are all of them.
  ParseStream ps = ParseStream::of(body_tokens);
  Result<syntax::Unit> body = syntax::Expr::check(ps);
  if (!body) abort_derive(body.error().first().text);
  if (!ps.eof()) abort_derive("unexpected token");

  ImplItemFn fn;
  fn.attrs = std::move(method.attrs);
  fn.sig = std::move(method.sig);
  fn.body.tokens = std::move(body_tokens);
  push_item(impl, std::move(fn));
}

void append_items_from_trait(EnumImpl& impl, syntax::ItemTrait trait_def) {
  const Type& first_ty = impl.data.field_types().front();
  static constexpr auto kArm = IOFWD_FIXED_TOKENS("$0 :: $1 (x) => < $2 as $3 > :: $4 (x $5) ,");
  static constexpr auto kAlias = IOFWD_FIXED_TOKENS("type $0 = < $1 as $2 > :: $0 ;");
  // Built once per derive, and only when an item needs them.
  std::optional<quote::Template> arm;
  std::optional<quote::Template> alias;
  for (syntax::TraitItem& item : trait_def.items) {
    if (auto* method = std::get_if<TraitItemFn>(&item)) {
      if (!arm) arm.emplace(kArm);
      push_method(impl, *arm, std::move(*method));
    } else if (const auto* assoc = std::get_if<TraitItemType>(&item)) {
      if (!alias) alias.emplace(kAlias);
      TokenStream tokens = (*alias)({assoc->ident, first_ty.tokens, impl.trait_path.tokens});
      ParseStream ps = ParseStream::of(tokens);
      Result<ImplItemType> parsed = ImplItemType::parse(ps);
      if (!parsed) abort_derive(parsed.error().first().text);
      if (!ps.eof()) abort_derive("unexpected token");
      push_item(impl, std::move(parsed).value());
    }
    // Constants, macro invocations and verbatim items are not forwarded.
  }
}

}  // namespace iofwd::parse
