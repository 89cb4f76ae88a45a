// `#[derive(Forward)]` with `#[forward(Trait, …)]`: one call of each trait's
// macro (forwardable.cpp), which hands the trait's definition and the enum
// on to `__forward` (forward_impl.cpp). The enum's and its variants'
// `#[forward(…)]`s are judged here, once for all the traits; `__forward`
// reads what they say about its trait.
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
#include "../core/crate_path.h"
#include "../core/fixed.h"
#include "../core/projection.h"
#include "forward.h"

namespace iofwd::fwd {
namespace {

constexpr auto kCratePath = IOFWD_FIXED_TOKENS("( :: io_forward )");
constexpr char kNoTraits[] =
    "`#[derive(Forward)]` needs `#[forward(Trait, …)]` on the enum, naming the traits to forward; "
    "each must be made forwardable with `#[io_forward::forwardable]` where it is defined";
constexpr char kWithOnEnum[] =
    "`with = path` goes on a variant: its functions stand in for the methods of the traits named "
    "beside it, for that variant";
constexpr char kBoundOnVariant[] =
    "`bound(…)` goes on the enum: it replaces the bounds of the impls of the traits named beside "
    "it";
constexpr char kVariantWithout[] =
    "a variant's `#[forward(…)]` names traits and `with = path`, whose functions stand in for "
    "the traits' methods for that variant";
constexpr char kNotForwarded[] =
    "this trait is not forwarded: name it in the enum's `#[forward(…)]` too";

// Reads `#[forward(…)]` at `hash`, whose list is `list`.
bool read_list(Derive* d, uint32_t scope, Range list, ForwardList* out, Error* error) {
  Parser p = parser_of(list, &d->arena, error);
  p.scope = scope;
  if (!parse_forward_list(&p, out)) return false;
  if (out->n_traits == 0) return fail_at(error, "expected a trait's path", scope, scope);
  return true;
}

// The enum's lists, checked: traits, and `bound(…)` for them.
bool read_enum_lists(Derive* d, const ast::EnumData& data, List<ForwardList>* lists, Error* error) {
  for (const Token* t = data.attrs.begin; t != data.attrs.end; t = next_tree(next_tree(t))) {
    Range list;
    uint32_t scope;
    if (!is_forward_attribute(t, &list, &scope)) continue;
    ForwardList* slot = list_push(&d->arena, lists);
    if (slot == nullptr) return fail_at(error, kOutOfMemory, 0, 0);
    if (!read_list(d, scope, list, slot, error)) return false;
    if (slot->with_key != nullptr)
      return fail_at(error, kWithOnEnum, slot->with_key->span, last_tree(slot->with)->span);
  }
  if (lists->len == 0) return fail_at(error, kNoTraits, data.ident->span, data.ident->span);
  return true;
}

// Each variant's lists: traits the enum forwards, and `with = path`.
bool check_variants(Derive* d, const ast::EnumData& data, const List<ForwardList>& lists,
                    Error* error) {
  for (uint32_t v = 0; v < data.n_variants; ++v) {
    const Range attrs = data.variants[v].attrs;
    for (const Token* t = attrs.begin; t != attrs.end; t = next_tree(next_tree(t))) {
      Range list;
      uint32_t scope;
      if (!is_forward_attribute(t, &list, &scope)) continue;
      ForwardList l;
      if (!read_list(d, scope, list, &l, error)) return false;
      if (l.bound_key != nullptr)
        return fail_at(error, kBoundOnVariant, l.bound_key->span, l.bound_key[1].span);
      if (l.with_key == nullptr) return fail_at(error, kVariantWithout, t->span, t[1].span);
      for (uint32_t i = 0; i < l.n_traits; ++i) {
        bool forwarded = false;
        for (uint32_t k = 0; k < lists.len && !forwarded; ++k)
          forwarded = names_trait(lists.items[k], l.traits[i]);
        if (!forwarded)
          return fail_at(error, kNotForwarded, l.traits[i].begin->span,
                         last_tree(l.traits[i])->span);
      }
    }
  }
  return true;
}

// `path! { (::io_forward) (path) <the enum> }` for each trait of the enum's
// lists.
void write_calls(Derive* d, const List<ForwardList>& lists) {
  TokenBuf* out = &d->out;
  for (uint32_t k = 0; k < lists.len; ++k) {
    for (uint32_t i = 0; i < lists.items[k].n_traits; ++i) {
      const Range path = lists.items[k].traits[i];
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
  }
}

void expand_derive(Derive* d, Range, Range item) {
  Error error{Str{"", 0}, 0, 0};
  Parser p = parser_of(item, &d->arena, &error);
  ast::EnumData data;
  List<ForwardList> lists;
  if (!ast::EnumData::parse(&p, &data) || !expect_end(&p) ||
      !read_enum_lists(d, data, &lists, &error) || !check_variants(d, data, lists, &error)) {
    write_error(d, error);
    return;
  }
  // Under `#[io_forward::pinned]`, as for the async derives: the derive the
  // marker names writes the projection and its guards, once for all the
  // traits, whose pinned methods `__forward` matches on it.
  crate_path::CratePaths paths;
  switch (projection::start_reader(d, data, "Forward", &paths, &error)) {
    case projection::kSilent:
      return;
    case projection::kFailed:
      write_error(d, error);
      return;
    case projection::kReady:
      break;
  }
  write_calls(d, lists);
}

}  // namespace
}  // namespace iofwd::fwd

extern "C" void iofwd_derive_forward(const iofwd_token* tokens, size_t len, iofwd_output* out) {
  iofwd::detail::run_attribute(tokens, 0, len, iofwd::fwd::expand_derive, out);
}
