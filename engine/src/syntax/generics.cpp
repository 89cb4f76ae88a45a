/*
 * Reads a generic parameter list and a where clause from a token stream into small token runs, and
 * prints them back by appending those runs. An empty run stands for something not written, so
 * generics built in code may leave the angle brackets and `where` out and the printers supply
 * them. Each comma is stored with the element before it, which is why appending or reordering
 * elements has to fill in a missing one. Generics::parse does not read the where clause; the
 * caller parses it and stores it in where_clause.
 */
#include "syntax/generics.h"

#include "syntax/scan.h"
#include "syntax/type.h"

namespace iofwd::syntax {
namespace {

void push_comma(TokenStream& out) { out.push_punct(',', Spacing::Alone); }

// A generic parameter's default: a block, or a run up to `,` or `>`.
Result<Unit> parse_default(ParseStream& ps, GenericParam& p, bool is_const) {
  ps.take(p.default_value);  // `=`
  if (is_const && ps.peek_group(Delimiter::Brace)) {
    ps.take(p.default_value);
    return Unit{};
  }
  if (is_const) {
    if (scan_type_run(ps, p.default_value, StopAtColon::No) == 0)
      return ps.expected("const expression");
    return Unit{};
  }
  IOFWD_TRY(ty, Type::parse(ps));
  ty.print(p.default_value);
  return Unit{};
}

// A lifetime passed through a macro as `$l:lifetime` arrives as an invisible
// group holding it.
bool peek_lifetime_fragment(const ParseStream& ps) {
  if (!ps.peek_group(Delimiter::None)) return false;
  // The lookahead runs on a separate stream over the group's contents, so `ps` does not move. A
  // lifetime is two trees, the quote and the name; after two bumps the group must be used up, or
  // it holds more than a lifetime.
  ParseStream inner = ps.inner();
  if (!inner.peek_lifetime()) return false;
  inner.bump();
  inner.bump();
  return inner.eof();
}

// Appends `run` with its last tree alone: whatever follows it in `out` is not
// what it was joint to, and joint to it instead, a `-` before a `>` would read
// as `->`.
void append_cut_run(TokenStream& out, const TokenStream& run) {
  // The loop steps over whole trees and leaves `last` on the final one, or at the end when the run
  // is empty, which the next test checks before dereferencing.
  Cursor last = run.cursor();
  for (Cursor c = last; !c.eof(); c = c.next()) last = c;
  if (last.eof() || !last->is_punct() || last->spacing != Spacing::Joint) {
    out.append(run);
    return;
  }
  out.append(run.cursor(), last);
  // For the bounds of `T: Tr<u8>= u8`, `Tr<u8` is copied unchanged and the closing `>` is pushed
  // as a copy that differs only in its spacing.
  Token alone = *last;
  alone.spacing = Spacing::Alone;
  out.push_raw(std::move(alone));
}

// A parameter's name reappears in the impl's generics and in the where
// predicates the engine writes, where a keyword or `_` (`<T, where>`) would
// not parse.
bool peek_param_name(const ParseStream& ps) {
  return ps.peek_ident() && ps.peek()->text != "_" && !is_reserved(ps.peek()->text);
}

Result<GenericParam> parse_param(ParseStream& ps) {
  GenericParam p;
  IOFWD_TRY(attrs, parse_outer_attributes(ps));
  p.attrs = std::move(attrs);
  bool fragment = peek_lifetime_fragment(ps);
  if (fragment || ps.peek_lifetime()) {
    p.kind = GenericParam::Kind::Lifetime;
    // A fragment is one tree, the whole group; a bare lifetime is two.
    ps.take(p.name, fragment ? 1 : 2);
    if (ps.peek_punct(':')) {
      ps.take(p.colon);
      scan_type_run(ps, p.bounds, StopAtColon::No);
    }
    return p;
  }
  if (ps.peek_ident("const")) {
    p.kind = GenericParam::Kind::Const;
    ps.take(p.const_token);
    if (!peek_param_name(ps)) return ps.expected("identifier");
    ps.take(p.name);
    if (!ps.peek_punct(':')) return ps.expected("`:`");
    ps.take(p.colon);
    // The type is stored in bounds, so a const parameter prints through the same name, colon,
    // bounds sequence as `T: Tr`.
    IOFWD_TRY(ty, Type::parse(ps));
    ty.print(p.bounds);
    if (ps.peek_punct('=')) {
      IOFWD_TRY(d, parse_default(ps, p, true));
      (void)d;
    }
    return p;
  }
  if (!peek_param_name(ps)) return ps.expected("one of: lifetime, identifier, `const`, `>`");
  p.kind = GenericParam::Kind::Type;
  ps.take(p.name);
  if (ps.peek_punct(':')) {
    ps.take(p.colon);
    scan_type_run(ps, p.bounds, StopAtColon::No);
  }
  if (ps.peek_punct('=')) {
    IOFWD_TRY(d, parse_default(ps, p, false));
    (void)d;
  }
  return p;
}

}  // namespace

std::string GenericParam::name_text() const {
  const std::vector<Token>& t = name.tokens();
  return t.empty() ? std::string() : t.back().text.str();
}

void GenericParam::print(TokenStream& out) const {
  print_attributes(attrs, out);
  out.append(const_token);
  out.append(name);
  out.append(colon);
  out.append(bounds);
  out.append(default_value);
  out.append(comma);
}

void GenericParam::print_for_impl(TokenStream& out) const {
  print_attributes(attrs, out);
  out.append(const_token);
  out.append(name);
  // `T:` with nothing after the colon means no bound; print neither.
  if (!bounds.empty()) {
    if (colon.empty())
      out.push_punct(':', Spacing::Alone);
    else
      out.append(colon);
    // The bounds' last tree may be joint to the default's `=` (`Tr<u8>= u8`),
    // which is left out here.
    if (default_value.empty())
      out.append(bounds);
    else
      append_cut_run(out, bounds);
  }
}

void GenericParam::print_argument(TokenStream& out) const { out.append(name); }

Result<WherePredicate> WherePredicate::parse(ParseStream& ps) {
  WherePredicate p;
  // `for` may be the last tree, so the lookahead is checked for null. In `for<'a> fn(&'a u8): Tr`
  // the binder is taken here and the type starts at `fn`; both land in the same run, so nothing is
  // lost.
  if (ps.peek_ident("for") && ps.peek(1) != nullptr && ps.peek(1)->is_punct('<')) {
    ps.take(p.tokens);
    IOFWD_TRY(binder, take_angle_brackets(ps, p.tokens));
    (void)binder;
  }
  if (ps.peek_lifetime()) {
    ps.take(p.tokens, 2);
  } else {
    IOFWD_TRY(ty, Type::parse(ps));
    ty.print(p.tokens);
  }
  if (!ps.peek_punct(':')) return ps.expected("`:`");
  ps.take(p.tokens);
  scan_predicate_run(ps, p.tokens);
  return p;
}

Result<WhereClause> WhereClause::parse(ParseStream& ps) {
  WhereClause w;
  if (!ps.peek_ident("where")) return ps.expected("`where`");
  ps.take(w.where_token);
  while (!ps.eof() && !ps.peek_group(Delimiter::Brace) && !ps.peek_punct(';')) {
    IOFWD_TRY(pred, WherePredicate::parse(ps));
    bool more = ps.peek_punct(',');
    if (more) ps.take(pred.comma);
    w.predicates.push_back(std::move(pred));
    if (!more) break;
  }
  return w;
}

void WhereClause::print_declared(TokenStream& out) const {
  if (where_token.empty())
    out.push_ident("where");
  else
    out.append(where_token);
  for (const WherePredicate& p : predicates) {
    out.append(p.tokens);
    out.append(p.comma);
  }
}

void WhereClause::push(WherePredicate p) {
  if (!predicates.empty() && predicates.back().comma.empty()) push_comma(predicates.back().comma);
  predicates.push_back(std::move(p));
}

Result<Generics> Generics::parse(ParseStream& ps) {
  Generics g;
  if (!ps.peek_punct('<')) return g;
  ps.take(g.lt_token);
  for (;;) {
    if (ps.peek_punct('>')) break;
    IOFWD_TRY(param, parse_param(ps));
    bool more = ps.peek_punct(',');
    if (more) ps.take(param.comma);
    g.params.push_back(std::move(param));
    // With `<T U>`, T has no comma, so the loop ends and the check below reports U.
    if (!more) break;
  }
  if (!ps.peek_punct('>')) return ps.expected("`,` or `>`");
  ps.take(g.gt_token);
  return g;
}

void Generics::print_params(TokenStream& out) const {
  if (lt_token.empty() && params.empty()) return;
  if (lt_token.empty())
    out.push_punct('<', Spacing::Alone);
  else
    out.append(lt_token);
  for (const GenericParam& p : params) p.print(out);
  if (gt_token.empty())
    out.push_punct('>', Spacing::Alone);
  else
    out.append(gt_token);
}

void Generics::print_impl_params(TokenStream& out) const {
  // `<>` keeps its brackets in print_params but is dropped here and in print_arguments, since both
  // test only params.
  if (params.empty()) return;
  if (lt_token.empty())
    out.push_punct('<', Spacing::Alone);
  else
    out.append(lt_token);
  // Lifetimes must come first in an impl's list, whatever the declared order.
  bool trailing_comma = true;
  for (const GenericParam& p : params) {
    if (p.kind != GenericParam::Kind::Lifetime) continue;
    p.print_for_impl(out);
    out.append(p.comma);
    trailing_comma = !p.comma.empty();
  }
  bool first_other = true;
  for (const GenericParam& p : params) {
    if (p.kind == GenericParam::Kind::Lifetime) continue;
    // After parsing or push, only the last declared parameter can lack a comma. In `<T, 'a>` that
    // is `'a`, now printed first, so one is pushed before T, giving `<'a, T,>`; the trailing comma
    // is legal. With no lifetimes trailing_comma is still true and nothing is pushed.
    if (first_other && !trailing_comma) push_comma(out);
    first_other = false;
    p.print_for_impl(out);
    out.append(p.comma);
  }
  if (gt_token.empty())
    out.push_punct('>', Spacing::Alone);
  else
    out.append(gt_token);
}

void Generics::print_arguments(TokenStream& out) const {
  if (params.empty()) return;
  out.push_punct('<', Spacing::Alone);
  bool first = true;
  // Pass 0 prints lifetimes and pass 1 the rest, the same order as print_impl_params. Stored
  // commas are ignored because they follow the declared order: `<T, 'a>` gives `<'a, T>`.
  for (int pass = 0; pass < 2; ++pass) {
    for (const GenericParam& p : params) {
      bool lifetime = p.kind == GenericParam::Kind::Lifetime;
      if (lifetime != (pass == 0)) continue;
      if (!first) push_comma(out);
      first = false;
      p.print_argument(out);
    }
  }
  out.push_punct('>', Spacing::Alone);
}

void Generics::print_where(TokenStream& out) const {
  if (where_clause) where_clause->print(out);
}

void Generics::print_declared_where(TokenStream& out) const {
  if (where_clause) where_clause->print_declared(out);
}

void Generics::push(GenericParam p) {
  if (!params.empty() && params.back().comma.empty()) push_comma(params.back().comma);
  params.push_back(std::move(p));
}

WhereClause& Generics::make_where_clause() {
  // A new clause has an empty `where` run and no predicates, so it prints nothing in impl form
  // until something is pushed. The returned reference points into the optional and lasts only as
  // long as its value.
  if (!where_clause) where_clause.emplace();
  return *where_clause;
}

WherePredicate predicate_from_tokens(const TokenStream& tokens) {
  ParseStream ps = ParseStream::of(tokens);
  Result<WherePredicate> p = WherePredicate::parse(ps);
  if (!p) abort_derive(p.error().first().text);
  // WherePredicate::parse leaves a separating comma to its caller, so the comma of `T: A,` ends up
  // here as leftover input.
  if (!ps.eof()) abort_derive("unexpected token");
  return std::move(p).value();
}

}  // namespace iofwd::syntax
