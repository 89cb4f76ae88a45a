#include "generics.h"

#include "scan.h"

namespace iofwd {

// ---------------------------------------------------------------------------
// Attributes and visibility

bool parse_outer_attributes(Parser* p, Range* out) {
  const Token* from = p->pos;
  while (peek_punct(*p, '#')) {
    const Token* group = peek(*p, 1);
    if (group == nullptr || !is_group(*group, IOFWD_BRACKET)) {
      bump(p);
      return fail_expected(p, "`[`");
    }
    bump_n(p, 2);
  }
  *out = Range{from, p->pos};
  return true;
}

namespace {

// `pub`, alone or restricted, at the current tree; an empty run when absent.
Range parse_pub(Parser* p) {
  const Token* from = p->pos;
  if (!peek_ident(*p, "pub")) return Range{from, from};
  bump(p);
  if (!peek_group(*p, IOFWD_PARENTHESIS)) return Range{from, p->pos};
  Parser in = inner(*p);
  bool restricted = false;
  if (peek_ident(in, "crate") || peek_ident(in, "self") || peek_ident(in, "super")) {
    bump(&in);
    restricted = at_end(in);
  } else if (peek_ident(in, "in")) {
    restricted = true;
  }
  if (restricted) bump(p);
  return Range{from, p->pos};
}

}  // namespace

Range scan_visibility(Parser* p) {
  if (!peek_group(*p, IOFWD_NONE)) return parse_pub(p);
  // Each macro that hands a `$v:vis` on may wrap it once more; a loop walks
  // down groups that hold nothing but the next, at any depth.
  Parser in = inner(*p);
  while (peek_group(in, IOFWD_NONE) && next_tree(in.pos) == in.end) in = inner(in);
  // An empty group is an inherited visibility; one holding anything but a
  // visibility (a `$t:ty` field type) is not ours.
  const Token* from = p->pos;
  if (at_end(in) || (!is_empty(parse_pub(&in)) && at_end(in))) bump(p);
  return Range{from, p->pos};
}

// ---------------------------------------------------------------------------
// Generic parameters

namespace {

// A lifetime passed through a macro as `$l:lifetime` arrives as an invisible
// group holding it.
bool peek_lifetime_fragment(const Parser& p) {
  if (!peek_group(p, IOFWD_NONE)) return false;
  Parser in = inner(p);
  if (!peek_lifetime(in)) return false;
  bump_n(&in, 2);
  return at_end(in);
}

// A default: `=` and a block, a const expression or a type.
bool parse_default(Parser* p, GenericParam* param, bool is_const) {
  const Token* from = p->pos;
  bump(p);  // `=`
  if (is_const && peek_group(*p, IOFWD_BRACE)) {
    bump(p);
  } else if (is_const) {
    if (is_empty(scan_type_run(p, false))) return fail_expected(p, "const expression");
  } else {
    Range ty;
    if (!parse_type(p, &ty)) return false;
  }
  param->default_value = Range{from, p->pos};
  return true;
}

bool parse_param(Parser* p, GenericParam* param) {
  if (!parse_outer_attributes(p, &param->attrs)) return false;
  const Token* name = p->pos;
  const bool fragment = peek_lifetime_fragment(*p);
  if (fragment || peek_lifetime(*p)) {
    param->kind = kLifetimeParam;
    bump_n(p, fragment ? 1 : 2);
    param->name = Range{name, p->pos};
    if (peek_punct(*p, ':')) {
      param->colon = p->pos;
      bump(p);
      param->bounds = scan_type_run(p, false);
    }
    return true;
  }
  if (peek_ident(*p, "const")) {
    param->kind = kConstParam;
    param->const_token = p->pos;
    bump(p);
    if (!peek_name(*p)) return fail_expected(p, "identifier");
    param->name = tree_of(p->pos);
    bump(p);
    if (!peek_punct(*p, ':')) return fail_expected(p, "`:`");
    param->colon = p->pos;
    bump(p);
    if (!parse_type(p, &param->bounds)) return false;
    return !peek_punct(*p, '=') || parse_default(p, param, true);
  }
  if (!peek_name(*p)) return fail_expected(p, "one of: lifetime, identifier, `const`, `>`");
  param->kind = kTypeParam;
  param->name = tree_of(p->pos);
  bump(p);
  if (peek_punct(*p, ':')) {
    param->colon = p->pos;
    bump(p);
    param->bounds = scan_type_run(p, false);
  }
  return !peek_punct(*p, '=') || parse_default(p, param, false);
}

bool parse_predicate(Parser* p, WherePredicate* out) {
  const Token* from = p->pos;
  if (peek_ident(*p, "for") && peek(*p, 1) != nullptr && is_punct(*peek(*p, 1), '<')) {
    bump(p);
    if (!skip_angle_brackets(p)) return false;
  }
  if (peek_lifetime(*p)) {
    bump_n(p, 2);
  } else {
    Range ty;
    if (!parse_type(p, &ty)) return false;
  }
  if (!peek_punct(*p, ':')) return fail_expected(p, "`:`");
  bump(p);
  scan_predicate_run(p);
  out->tokens = Range{from, p->pos};
  return true;
}

}  // namespace

bool parse_generics(Parser* p, Generics* out) {
  *out = Generics{};
  if (!peek_punct(*p, '<')) return true;
  out->lt = p->pos;
  bump(p);
  List<GenericParam> params;
  for (;;) {
    if (peek_punct(*p, '>')) break;
    GenericParam* param = list_push(p->arena, &params);
    if (param == nullptr) return fail_here(p, kOutOfMemory);
    if (!parse_param(p, param)) return false;
    const bool more = peek_punct(*p, ',');
    if (more) {
      param->comma = p->pos;
      bump(p);
    }
    if (!more) break;
  }
  if (!peek_punct(*p, '>')) return fail_expected(p, "`,` or `>`");
  out->gt = p->pos;
  bump(p);
  out->params = params.items;
  out->n_params = params.len;
  return true;
}

bool parse_where_clause(Parser* p, Generics* out) {
  if (!peek_ident(*p, "where")) return fail_expected(p, "`where`");
  out->where_token = p->pos;
  bump(p);
  List<WherePredicate> predicates;
  while (!at_end(*p) && !peek_group(*p, IOFWD_BRACE) && !peek_punct(*p, ';')) {
    WherePredicate* pred = list_push(p->arena, &predicates);
    if (pred == nullptr) return fail_here(p, kOutOfMemory);
    if (!parse_predicate(p, pred)) return false;
    const bool more = peek_punct(*p, ',');
    if (more) {
      pred->comma = p->pos;
      bump(p);
    }
    if (!more) break;
  }
  out->predicates = predicates.items;
  out->n_predicates = predicates.len;
  return true;
}

const Token* param_ident(const GenericParam& p) {
  // A lifetime's name is its last token: after the `'`, or inside a fragment.
  const Token* t = p.name.begin;
  while (is_group(*t)) ++t;
  if (is_punct(*t, '\'')) ++t;
  return t;
}

// ---------------------------------------------------------------------------
// Writing

namespace {

// `run` with its last tree alone: whatever follows it in the output is not
// what it was joint to, and joint to it instead, a `-` before a `>` would read
// as `->`.
void copy_cut_run(TokenBuf* out, Range run) {
  const Token* last = last_tree(run);
  if (last == run.end || !is_punct(*last) || last->spacing != IOFWD_JOINT) {
    buf_copy(out, run);
    return;
  }
  buf_copy(out, Range{run.begin, last});
  buf_punct(out, static_cast<char>(last->punct), IOFWD_ALONE, last->span);
}

void write_param_for_impl(TokenBuf* out, const GenericParam& p) {
  buf_copy(out, p.attrs);
  if (p.const_token != nullptr) buf_copy(out, tree_of(p.const_token));
  buf_copy(out, p.name);
  // `T:` with nothing after the colon means no bound; write neither.
  if (is_empty(p.bounds)) return;
  if (p.colon != nullptr)
    buf_copy(out, tree_of(p.colon));
  else
    buf_punct(out, ':', IOFWD_ALONE);
  // The bounds' last tree may be joint to the default's `=` (`Tr<u8>= u8`),
  // which is left out here.
  if (is_empty(p.default_value))
    buf_copy(out, p.bounds);
  else
    copy_cut_run(out, p.bounds);
}

}  // namespace

namespace {

// Entry i of the enum's parameters followed by a trait's, with the separator
// it has in that merged list: its own, none, or (`made`) one the merge adds.
struct MergedParam {
  const GenericParam* param;
  const Token* comma;
  bool made_comma;
};

MergedParam merged_param(const Generics& own, const Generics* extra, uint32_t i) {
  if (i < own.n_params) {
    const GenericParam* p = &own.params[i];
    const bool joined = i + 1 == own.n_params && extra != nullptr && extra->n_params != 0;
    return MergedParam{p, p->comma, joined && p->comma == nullptr};
  }
  const GenericParam* p = &extra->params[i - own.n_params];
  return MergedParam{p, p->comma, false};
}

// The separator as the merged list has it; true when there is one.
bool write_separator(TokenBuf* out, const MergedParam& m) {
  if (m.comma != nullptr) buf_copy(out, tree_of(m.comma));
  if (m.made_comma) buf_punct(out, ',', IOFWD_ALONE);
  return m.comma != nullptr || m.made_comma;
}

}  // namespace

void write_impl_params(TokenBuf* out, const Generics& own, const Generics* extra) {
  const uint32_t n = own.n_params + (extra != nullptr ? extra->n_params : 0);
  if (n == 0) return;
  if (own.lt != nullptr)
    buf_copy(out, tree_of(own.lt));
  else
    buf_punct(out, '<', IOFWD_ALONE);
  // Lifetimes must come first in an impl's list, whatever the declared
  // order; separators stay as written, so a comma is added only where a
  // lifetime without one is followed by another parameter.
  bool trailing_comma = true;
  for (uint32_t i = 0; i < n; ++i) {
    const MergedParam m = merged_param(own, extra, i);
    if (m.param->kind != kLifetimeParam) continue;
    write_param_for_impl(out, *m.param);
    trailing_comma = write_separator(out, m);
  }
  bool first_other = true;
  for (uint32_t i = 0; i < n; ++i) {
    const MergedParam m = merged_param(own, extra, i);
    if (m.param->kind == kLifetimeParam) continue;
    if (first_other && !trailing_comma) buf_punct(out, ',', IOFWD_ALONE);
    first_other = false;
    write_param_for_impl(out, *m.param);
    write_separator(out, m);
  }
  if (own.gt != nullptr)
    buf_copy(out, tree_of(own.gt));
  else
    buf_punct(out, '>', IOFWD_ALONE);
}

void write_arguments(TokenBuf* out, const GenericParam* params, uint32_t n) {
  if (n == 0) return;
  buf_punct(out, '<', IOFWD_ALONE);
  bool first = true;
  for (int pass = 0; pass < 2; ++pass) {
    for (uint32_t i = 0; i < n; ++i) {
      if ((params[i].kind == kLifetimeParam) != (pass == 0)) continue;
      if (!first) buf_punct(out, ',', IOFWD_ALONE);
      first = false;
      buf_copy(out, params[i].name);
    }
  }
  buf_punct(out, '>', IOFWD_ALONE);
}

void where_begin(WhereWriter* w, TokenBuf* out, const Token* where_token) {
  *w = WhereWriter{out, where_token, false, false};
}

void where_next(WhereWriter* w) {
  if (!w->started) {
    if (w->where_token != nullptr)
      buf_copy(w->out, tree_of(w->where_token));
    else
      buf_ident(w->out, "where");
    w->started = true;
  } else if (w->needs_comma) {
    buf_punct(w->out, ',', IOFWD_ALONE);
  }
}

void where_end(WhereWriter* w, const Token* comma) {
  if (comma != nullptr) buf_copy(w->out, tree_of(comma));
  w->needs_comma = comma == nullptr;
}

void where_copy(WhereWriter* w, const WherePredicate& p) {
  where_next(w);
  buf_copy(w->out, p.tokens);
  where_end(w, p.comma);
}

}  // namespace iofwd
