#include "enum_data.h"

#include "scan.h"

namespace iofwd::ast {
namespace {

// An invisible group holding only invisible groups, such as an empty
// `$v:vis`, prints as nothing: no token of the printout stands there.
bool prints_nothing(const Token* t) {
  if (!is_group(*t, IOFWD_NONE)) return false;
  for (const Token* in = t + 1; in != next_tree(t); ++in)
    if (!is_group(*in, IOFWD_NONE)) return false;
  return true;
}

// An error over the trees of `r`: from the first tree's span to the last's,
// passing over trees that print nothing; the call site when there are none.
Error spanning_error(const char* message, Range r) {
  const Token* first = nullptr;
  const Token* last = nullptr;
  for (const Token* t = r.begin; t != r.end; t = next_tree(t)) {
    if (prints_nothing(t)) continue;
    if (first == nullptr) first = t;
    last = t;
  }
  const Str m{message, std::strlen(message)};
  if (first == nullptr) return Error{m, 0, 0};
  return Error{m, first->span, last->span};
}

// Over the variant's attributes, name and fields: a visibility on a variant
// reaches the derive but is not part of what the error marks.
Error variant_error(const char* message, const Variant& v) {
  const uint32_t start = !is_empty(v.attrs) ? v.attrs.begin->span : v.ident->span;
  const uint32_t end = v.fields != nullptr ? v.fields->span : v.ident->span;
  return Error{Str{message, std::strlen(message)}, start, end};
}

// field: attrs visibility ( ident `:` )? type
bool parse_field(Parser* p, bool named, Range* attrs, Range* ty) {
  if (!parse_outer_attributes(p, attrs)) return false;
  scan_visibility(p);
  if (named) {
    if (!peek_ident(*p)) return fail_expected(p, "identifier");
    bump(p);
    if (!peek_punct(*p, ':')) return fail_expected(p, "`:`");
    bump(p);
  }
  return parse_type(p, ty);
}

// fields: `(` ( field `,` )* field? `)` | `{` ( named-field `,` )* named-field? `}` | nothing
bool parse_fields(Parser* p, Variant* v) {
  const bool named = peek_group(*p, IOFWD_BRACE);
  if (!named && !peek_group(*p, IOFWD_PARENTHESIS)) return true;
  v->fields_kind = named ? kNamedFields : kUnnamedFields;
  v->fields = p->pos;
  Parser in = inner(*p);
  bump(p);
  while (!at_end(in)) {
    Range attrs;
    Range ty;
    if (!parse_field(&in, named, &attrs, &ty)) return false;
    if (v->n_fields++ == 0) {
      v->first_field_attrs = attrs;
      v->first_field_type = ty;
    }
    if (!peek_punct(in, ',')) break;
    bump(&in);
  }
  return expect_end(&in);
}

// variant: attrs visibility ident fields ( `=` expr )?
bool parse_variant(Parser* p, Variant* v) {
  if (!parse_outer_attributes(p, &v->attrs)) return false;
  // rustc hands a variant's visibility to the derive and rejects it later.
  scan_visibility(p);
  if (!peek_name(*p)) return fail_expected(p, "identifier");
  v->ident = p->pos;
  bump(p);
  if (!parse_fields(p, v)) return false;
  if (peek_punct(*p, '=')) {
    v->eq = p->pos;
    bump(p);
    v->discriminant = scan_expr_run(p);
    if (is_empty(v->discriminant)) return fail_expected(p, "expression");
  }
  return true;
}

bool parse_item(Parser* p, EnumData* e, const Token** item_begin) {
  *item_begin = p->pos;
  if (!parse_outer_attributes(p, &e->attrs)) return false;
  scan_visibility(p);
  if (!peek_ident(*p, "enum")) return fail_expected(p, "`enum`");
  bump(p);
  if (!peek_name(*p)) return fail_expected(p, "identifier");
  e->ident = p->pos;
  bump(p);
  if (!parse_generics(p, &e->generics)) return false;
  if (peek_ident(*p, "where") && !parse_where_clause(p, &e->generics)) return false;
  if (!peek_group(*p, IOFWD_BRACE)) return fail_expected(p, "`{`");
  e->body = p->pos;
  Parser body = inner(*p);
  bump(p);
  List<Variant> variants;
  while (!at_end(body)) {
    Variant* v = list_push(p->arena, &variants);
    if (v == nullptr) return fail_here(p, kOutOfMemory);
    if (!parse_variant(&body, v)) return false;
    if (!peek_punct(body, ',')) break;
    bump(&body);
  }
  if (!at_end(body)) return fail_expected(&body, "`,`");
  e->variants = variants.items;
  e->n_variants = variants.len;
  return true;
}

}  // namespace

bool EnumData::parse(Parser* p, EnumData* out) {
  *out = EnumData{};
  const Token* item_begin = nullptr;
  if (!parse_item(p, out, &item_begin)) return false;
  if (out->n_variants == 0) {
    *p->error = spanning_error("may not be used on enums without variants",
                               Range{item_begin, next_tree(out->body)});
    return false;
  }
  Range* types = static_cast<Range*>(arena_alloc(p->arena, out->n_variants * sizeof(Range)));
  if (types == nullptr) return fail_here(p, kOutOfMemory);
  for (uint32_t i = 0; i < out->n_variants; ++i) {
    const Variant& v = out->variants[i];
    if (v.eq != nullptr) {
      *p->error = spanning_error("may not be used on enums with discriminants", v.discriminant);
      return false;
    }
    if (v.n_fields == 0) {
      *p->error = variant_error("may not be used on enums with variants with zero fields", v);
      return false;
    }
    if (v.n_fields != 1) {
      *p->error = variant_error("may not be used on enums with variants with multiple fields", v);
      return false;
    }
    if (v.fields_kind == kNamedFields) {
      *p->error = variant_error("may not be used on enums with variants with named fields", v);
      return false;
    }
    types[i] = v.first_field_type;
  }
  out->types = types;
  return true;
}

}  // namespace iofwd::ast
