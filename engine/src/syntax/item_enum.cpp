/*
 * Parses an enum item, prints it back from the parsed pieces, and builds errors that cover a
 * printed run of tokens. Each delimited body is read through its own inner stream, going from the
 * item to its variants to their fields, and an error at any depth is returned straight up. A comma
 * is taken by the loop that reads the list, not by the element's parser, and is stored in the
 * element before it.
 */
#include "syntax/item_enum.h"

#include "syntax/scan.h"

namespace iofwd::syntax {
namespace {

// An identifier that may name the enum or a variant. Both reappear in the
// patterns of the generated match (`E::V(x)`), where a keyword or `_` cannot
// stand.
bool peek_name(const ParseStream& ps) {
  return ps.peek_ident() && ps.peek()->text != "_" && !is_reserved(ps.peek()->text);
}

Result<Field> parse_field(ParseStream& ps, bool named) {
  Field f;
  IOFWD_TRY(attrs, parse_outer_attributes(ps));
  f.attrs = std::move(attrs);
  f.vis = Visibility::parse(ps);
  if (named) {
    if (!ps.peek_ident()) return ps.expected("identifier");
    ps.take(f.name);
    if (!ps.peek_punct(':')) return ps.expected("`:`");
    // The colon joins the name's run, so a named field's run ends in `:` and a tuple field's is
    // empty.
    ps.take(f.name);
  }
  IOFWD_TRY(ty, Type::parse(ps));
  f.ty = std::move(ty);
  return f;
}

}  // namespace

Result<Fields> Fields::parse(ParseStream& ps) {
  Fields fields;
  bool named = ps.peek_group(Delimiter::Brace);
  if (!named && !ps.peek_group(Delimiter::Parenthesis)) return fields;
  fields.kind = named ? Kind::Named : Kind::Unnamed;
  // The inner stream has to be made first, since the next call moves `ps` past the group.
  ParseStream inner = ps.inner();
  ps.take(fields.group);
  while (!inner.eof()) {
    IOFWD_TRY(field, parse_field(inner, named));
    bool more = inner.peek_punct(',');
    if (more) inner.take(field.comma);
    fields.fields.push_back(std::move(field));
    if (!more) break;
  }
  IOFWD_TRY(end, inner.expect_end());
  (void)end;
  return fields;
}

Result<Variant> Variant::parse(ParseStream& ps) {
  Variant v;
  IOFWD_TRY(attrs, parse_outer_attributes(ps));
  v.attrs = std::move(attrs);
  v.vis = Visibility::parse(ps);
  if (!peek_name(ps)) return ps.expected("identifier");
  ps.take(v.ident);
  IOFWD_TRY(fields, Fields::parse(ps));
  v.fields = std::move(fields);
  if (ps.peek_punct('=')) {
    Discriminant d;
    ps.take(d.eq_token);
    // Zero means nothing stood after the `=`, as in `A = ,`.
    if (scan_expr_run(ps, d.expr) == 0) return ps.expected("expression");
    v.discriminant = std::move(d);
  }
  return v;
}

void Variant::print(TokenStream& out) const {
  print_attributes(attrs, out);
  vis.print(out);
  out.append(ident);
  fields.print(out);
  if (discriminant) {
    out.append(discriminant->eq_token);
    out.append(discriminant->expr);
  }
}

Result<ItemEnum> ItemEnum::parse(ParseStream& ps) {
  ItemEnum item;
  IOFWD_TRY(attrs, parse_outer_attributes(ps));
  item.attrs = std::move(attrs);
  item.vis = Visibility::parse(ps);
  if (!ps.peek_ident("enum")) return ps.expected("`enum`");
  ps.take(item.enum_token);
  if (!peek_name(ps)) return ps.expected("identifier");
  ps.take(item.ident);
  IOFWD_TRY(generics, Generics::parse(ps));
  item.generics = std::move(generics);
  if (ps.peek_ident("where")) {
    IOFWD_TRY(where, WhereClause::parse(ps));
    item.generics.where_clause = std::move(where);
  }
  if (!ps.peek_group(Delimiter::Brace)) return ps.expected("`{`");
  item.brace_span = ps.span();
  // The stream over the body must be made before bump steps past the group. Only the brace's span
  // is kept; print rebuilds the group from the variants, so changes to them show in its output.
  ParseStream body = ps.inner();
  ps.bump();
  while (!body.eof()) {
    IOFWD_TRY(variant, Variant::parse(body));
    bool more = body.peek_punct(',');
    if (more) body.take(variant.comma);
    item.variants.push_back(std::move(variant));
    if (!more) break;
  }
  if (!body.eof()) return body.expected("`,`");
  return item;
}

void ItemEnum::print(TokenStream& out) const {
  print_attributes(attrs, out);
  vis.print(out);
  out.append(enum_token);
  out.append(ident);
  generics.print_params(out);
  generics.print_declared_where(out);
  size_t body = out.open_group(Delimiter::Brace, brace_span);
  for (const Variant& v : variants) {
    v.print(out);
    out.append(v.comma);
  }
  out.close_group(body);
}

namespace {

// An invisible group holding only invisible groups, such as an empty
// `$v:vis`, prints as nothing: no token of the printout stands there.
bool prints_nothing(Cursor c) {
  if (!c->is_group(Delimiter::None)) return false;
  // Nested contents lie in one flat array, so walking from the group's first inner token to the
  // next sibling visits every depth. An empty group takes no steps and counts as printing nothing.
  for (const Token* t = c.pos() + 1; t != c.next().pos(); ++t)
    if (!t->is_group(Delimiter::None)) return false;
  return true;
}

}  // namespace

Error spanning_error(std::string message, const TokenStream& printed) {
  const Token* first = nullptr;
  const Token* last = nullptr;
  for (Cursor c = printed.cursor(); !c.eof(); c = c.next()) {
    if (prints_nothing(c)) continue;
    // A single visible tree serves as both first and last. With an empty `$v:vis` before `x`, the
    // error starts at `x`.
    if (first == nullptr) first = &*c;
    last = &*c;
  }
  if (first == nullptr) return Error(std::move(message), Span::call_site());
  return Error(std::move(message), first->span, last->span);
}

}  // namespace iofwd::syntax
