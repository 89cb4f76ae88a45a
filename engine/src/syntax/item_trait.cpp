/*
 * Parses a trait definition into its parts and prints it back. ItemTrait::parse reads the header,
 * then walks the brace group and sorts each item into a method, an associated type or a verbatim
 * run; methods go through Signature::parse, which reads each input with FnArg::parse. Lookahead
 * works on copies of the stream, so a failed guess consumes nothing. Optional parts stay empty
 * streams, which lets the printers append every part without testing for it.
 */
#include "syntax/item_trait.h"

#include "syntax/scan.h"

namespace iofwd::syntax {
namespace {

bool is_qualifier(const Token& t) {
  return t.is_ident("const") || t.is_ident("async") || t.is_ident("unsafe") ||
         t.is_ident("extern") || t.is_ident("safe");
}

// Whether the trees ahead are qualifiers followed by `fn`.
bool peek_fn(const ParseStream& ps) {
  // For `const N: usize = 1;` the loop skips `const`, finds `N` and answers false, so a constant
  // is not taken for a method. The literal after `extern` is skipped too, so `extern "C" fn`
  // answers true.
  ParseStream look = ps;
  while (!look.eof() && is_qualifier(*look.peek())) {
    bool is_extern = look.peek_ident("extern");
    look.bump();
    if (is_extern && !look.eof() && look.peek()->is_literal()) look.bump();
  }
  return look.peek_ident("fn");
}

// Takes trees up to and including the next `;` on this level. A macro
// invocation with braces (`m! { … }`) needs no `;`; always at least one tree.
// Returns whether the item ended properly.
bool take_to_item_end(ParseStream& ps, TokenStream& out) {
  // Both flags are read before the take, which moves past the tree they describe. In `m! { a }`
  // the `!` sets after_bang, so the next brace group ends the item; in `const N: usize = { 1 };`
  // no `!` comes before the group and the run goes on to the `;`.
  bool after_bang = false;
  while (!ps.eof()) {
    bool semi = ps.peek_punct(';');
    bool macro_body = after_bang && ps.peek_group(Delimiter::Brace);
    after_bang = ps.peek_punct('!');
    ps.take(out);
    if (semi) return true;
    if (macro_body) {
      if (ps.peek_punct(';')) ps.take(out);
      return true;
    }
  }
  return false;
}

bool is_receiver_start(const ParseStream& ps) {
  // Looking at what follows `self` keeps other patterns out: `self::A` begins with `::` and is no
  // receiver. The reference form takes no `: type`, so only `,` or the end may follow it.
  ParseStream look = ps;
  if (look.peek_punct('&')) {
    look.bump();
    if (look.peek_lifetime()) {
      look.bump();
      look.bump();
    }
    if (look.peek_ident("mut")) look.bump();
    if (!look.peek_ident("self")) return false;
    look.bump();
    return look.eof() || look.peek_punct(',');
  }
  if (look.peek_ident("mut")) look.bump();
  if (!look.peek_ident("self")) return false;
  look.bump();
  return look.eof() || look.peek_punct(',') || (look.peek_punct(':') && !look.peek_op("::"));
}

Result<TraitItem> parse_trait_item(ParseStream& ps) {
  IOFWD_TRY(attrs, parse_outer_attributes(ps));
  if (peek_fn(ps)) {
    TraitItemFn f;
    f.attrs = std::move(attrs);
    IOFWD_TRY(sig, Signature::parse(ps));
    f.sig = std::move(sig);
    if (ps.peek_group(Delimiter::Brace)) {
      ps.take(f.default_body);
    } else if (ps.peek_punct(';')) {
      ps.take(f.semi);
    } else {
      return ps.expected("`;` or `{`");
    }
    return TraitItem(std::move(f));
  }
  if (ps.peek_ident("type")) {
    TraitItemType t;
    t.attrs = std::move(attrs);
    // The name is read on a copy, so `ps` still stands at `type` and the tokens taken below cover
    // the whole item, name included.
    ParseStream look = ps;
    look.bump();
    if (!look.peek_ident()) return look.expected("identifier");
    look.take(t.ident);
    if (!take_to_item_end(ps, t.tokens)) return ps.expected("`;`");
    return TraitItem(std::move(t));
  }
  // Constants, macro invocations and verbatim items are kept whole, with
  // their attributes, and later dropped.
  if (ps.eof()) return ps.expected("trait item");
  // These tokens hold the attributes as well, so the printer must not add them again. The result
  // of take_to_item_end is ignored: a run without `;` is kept up to the end of the body.
  TraitItemOther other;
  print_attributes(attrs, other.tokens);
  take_to_item_end(ps, other.tokens);
  return TraitItem(std::move(other));
}

}  // namespace

Result<FnArg> FnArg::parse(ParseStream& ps) {
  FnArg arg;
  IOFWD_TRY(attrs, parse_outer_attributes(ps));
  arg.attrs = std::move(attrs);
  // The check has already walked the whole receiver up to its optional type, so the takes below
  // need no tests for `self`. They must follow the same order as that check.
  if (is_receiver_start(ps)) {
    arg.is_receiver = true;
    if (ps.peek_punct('&')) {
      ps.take(arg.tokens);
      // A lifetime is two trees, the quote and its name.
      if (ps.peek_lifetime()) ps.take(arg.tokens, 2);
      ps.take_ident("mut", arg.tokens);
      ps.take(arg.tokens);  // self
      return arg;
    }
    ps.take_ident("mut", arg.tokens);
    ps.take(arg.tokens);  // self
    if (ps.peek_punct(':')) {
      ps.take(arg.tokens);
      IOFWD_TRY(ty, Type::parse(ps));
      // The type is printed into the input's tokens before it is moved into its own field; the
      // other order would append a moved-from stream.
      ty.print(arg.tokens);
      arg.receiver_ty = std::move(ty);
    }
    return arg;
  }
  IOFWD_TRY(pat, Pat::parse(ps));
  if (!ps.peek_punct(':') || ps.peek_op("::")) return ps.expected("`:`");
  pat.print(arg.tokens);
  arg.pat = std::move(pat);
  ps.take(arg.tokens);
  IOFWD_TRY(ty, Type::parse(ps));
  ty.print(arg.tokens);
  arg.ty = std::move(ty);
  return arg;
}

Result<Signature> Signature::parse(ParseStream& ps) {
  Signature sig;
  // Qualifiers are accepted in whatever order they come, and an ABI string only directly after
  // `extern`.
  while (!ps.eof() && is_qualifier(*ps.peek())) {
    bool is_extern = ps.peek_ident("extern");
    ps.take(sig.qualifiers);
    if (is_extern && !ps.eof() && ps.peek()->is_literal()) ps.take(sig.qualifiers);
  }
  if (!ps.peek_ident("fn")) return ps.expected("`fn`");
  ps.take(sig.fn_token);
  if (!ps.peek_ident()) return ps.expected("identifier");
  ps.take(sig.ident);
  IOFWD_TRY(generics, Generics::parse(ps));
  sig.generics = std::move(generics);
  if (!ps.peek_group(Delimiter::Parenthesis)) return ps.expected("`(`");
  // The inner stream must be made while `ps` still stands at the group, since the take moves past
  // it.
  ParseStream inner = ps.inner();
  ps.take(sig.inputs_group);
  while (!inner.eof()) {
    IOFWD_TRY(arg, FnArg::parse(inner));
    bool more = inner.peek_punct(',');
    if (more) inner.take(arg.comma);
    sig.inputs.push_back(std::move(arg));
    // An input without a comma must be the last. In `(a: u8 = 1)` the type stops at `=`, the loop
    // ends, and expect_end reports the leftover. `()` gives no inputs, and a trailing comma is
    // fine.
    if (!more) break;
  }
  IOFWD_TRY(end, inner.expect_end());
  (void)end;
  if (ps.take_op("->", sig.output)) {
    IOFWD_TRY(ty, Type::parse(ps));
    ty.print(sig.output);
  }
  // The where clause comes after the output but is stored in the generics, so the printers write
  // it separately, last.
  if (ps.peek_ident("where")) {
    IOFWD_TRY(where, WhereClause::parse(ps));
    sig.generics.where_clause = std::move(where);
    sig.has_where = true;
  }
  return sig;
}

// Inputs are printed from the group as written, so a change to `inputs` alone does not show in the
// output.
void Signature::print(TokenStream& out) const& {
  out.append(qualifiers);
  out.append(fn_token);
  out.append(ident);
  generics.print_params(out);
  out.append(inputs_group);
  out.append(output);
  generics.print_declared_where(out);
}

void Signature::print(TokenStream& out) && {
  out.append(std::move(qualifiers));
  out.append(std::move(fn_token));
  out.append(std::move(ident));
  generics.print_params(out);
  out.append(std::move(inputs_group));
  out.append(std::move(output));
  generics.print_declared_where(out);
}

Result<ItemTrait> ItemTrait::parse(ParseStream& ps) {
  ItemTrait t;
  IOFWD_TRY(attrs, parse_outer_attributes(ps));
  t.attrs = std::move(attrs);
  t.vis = Visibility::parse(ps);
  ps.take_ident("unsafe", t.unsafety);
  ps.take_ident("auto", t.auto_token);
  if (!ps.peek_ident("trait")) return ps.expected("`trait`");
  ps.take(t.trait_token);
  if (!ps.peek_ident()) return ps.expected("identifier");
  ps.take(t.ident);
  IOFWD_TRY(generics, Generics::parse(ps));
  t.generics = std::move(generics);
  if (ps.peek_punct(':') && !ps.peek_op("::")) {
    ps.take(t.colon);
    // Bounds split at `+` outside angle brackets; each keeps its tokens.
    while (!ps.eof() && !ps.peek_ident("where") && !ps.peek_group(Delimiter::Brace)) {
      // In `A<B + C> + D` the first `+` is at depth 1 and stays in the bound; the second is at
      // depth 0 and splits, giving `A<B + C>` and `D`.
      SupertraitBound b;
      b.is_lifetime = ps.peek_lifetime();
      size_t depth = 0;
      while (!ps.eof()) {
        if (depth == 0 &&
            (ps.peek_punct('+') || ps.peek_ident("where") || ps.peek_group(Delimiter::Brace)))
          break;
        // An arrow is one unit, and so is a lifetime, whose name is no
        // keyword that ends the bound (`'where`).
        if (ps.peek_op("->") || ps.peek_lifetime()) {
          ps.take(b.tokens, 2);
          continue;
        }
        if (ps.peek_punct('<')) ++depth;
        if (ps.peek_punct('>') && depth > 0) --depth;
        ps.take(b.tokens);
      }
      // `A + + B` fails here, as the second bound is empty. `A + {` passes, because the outer loop
      // stops at the brace first, and so does a colon with no bounds at all.
      if (b.tokens.empty()) return ps.expected("bound");
      bool more = ps.peek_punct('+');
      if (more) ps.take(b.plus);
      t.supertraits.push_back(std::move(b));
      if (!more) break;
    }
  }
  if (ps.peek_ident("where")) {
    IOFWD_TRY(where, WhereClause::parse(ps));
    t.generics.where_clause = std::move(where);
  }
  if (!ps.peek_group(Delimiter::Brace)) return ps.expected("`{`");
  // The span and the inner stream are both read from the current group, so they must come before
  // the bump.
  t.brace_span = ps.span();
  ParseStream body = ps.inner();
  ps.bump();
  // Inner attributes (`#![allow(…)]`, `//!` docs) belong to the trait, which
  // is not forwarded; they are kept only to print the item back.
  while (body.peek_punct('#') && body.peek(1) != nullptr && body.peek(1)->is_punct('!') &&
         body.peek(2) != nullptr && body.peek(2)->is_group(Delimiter::Bracket))
    body.take(t.inner_attrs, 3);
  // Each successful round consumes at least one tree, so the loop ends.
  while (!body.eof()) {
    IOFWD_TRY(item, parse_trait_item(body));
    t.items.push_back(std::move(item));
  }
  return t;
}

void ItemTrait::print(TokenStream& out) const {
  print_attributes(attrs, out);
  vis.print(out);
  out.append(unsafety);
  out.append(auto_token);
  out.append(trait_token);
  out.append(ident);
  generics.print_params(out);
  out.append(colon);
  for (const SupertraitBound& b : supertraits) {
    out.append(b.tokens);
    out.append(b.plus);
  }
  generics.print_declared_where(out);
  size_t body = out.open_group(Delimiter::Brace, brace_span);
  out.append(inner_attrs);
  for (const TraitItem& item : items) {
    // A parsed method has either a body or a semicolon, and the other stream is empty, so
    // appending both prints just the one that was written.
    if (const auto* f = std::get_if<TraitItemFn>(&item)) {
      print_attributes(f->attrs, out);
      f->sig.print(out);
      out.append(f->default_body);
      out.append(f->semi);
    } else if (const auto* ty = std::get_if<TraitItemType>(&item)) {
      print_attributes(ty->attrs, out);
      out.append(ty->tokens);
    } else {
      out.append(std::get<TraitItemOther>(item).tokens);
    }
  }
  out.close_group(body);
}

}  // namespace iofwd::syntax
