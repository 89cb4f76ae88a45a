// `#[derive(Forward)]` with `#[forward(Trait, …)]`: one call of each trait's
// macro (forwardable.cpp), which hands the trait's definition and the enum
// on to `__forward` (forward_impl.cpp).
//
// For `#[forward(path::Shape)]` it writes
//
//   path::Shape! { (::io_forward) (path::Shape) <the enum as given> }
//
// The first group is the path of this crate, which the macro calls
// `__forward` through, since the crate that defined the trait cannot know
// how the enum's crate reaches io-forward. The second is the trait's path as
// the enum's crate names it, for the impl. A path that names no forwardable
// trait is rustc's "cannot find macro" at the path.
#include "../core/fixed.h"
#include "forward.h"

namespace iofwd::fwd {
namespace {

constexpr auto kCratePath = IOFWD_FIXED_TOKENS("( :: io_forward )");
constexpr char kNoTraits[] =
    "`#[derive(Forward)]` needs `#[forward(Trait, …)]` on the enum, naming the traits to forward; "
    "each must be made forwardable with `#[io_forward::forwardable]` where it is defined";
constexpr char kOnVariant[] =
    "`#[forward(…)]` goes on the enum: io-forward forwards every variant the same way";

// Whether attribute `#` … at `hash` is `#[forward(…)]`; its list in `list`,
// and the span to blame for an empty one in `scope`.
bool is_forward_attribute(const Token* hash, Range* list, uint32_t* scope) {
  const Range in = unwrapped(hash + 1);
  if (is_empty(in) || !is_ident(*in.begin, "forward")) return false;
  const Token* args = next_tree(in.begin);
  const bool has_list = args != in.end && is_group(*args, IOFWD_PARENTHESIS);
  *list = has_list ? inner_of(args) : Range{in.end, in.end};
  *scope = has_list ? args->span : hash[1].span;
  return true;
}

// list: path ( `,` path )* `,`?; with `write`, each path's macro call
// written, else only checked.
bool read_list(Derive* d, uint32_t scope, Range list, bool write, Error* error, uint32_t* n_calls) {
  Parser p = parser_of(list, &d->arena, error);
  p.scope = scope;
  if (at_end(p)) return fail_expected(&p, "a trait's path");
  while (!at_end(p)) {
    Range path;
    if (!parse_trait_path(&p, &path)) return false;
    ++*n_calls;
    if (write) {
      TokenBuf* out = &d->out;
      buf_copy(out, path);
      buf_punct(out, '!', IOFWD_ALONE);
      const size_t call = buf_open(out, IOFWD_BRACE);
      buf_copy(out, fixed::range(kCratePath));
      const size_t named = buf_open(out, IOFWD_PARENTHESIS);
      buf_copy(out, path);
      buf_close(out, named);
      buf_copy(out, Range{d->input, d->input + d->input_len});
      buf_close(out, call);
    }
    if (at_end(p)) break;
    if (!peek_punct(p, ',')) return fail_expected(&p, "`,`");
    bump(&p);
  }
  return true;
}

// Every `#[forward(…)]` of the enum, checked and then written, so that an
// error comes alone.
bool read_lists(Derive* d, const ast::EnumData& data, bool write, Error* error) {
  uint32_t n_calls = 0;
  for (const Token* t = data.attrs.begin; t != data.attrs.end; t = next_tree(next_tree(t))) {
    Range list;
    uint32_t scope;
    if (is_forward_attribute(t, &list, &scope) &&
        !read_list(d, scope, list, write, error, &n_calls))
      return false;
  }
  if (n_calls == 0) return fail_at(error, kNoTraits, data.ident->span, data.ident->span);
  return true;
}

bool check_variants(const ast::EnumData& data, Error* error) {
  for (uint32_t v = 0; v < data.n_variants; ++v) {
    const Range attrs = data.variants[v].attrs;
    Range list;
    uint32_t scope;
    for (const Token* t = attrs.begin; t != attrs.end; t = next_tree(next_tree(t)))
      if (is_forward_attribute(t, &list, &scope))
        return fail_at(error, kOnVariant, t->span, t[1].span);
  }
  return true;
}

void expand_derive(Derive* d, Range, Range item) {
  Error error{Str{"", 0}, 0, 0};
  Parser p = parser_of(item, &d->arena, &error);
  ast::EnumData data;
  if (!ast::EnumData::parse(&p, &data) || !expect_end(&p) || !check_variants(data, &error) ||
      !read_lists(d, data, false, &error)) {
    write_error(d, error);
    return;
  }
  read_lists(d, data, true, &error);
}

}  // namespace
}  // namespace iofwd::fwd

extern "C" void iofwd_derive_forward(const iofwd_token* tokens, size_t len, iofwd_output* out) {
  iofwd::detail::run_attribute(tokens, 0, len, iofwd::fwd::expand_derive, out);
}
