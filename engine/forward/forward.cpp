#include "forward.h"

namespace iofwd::fwd {

void write_error(Derive* d, const Error& error) {
  // The messages are the engine's own, plain text but for `"` and `\`.
  const Str m = error.message;
  char* text = static_cast<char*>(arena_alloc(&d->arena, m.len * 2 + 2));
  if (text == nullptr) return;  // the failed arena ends the derive
  size_t n = 0;
  text[n++] = '"';
  for (size_t i = 0; i < m.len; ++i) {
    const char c = m.ptr[i];
    if (c == '"' || c == '\\') text[n++] = '\\';
    text[n++] = c == '\n' ? ' ' : c;
  }
  text[n++] = '"';
  TokenBuf* out = &d->out;
  buf_ident(out, "compile_error", error.start);
  buf_punct(out, '!', IOFWD_ALONE, error.start);
  const size_t group = buf_open(out, IOFWD_BRACE, error.end);
  buf_literal(out, Str{text, n}, error.end);
  buf_close(out, group);
}

namespace {

// path: `::`? ident ( `::` ident )*, at the parser.
bool parse_plain_path(Parser* p, Range* out) {
  const Token* from = p->pos;
  if (peek_op(*p, "::")) bump_n(p, 2);
  for (;;) {
    if (!peek_ident(*p)) return fail_expected(p, "a trait's path");
    bump(p);
    if (peek_punct(*p, '<'))
      return fail_here(p,
                       "write the trait's path without generic arguments: the impl is generic "
                       "over the trait's parameters");
    if (!peek_op(*p, "::")) break;
    bump_n(p, 2);
  }
  *out = Range{from, p->pos};
  return true;
}

}  // namespace

bool parse_trait_path(Parser* p, Range* out) {
  if (!peek_group(*p, IOFWD_NONE)) return parse_plain_path(p, out);
  // A `$p:path` (or `$t:ty`) fragment of a `macro_rules!` arrives as an
  // invisible group around the whole path, one for each macro it passed
  // through: the path is the innermost group's contents. Peeled in a loop,
  // so that no depth of groups can exhaust the engine's stack.
  const Token* outer = p->pos;
  Parser in = *p;
  do {
    Parser contents = parser_of(inner_of(in.pos), p->arena, p->error);
    contents.scope = in.pos->span;
    in = contents;
  } while (peek_group(in, IOFWD_NONE) && next_tree(in.pos) == in.end);
  if (!parse_plain_path(&in, out) || !expect_end(&in)) return false;
  p->pos = next_tree(outer);
  return true;
}

bool is_forward_attribute(const Token* hash, Range* list, uint32_t* scope) {
  const Range in = unwrapped(hash + 1);
  if (is_empty(in) || !is_ident(*in.begin, "forward")) return false;
  const Token* args = next_tree(in.begin);
  const bool has_list = args != in.end && is_group(*args, IOFWD_PARENTHESIS);
  *list = has_list ? inner_of(args) : Range{in.end, in.end};
  *scope = has_list ? args->span : hash[1].span;
  return true;
}

bool parse_forward_list(Parser* p, ForwardList* out) {
  *out = ForwardList{};
  List<Range> traits;
  if (at_end(*p)) return fail_expected(p, "a trait's path");
  while (!at_end(*p)) {
    const Token* next = peek(*p, 1);
    if (peek_ident(*p, "with") && next != nullptr && is_punct(*next, '=')) {
      if (out->with_key != nullptr) return fail_here(p, "`with` is given twice");
      out->with_key = p->pos;
      bump_n(p, 2);
      if (!parse_trait_path(p, &out->with)) return false;
    } else if (peek_ident(*p, "bound") && next != nullptr && is_group(*next, IOFWD_PARENTHESIS)) {
      if (out->bound_key != nullptr) return fail_here(p, "`bound` is given twice");
      out->bound_key = p->pos;
      Range bound = inner_of(next);
      const Token* last = last_tree(bound);
      if (!is_empty(bound) && is_punct(*last, ',')) bound.end = last;
      out->bound = bound;
      bump_n(p, 2);
    } else {
      Range* slot = list_push(p->arena, &traits);
      if (slot == nullptr) return fail_here(p, kOutOfMemory);
      if (!parse_trait_path(p, slot)) return false;
    }
    if (at_end(*p)) break;
    if (!peek_punct(*p, ',')) return fail_expected(p, "`,`");
    bump(p);
  }
  out->traits = traits.items;
  out->n_traits = traits.len;
  return true;
}

bool names_trait(const ForwardList& list, Range path) {
  for (uint32_t i = 0; i < list.n_traits; ++i)
    if (same_rendering(list.traits[i], path)) return true;
  return false;
}

}  // namespace iofwd::fwd
