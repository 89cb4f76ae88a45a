// The grammar of a forwardable trait, and the judgement of each item: what a
// `match` cannot forward is refused where it is written.
#include "trait_def.h"

#include "../core/scan.h"

namespace iofwd::fwd {
namespace {

constexpr char kNoReceiver[] =
    "a function without a `self` receiver cannot be forwarded: there is no value of the enum to "
    "match on; take `&self`, or move the function to a trait of its own";
constexpr char kBadReceiver[] =
    "this receiver cannot be forwarded: io-forward forwards `self`, `&self`, `&mut self` and "
    "`self: Pin<&mut Self>`";
constexpr char kImplReturn[] =
    "a method that returns `impl Trait` cannot be forwarded: each variant's value returns a type "
    "of its own, which no `match` can unify; return a named type or a `Box<dyn Trait>`";
constexpr char kPinnedAsync[] =
    "an `async fn` with a pinned receiver cannot be forwarded: take `&self` or `&mut self`, or "
    "write a `poll_` method";
constexpr char kConstFn[] = "a `const fn` cannot be forwarded: a trait's methods cannot be `const`";
constexpr char kAssocConst[] =
    "an associated constant cannot be forwarded: a constant has no value of the enum to match "
    "on; move it to a trait of its own";
constexpr char kGenericType[] =
    "a generic associated type cannot be forwarded: io-forward names each associated type as the "
    "first variant's, which it can do only without parameters";
constexpr char kAutoTrait[] = "an auto trait has no methods to forward";
constexpr char kOtherItem[] =
    "expected `fn` or `type`: a trait that io-forward forwards holds methods and associated types";
constexpr char kDollar[] =
    "`$` cannot appear in a forwardable trait's signatures: the definition is handed on through "
    "a `macro_rules!`";

bool fail_at_token(Parser* p, const char* message, const Token* t) {
  return fail_at(p->error, message, t->span, t->span);
}

bool out_of_memory(Parser* p) { return fail_here(p, kOutOfMemory); }

// A `$` anywhere in `r`, which would be read as a metavariable once `r` is
// the body of a `macro_rules!`.
const Token* find_dollar(Range r) {
  for (const Token* t = r.begin; t != r.end; ++t)
    if (is_punct(*t, '$')) return t;
  return nullptr;
}

// The type `Self`, alone.
bool is_self_type(Range ty) { return ty.end - ty.begin == 1 && is_ident(*ty.begin, "Self"); }

// `&` lifetime? `mut`? at the parser, consumed; whether there was a `&`.
bool skip_reference(Parser* p, bool* is_mut) {
  if (!peek_punct(*p, '&')) return false;
  bump(p);
  if (peek_lifetime(*p)) bump_n(p, 2);
  *is_mut = peek_ident(*p, "mut");
  if (*is_mut) bump(p);
  return true;
}

// How a receiver `self: ty` takes the enum, or false when no `match` can.
// `Pin<&mut Self>` is recognised by its last segment's name, as rustc's
// own lints do: a path is all a macro sees.
bool classify_typed_receiver(Range ty, parse::ReceiverKind* kind, bool* by_value) {
  *kind = parse::kSelfOrRef;
  *by_value = false;
  if (is_self_type(ty)) {
    *by_value = true;
    return true;
  }
  Parser p = parser_of(ty, nullptr, nullptr);
  bool is_mut = false;
  if (skip_reference(&p, &is_mut)) return is_self_type(rest(p));
  // A path whose last segment is `Pin<&mut Self>`.
  const Token* last = nullptr;
  while (!at_end(p)) {
    if (peek_op(p, "::")) {
      bump_n(&p, 2);
      continue;
    }
    if (!peek_ident(p)) break;
    last = p.pos;
    bump(&p);
    if (!peek_op(p, "::")) break;
  }
  if (last == nullptr || !is_ident(*last, "Pin") || !peek_punct(p, '<')) return false;
  bump(&p);
  if (!skip_reference(&p, &is_mut) || !is_mut || !peek_ident(p, "Self")) return false;
  bump(&p);
  if (!peek_punct(p, '>')) return false;
  bump(&p);
  if (!at_end(p)) return false;
  *kind = parse::kPinned;
  return true;
}

// What keeps a method from being forwarded: an error unless it has a
// default body, which the impl then keeps.
struct Problem {
  const char* message;
  uint32_t start;
  uint32_t end;
};

// receiver: `&` lifetime? `mut`? `self` | `mut`? `self` (`:` type)?
// At the first input of `fn_ident`'s inputs; anything else is a function
// without a receiver, which `problem` records, as it does a receiver that
// no `match` can take. Only a malformed type fails.
bool parse_receiver(Parser* in, const Token* fn_ident, Method* m, Problem* problem) {
  const Token* from = in->pos;
  Parser look = *in;
  bool is_mut = false;
  const bool reference = skip_reference(&look, &is_mut);
  if (!reference && peek_ident(look, "mut")) bump(&look);
  if (!peek_ident(look, "self")) {
    *problem = Problem{kNoReceiver, fn_ident->span, fn_ident->span};
    return true;
  }
  bump(&look);
  m->receiver_kind = parse::kSelfOrRef;
  m->by_value = !reference;
  if (!reference && peek_punct(look, ':') && !peek_op(look, "::")) {
    bump(&look);
    Range ty;
    if (!parse_type(&look, &ty)) return false;
    if (!classify_typed_receiver(ty, &m->receiver_kind, &m->by_value))
      *problem = Problem{kBadReceiver, from->span, last_tree(Range{from, look.pos})->span};
  }
  *in = look;
  m->receiver = Range{from, in->pos};
  return true;
}

// arg: attrs ( pat `:` )? type. Without a lone `:` on its level the input is
// a type alone, as in a 2015 trait method.
bool parse_arg(Parser* in, Arg* arg) {
  *arg = Arg{};
  if (!parse_outer_attributes(in, &arg->attrs)) return false;
  Parser look = *in;
  bool has_pat = false;
  while (!at_end(look) && !peek_punct(look, ',')) {
    if (peek_op(look, "::")) {
      bump_n(&look, 2);
      continue;
    }
    if (peek_punct(look, ':')) {
      has_pat = true;
      break;
    }
    bump(&look);
  }
  if (has_pat) {
    arg->pat = Range{in->pos, look.pos};
    if (is_empty(arg->pat)) return fail_expected(in, "pattern");
    bump(&look);
    *in = look;
  }
  return parse_type(in, &arg->ty);
}

bool parse_inputs(Parser* p, Method* m, Problem* problem) {
  Parser in = inner(*p);
  Range attrs;
  if (!parse_outer_attributes(&in, &attrs)) return false;
  if (at_end(in)) {
    *problem = Problem{kNoReceiver, m->ident->span, m->ident->span};
    return true;
  }
  if (!parse_receiver(&in, m->ident, m, problem)) return false;
  // Without a receiver the first input is an ordinary one.
  if (problem->message == kNoReceiver) {
    Arg first;
    if (!parse_arg(&in, &first)) return false;
  }
  List<Arg> args;
  while (peek_punct(in, ',')) {
    bump(&in);
    if (at_end(in)) break;
    Arg* slot = list_push(p->arena, &args);
    if (slot == nullptr) return out_of_memory(p);
    if (!parse_arg(&in, slot)) return false;
  }
  if (!expect_end(&in)) return false;
  m->args = args.items;
  m->n_args = args.len;
  return true;
}

// Moves through the next `;` on this level; false at the end without one.
bool skip_through_semi(Parser* p) {
  while (!at_end(*p)) {
    const bool semi = peek_punct(*p, ';');
    bump(p);
    if (semi) return true;
  }
  return false;
}

bool parse_method(Parser* p, Item* item) {
  Method* m = &item->method;
  const Token* from = p->pos;
  const Token* async_token = nullptr;
  while (peek_ident(*p, "unsafe") || peek_ident(*p, "extern") || peek_ident(*p, "async") ||
         peek_ident(*p, "const")) {
    if (peek_ident(*p, "const")) return fail_at_token(p, kConstFn, p->pos);
    if (peek_ident(*p, "async")) {
      async_token = p->pos;
      m->is_async = true;
    }
    const bool is_extern = peek_ident(*p, "extern");
    bump(p);
    if (is_extern && !at_end(*p) && is_literal(*p->pos)) bump(p);
  }
  if (!peek_ident(*p, "fn")) return fail_expected(p, "`fn`");
  bump(p);
  if (!peek_ident(*p)) return fail_expected(p, "identifier");
  m->ident = item->ident = p->pos;
  bump(p);
  Generics method_generics;
  if (!parse_generics(p, &method_generics)) return false;
  m->head = Range{from, p->pos};
  if (!peek_group(*p, IOFWD_PARENTHESIS)) return fail_expected(p, "`(`");
  m->inputs = p->pos;
  Problem problem{nullptr, 0, 0};
  if (!parse_inputs(p, m, &problem)) return false;
  if (async_token != nullptr && m->receiver_kind == parse::kPinned && problem.message == nullptr)
    problem = Problem{kPinnedAsync, async_token->span, async_token->span};
  bump(p);
  const Token* tail = p->pos;
  if (peek_op(*p, "->")) {
    bump_n(p, 2);
    Range ty;
    if (!parse_type(p, &ty)) return false;
    for (const Token* t = ty.begin; t != ty.end; ++t)
      if (is_ident(*t, "impl")) return fail_at_token(p, kImplReturn, t);
  }
  if (peek_ident(*p, "where") && !parse_where_clause(p, &method_generics)) return false;
  m->tail = Range{tail, p->pos};
  const Range sig{from, p->pos};
  if (const Token* dollar = find_dollar(sig)) return fail_at_token(p, kDollar, dollar);
  const bool has_body = peek_group(*p, IOFWD_BRACE);
  if (!has_body && !peek_punct(*p, ';')) return fail_expected(p, "`;` or `{`");
  bump(p);
  if (problem.message != nullptr && !has_body)
    return fail_at(p->error, problem.message, problem.start, problem.end);
  item->kind = problem.message != nullptr ? kSkippedItem : kMethodItem;
  item->tokens = Range{from, p->pos};
  return true;
}

bool parse_assoc_type(Parser* p, Item* item) {
  const Token* from = p->pos;
  bump(p);  // type
  if (!peek_ident(*p)) return fail_expected(p, "identifier");
  item->ident = p->pos;
  bump(p);
  if (peek_punct(*p, '<')) return fail_at_token(p, kGenericType, p->pos);
  if (!skip_through_semi(p)) return fail_expected(p, "`;`");
  item->kind = kTypeItem;
  item->tokens = Range{from, p->pos};
  if (const Token* dollar = find_dollar(item->tokens)) return fail_at_token(p, kDollar, dollar);
  return true;
}

bool parse_item(Parser* p, Item* item) {
  *item = Item{};
  if (!parse_outer_attributes(p, &item->attrs)) return false;
  // Attributes other than `#[cfg]` are not handed on; a `$` in those is
  // harmless.
  for (const Token* t = item->attrs.begin; t != item->attrs.end; t = next_tree(next_tree(t)))
    if (is_cfg_attribute(t))
      if (const Token* dollar = find_dollar(tree_of(t + 1)))
        return fail_at_token(p, kDollar, dollar);
  if (peek_ident(*p, "type")) return parse_assoc_type(p, item);
  if (peek_ident(*p, "const")) {
    const Token* after = peek(*p, 1);
    if (after == nullptr || !(is_ident(*after, "fn") || is_ident(*after, "unsafe") ||
                              is_ident(*after, "extern") || is_ident(*after, "async"))) {
      // A constant with a value keeps it; one without has none to forward.
      const Token* from = p->pos;
      bool has_value = false;
      while (!at_end(*p) && !peek_punct(*p, ';')) {
        if (peek_punct(*p, '=')) has_value = true;
        bump(p);
      }
      if (!has_value || at_end(*p)) return fail_at(p->error, kAssocConst, from->span, from->span);
      bump(p);
      item->kind = kSkippedItem;
      item->tokens = Range{from, p->pos};
      return true;
    }
  }
  if (peek_ident(*p, "fn") || peek_ident(*p, "unsafe") || peek_ident(*p, "extern") ||
      peek_ident(*p, "async") || peek_ident(*p, "const"))
    return parse_method(p, item);
  if (at_end(*p)) return fail_expected(p, "trait item");
  return fail_here(p, kOtherItem);
}

}  // namespace

bool is_cfg_attribute(const Token* hash) {
  const Range in = unwrapped(hash + 1);
  return !is_empty(in) && is_ident(*in.begin, "cfg");
}

bool parse_trait_def(Parser* p, TraitDef* out) {
  *out = TraitDef{};
  if (!parse_outer_attributes(p, &out->attrs)) return false;
  out->vis = scan_visibility(p);
  const Token* header = p->pos;
  if (peek_ident(*p, "unsafe")) {
    out->unsafety = p->pos;
    bump(p);
  }
  if (peek_ident(*p, "auto")) return fail_at_token(p, kAutoTrait, p->pos);
  if (!peek_ident(*p, "trait")) return fail_expected(p, "`trait`");
  bump(p);
  if (!peek_name(*p)) return fail_expected(p, "identifier");
  out->ident = p->pos;
  bump(p);
  if (!parse_generics(p, &out->generics)) return false;
  if (peek_punct(*p, ':') && !peek_op(*p, "::")) {
    bump(p);
    scan_type_run(p, false);
  }
  if (peek_ident(*p, "where") && !parse_where_clause(p, &out->generics)) return false;
  out->header = Range{header, p->pos};
  if (const Token* dollar = find_dollar(out->header)) return fail_at_token(p, kDollar, dollar);
  if (!peek_group(*p, IOFWD_BRACE)) return fail_expected(p, "`{`");
  out->body = p->pos;
  Parser body = inner(*p);
  bump(p);
  // Inner attributes (`#![allow(…)]`, `//!` docs) belong to the trait.
  while (peek_punct(body, '#') && peek(body, 1) != nullptr && is_punct(*peek(body, 1), '!') &&
         peek(body, 2) != nullptr && is_group(*peek(body, 2), IOFWD_BRACKET))
    bump_n(&body, 3);
  List<Item> items;
  while (!at_end(body)) {
    Item* slot = list_push(p->arena, &items);
    if (slot == nullptr) return out_of_memory(p);
    if (!parse_item(&body, slot)) return false;
    if (slot->kind == kMethodItem && slot->method.receiver_kind == parse::kPinned)
      out->has_pinned = true;
  }
  out->items = items.items;
  out->n_items = items.len;
  return true;
}

}  // namespace iofwd::fwd
