/*
 * Checks that a run of trees is exactly one `impl Trait for Type` item, stopping at the first
 * error. parse_item_impl reads the header, then gives the brace group to parse_impl_items, which
 * tells associated types from methods. check_impl supplies the arena and the error, which live for
 * one call.
 */
#include "text/item_impl.h"

#include "core/generics.h"
#include "core/scan.h"
#include "text/expr.h"
#include "text/item_trait.h"
#include "text/path.h"

namespace iofwd::syntax {
namespace {

// The body of an impl: associated types and methods whose block holds one
// expression.
bool parse_impl_items(Parser* p) {
  while (!at_end(*p)) {
    // The attributes must be passed to see whether `type` follows, but parse_impl_item_type reads
    // them itself, so the parser returns to this copy first.
    const Parser start = *p;
    Range attrs;
    if (!parse_outer_attributes(p, &attrs)) return false;
    if (peek_ident(*p, "type")) {
      *p = start;
      ImplItemType item;
      if (!parse_impl_item_type(p, &item)) return false;
      continue;
    }
    Signature sig;
    if (!parse_signature(p, &sig)) return false;
    if (!peek_group(*p, IOFWD_BRACE)) return fail_expected(p, "a method body");
    Parser block = inner(*p);
    // parse_expr leaves a `;` or `,` unconsumed, so it is expect_end that turns away `{ a; }`.
    if (!parse_expr(&block) || !expect_end(&block)) return false;
    bump(p);
  }
  return true;
}

}  // namespace

bool parse_impl_item_type(Parser* p, ImplItemType* out) {
  *out = ImplItemType{};
  if (!parse_outer_attributes(p, &out->attrs)) return false;
  if (!peek_ident(*p, "type")) return fail_expected(p, "`type`");
  out->type_token = p->pos;
  bump(p);
  if (!peek_ident(*p)) return fail_expected(p, "identifier");
  out->ident = p->pos;
  bump(p);
  // The `=` must come right after the name, so `type N<'a> = T;` fails here.
  if (!peek_punct(*p, '=')) return fail_expected(p, "`=`");
  out->eq_token = p->pos;
  bump(p);
  if (!parse_type(p, &out->ty)) return false;
  if (!peek_punct(*p, ';')) return fail_expected(p, "`;`");
  out->semi = p->pos;
  bump(p);
  return true;
}

bool parse_item_impl(Parser* p) {
  Range attrs;
  if (!parse_outer_attributes(p, &attrs)) return false;
  if (peek_ident(*p, "unsafe")) bump(p);
  if (!peek_ident(*p, "impl")) return fail_expected(p, "`impl`");
  bump(p);
  Generics generics;
  if (!parse_generics(p, &generics)) return false;
  Range path;
  if (!parse_path(p, &path)) return false;
  // An inherent impl, `impl S { … }`, reads `S` as the path and fails here.
  if (!peek_ident(*p, "for")) return fail_expected(p, "`for`");
  bump(p);
  Range self_ty;
  if (!parse_type(p, &self_ty)) return false;
  if (peek_ident(*p, "where") && !parse_where_clause(p, &generics)) return false;
  if (!peek_group(*p, IOFWD_BRACE)) return fail_expected(p, "the impl's body");
  Parser body = inner(*p);
  if (!parse_impl_items(&body)) return false;
  bump(p);
  return expect_end(p);
}

bool check_impl(Range impl, std::string* message) {
  Arena arena;
  Error error{Str{"", 0}, 0, 0};
  Parser p = parser_of(impl, &arena, &error);
  const bool ok = parse_item_impl(&p);
  // The text is copied before arena_free, so the caller's string does not depend on the arena. On
  // success `*message` is left untouched.
  if (!ok) message->assign(error.message.ptr, error.message.len);
  arena_free(&arena);
  return ok;
}

}  // namespace iofwd::syntax
