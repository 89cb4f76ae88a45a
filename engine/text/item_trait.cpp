/*
 * Reads a trait definition into views of its tokens, with the lists of bounds, items and inputs in
 * the parser's arena. parse_item_trait walks the header and then the body, where parse_trait_item
 * takes one item at a time and passes methods to parse_signature, which reads inputs through
 * parse_fn_arg. Supertrait bounds, associated types and other items are not parsed in depth, only
 * followed to their end. Helpers that take a Parser by value look ahead without moving the
 * caller's.
 */
#include "text/item_trait.h"

#include "core/scan.h"
#include "text/expr.h"

namespace iofwd::syntax {
namespace {

bool is_qualifier(const Token& t) {
  return is_ident(t, "const") || is_ident(t, "async") || is_ident(t, "unsafe") ||
         is_ident(t, "extern") || is_ident(t, "safe");
}

// Moves past qualifiers, an `extern` with its ABI string.
void skip_qualifiers(Parser* p) {
  // Order and repetition are not checked: `unsafe const fn` passes just as `const unsafe fn` does.
  // A literal is taken only after `extern`; after another qualifier it stops the loop.
  while (!at_end(*p) && is_qualifier(*p->pos)) {
    const bool is_extern = peek_ident(*p, "extern");
    bump(p);
    if (is_extern && !at_end(*p) && is_literal(*p->pos)) bump(p);
  }
}

// Whether the trees ahead are qualifiers followed by `fn`.
bool peek_fn(Parser look) {
  // Looking past the qualifiers is what separates `const fn f();` from `const N: u8 = 1;`, where
  // `const` is followed by `N`.
  skip_qualifiers(&look);
  return peek_ident(look, "fn");
}

// Moves through the next `;` on this level. A macro invocation with braces
// (`m! { … }`) needs no `;`; always at least one tree. Returns whether the
// item ended properly.
bool skip_to_item_end(Parser* p) {
  bool after_bang = false;
  while (!at_end(*p)) {
    // These tests concern the tree about to be passed, so they come before bump, and after_bang is
    // renewed only once macro_body has used its old value. In `m! { a }` the `!` sets it, and the
    // braces then end the item.
    const bool semi = peek_punct(*p, ';');
    const bool macro_body = after_bang && peek_group(*p, IOFWD_BRACE);
    after_bang = peek_punct(*p, '!');
    bump(p);
    if (semi) return true;
    if (macro_body) {
      // A `;` after the braces, as in `const N: u8 = m! { };`, belongs to this item; left behind,
      // it would be read as the start of the next one.
      if (peek_punct(*p, ';')) bump(p);
      return true;
    }
  }
  return false;
}

bool is_receiver_start(Parser look) {
  if (peek_punct(look, '&')) {
    bump(&look);
    if (peek_lifetime(look)) bump_n(&look, 2);
    if (peek_ident(look, "mut")) bump(&look);
    if (!peek_ident(look, "self")) return false;
    bump(&look);
    return at_end(look) || peek_punct(look, ',');
  }
  if (peek_ident(look, "mut")) bump(&look);
  if (!peek_ident(look, "self")) return false;
  bump(&look);
  // `self::A(x): T` is a pattern whose path starts with `self`, so only a `:` that does not begin
  // `::` marks a receiver's type.
  return at_end(look) || peek_punct(look, ',') || (peek_punct(look, ':') && !peek_op(look, "::"));
}

bool out_of_memory(Parser* p) { return fail_here(p, kOutOfMemory); }

bool parse_trait_item(Parser* p, TraitItem* item) {
  *item = TraitItem{};
  const Token* from = p->pos;
  if (!parse_outer_attributes(p, &item->attrs)) return false;
  if (peek_fn(*p)) {
    item->kind = kTraitFn;
    if (!parse_signature(p, &item->sig)) return false;
    if (peek_group(*p, IOFWD_BRACE)) {
      item->default_body = p->pos;
    } else if (peek_punct(*p, ';')) {
      item->semi = p->pos;
    } else {
      return fail_expected(p, "`;` or `{`");
    }
    bump(p);
    return true;
  }
  if (peek_ident(*p, "type")) {
    item->kind = kTraitType;
    // Only the name is checked, on a copy, so that p still stands at `type` when the skip below
    // measures the item. Generics, bounds and defaults go by unparsed.
    Parser look = *p;
    bump(&look);
    if (!peek_ident(look)) return fail_expected(&look, "identifier");
    item->ident = look.pos;
    const Token* type_token = p->pos;
    if (!skip_to_item_end(p)) return fail_expected(p, "`;`");
    item->tokens = Range{type_token, p->pos};
    return true;
  }
  // Constants, macro invocations and verbatim items are kept whole, with
  // their attributes, and later dropped.
  if (at_end(*p)) return fail_expected(p, "trait item");
  item->kind = kTraitOther;
  skip_to_item_end(p);
  item->tokens = Range{from, p->pos};
  return true;
}

// bound: the trees up to a `+` outside angle brackets, `where` or the body.
bool parse_supertrait(Parser* p, SupertraitBound* b) {
  *b = SupertraitBound{};
  b->is_lifetime = peek_lifetime(*p);
  const Token* from = p->pos;
  // Angle brackets are plain punctuation, not groups, so their nesting is counted here. In `A<dyn
  // B + C> + D` the first `+` is met at depth 1 and stays in the bound; the second, at depth 0,
  // ends it. If an arrow's `>` were counted, `A<fn() -> B, dyn C + D>` would be cut at its `+`.
  size_t depth = 0;
  while (!at_end(*p)) {
    if (depth == 0 &&
        (peek_punct(*p, '+') || peek_ident(*p, "where") || peek_group(*p, IOFWD_BRACE)))
      break;
    // An arrow is one unit, and so is a lifetime, whose name is no keyword
    // that ends the bound (`'where`).
    if (peek_op(*p, "->") || peek_lifetime(*p)) {
      bump_n(p, 2);
      continue;
    }
    // No bound holds a `;` outside a group, and the impl writer copies the
    // bound into the impl's header, where one would end the item.
    if (peek_punct(*p, ';')) return fail_here(p, "unexpected token");
    if (peek_punct(*p, '<')) ++depth;
    if (peek_punct(*p, '>') && depth > 0) --depth;
    bump(p);
  }
  b->tokens = Range{from, p->pos};
  // In `A + + B` the second bound stops at once on a `+` and is refused here.
  if (is_empty(b->tokens)) return fail_expected(p, "bound");
  if (peek_punct(*p, '+')) {
    b->plus = p->pos;
    bump(p);
  }
  return true;
}

}  // namespace

bool parse_fn_arg(Parser* p, FnArg* out) {
  *out = FnArg{};
  if (!parse_outer_attributes(p, &out->attrs)) return false;
  const Token* from = p->pos;
  // The lookahead has checked the whole shape, so the bumps below need no tests of their own, and
  // a `:` after `self` cannot be the start of `::`.
  if (is_receiver_start(*p)) {
    out->is_receiver = true;
    if (peek_punct(*p, '&')) {
      bump(p);
      if (peek_lifetime(*p)) bump_n(p, 2);
      if (peek_ident(*p, "mut")) bump(p);
      bump(p);  // self
    } else {
      if (peek_ident(*p, "mut")) bump(p);
      bump(p);  // self
      if (peek_punct(*p, ':')) {
        bump(p);
        if (!parse_type(p, &out->receiver_ty)) return false;
      }
    }
    out->tokens = Range{from, p->pos};
    return true;
  }
  if (!parse_pat(p)) return false;
  out->pat = Range{from, p->pos};
  if (!peek_punct(*p, ':') || peek_op(*p, "::")) return fail_expected(p, "`:`");
  bump(p);
  if (!parse_type(p, &out->ty)) return false;
  out->tokens = Range{from, p->pos};
  return true;
}

bool parse_signature(Parser* p, Signature* out) {
  *out = Signature{};
  const Token* from = p->pos;
  skip_qualifiers(p);
  out->qualifiers = Range{from, p->pos};
  if (!peek_ident(*p, "fn")) return fail_expected(p, "`fn`");
  out->fn_token = p->pos;
  bump(p);
  if (!peek_ident(*p)) return fail_expected(p, "identifier");
  out->ident = p->pos;
  bump(p);
  if (!parse_generics(p, &out->generics)) return false;
  if (!peek_group(*p, IOFWD_PARENTHESIS)) return fail_expected(p, "`(`");
  out->inputs_group = p->pos;
  // `in` walks inside the parentheses while p moves past them, ready for the output type.
  Parser in = inner(*p);
  bump(p);
  List<FnArg> inputs;
  while (!at_end(in)) {
    FnArg arg;
    if (!parse_fn_arg(&in, &arg)) return false;
    const bool more = peek_punct(in, ',');
    if (more) {
      arg.comma = in.pos;
      bump(&in);
    }
    FnArg* slot = list_push(p->arena, &inputs);
    if (slot == nullptr) return out_of_memory(p);
    *slot = arg;
    // Without a comma the list must be over, and expect_end rejects whatever remains. After a
    // trailing comma the loop condition finds the end instead.
    if (!more) break;
  }
  if (!expect_end(&in)) return false;
  out->inputs = inputs.items;
  out->n_inputs = inputs.len;
  if (peek_op(*p, "->")) {
    const Token* arrow = p->pos;
    bump_n(p, 2);
    Range ty;
    if (!parse_type(p, &ty)) return false;
    // The type is parsed only to find where it stops; the range kept begins at the arrow.
    out->output = Range{arrow, p->pos};
  }
  if (peek_ident(*p, "where") && !parse_where_clause(p, &out->generics)) return false;
  out->tokens = Range{from, p->pos};
  return true;
}

bool parse_item_trait(Parser* p, ItemTrait* out) {
  *out = ItemTrait{};
  if (!parse_outer_attributes(p, &out->attrs)) return false;
  out->vis = scan_visibility(p);
  if (peek_ident(*p, "unsafe")) {
    out->unsafety = p->pos;
    bump(p);
  }
  if (peek_ident(*p, "auto")) {
    out->auto_token = p->pos;
    bump(p);
  }
  if (!peek_ident(*p, "trait")) return fail_expected(p, "`trait`");
  out->trait_token = p->pos;
  bump(p);
  if (!peek_ident(*p)) return fail_expected(p, "identifier");
  out->ident = p->pos;
  bump(p);
  if (!parse_generics(p, &out->generics)) return false;
  if (peek_punct(*p, ':') && !peek_op(*p, "::")) {
    out->colon = p->pos;
    bump(p);
    List<SupertraitBound> bounds;
    // The condition is tested before each bound, so an empty list (`trait T: {}`) and a trailing
    // `+` (`trait T: A + {}`) are both accepted.
    while (!at_end(*p) && !peek_ident(*p, "where") && !peek_group(*p, IOFWD_BRACE)) {
      SupertraitBound b;
      if (!parse_supertrait(p, &b)) return false;
      SupertraitBound* slot = list_push(p->arena, &bounds);
      if (slot == nullptr) return out_of_memory(p);
      *slot = b;
      if (b.plus == nullptr) break;
    }
    out->supertraits = bounds.items;
    out->n_supertraits = bounds.len;
  }
  if (peek_ident(*p, "where") && !parse_where_clause(p, &out->generics)) return false;
  if (!peek_group(*p, IOFWD_BRACE)) return fail_expected(p, "`{`");
  out->body = p->pos;
  Parser body = inner(*p);
  // p is now past the trait while `body` reads inside it. What may follow the trait is not checked
  // here, so that is up to the caller.
  bump(p);
  // Inner attributes (`#![allow(…)]`, `//!` docs) belong to the trait, which
  // is not forwarded.
  const Token* inner_from = body.pos;
  // An inner attribute is three trees: `#`, `!` and a bracket group. Requiring the `!` leaves an
  // outer `#[…]` to the first item, and peek's result is tested for null before it is dereferenced
  // because the body may end early.
  while (peek_punct(body, '#') && peek(body, 1) != nullptr && is_punct(*peek(body, 1), '!') &&
         peek(body, 2) != nullptr && is_group(*peek(body, 2), IOFWD_BRACKET))
    bump_n(&body, 3);
  out->inner_attrs = Range{inner_from, body.pos};
  List<TraitItem> items;
  while (!at_end(body)) {
    TraitItem item;
    // A successful call moves past at least one tree, which is what makes this loop end.
    if (!parse_trait_item(&body, &item)) return false;
    TraitItem* slot = list_push(p->arena, &items);
    if (slot == nullptr) return out_of_memory(p);
    *slot = item;
  }
  out->items = items.items;
  out->n_items = items.len;
  return true;
}

}  // namespace iofwd::syntax
