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
// the enum's crate names it, for the impl. A path of two or more segments is
// called through an import that `__forward` stands behind (below), so that
// one naming no forwardable trait gets an error that says how to make it
// one; a single name gets rustc's "cannot find macro" at the path.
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

// A path of one identifier: rustc resolves an import of it by looking in
// every scope around, and cannot settle one that a name of an outer scope
// could stand in for, so such a path calls the trait's macro as it is.
bool is_one_name(Range path) { return path.end - path.begin == 1; }

// The path's copy for the import that names the trait's macro, its names
// resolved at the call site: the call site's edition reads an import from
// the scope around, in a 2015 crate too, whose own imports start at the
// crate root. Every token keeps the user's location, so that an error about
// the import points at what the user wrote, and all of them are resolved
// alike, so that rustc joins their spans into that one region. A path from
// a root (`::`, `crate`, `self`, `super`, `$crate`) means the same in every
// edition, and is copied as it is: `::a` is the crate root's `a` in 2015.
void write_import_path(TokenBuf* out, Range path) {
  const Token& first = *path.begin;
  const bool rooted = first.kind == IOFWD_PUNCT || is_ident(first, "crate") ||
                      is_ident(first, "self") || is_ident(first, "super") ||
                      is_ident(first, "$crate");
  if (rooted) {
    buf_copy(out, path);
    return;
  }
  const size_t n = static_cast<size_t>(path.end - path.begin);
  Token* t = buf_reserve(out, n);
  if (t == nullptr) return;
  for (size_t i = 0; i < n; ++i) {
    t[i] = path.begin[i];
    t[i].source = 0;
    t[i].span |= IOFWD_SPAN_NAMES_AT_CALL_SITE;
  }
  out->len += n;
}

// For a path of two or more segments, whose macro may not exist:
//
//   const _: () = {
//       use ::io_forward::__forward as __IoForwardTrait;
//       const _: () = {
//           use path as __IoForwardTrait;
//           __IoForwardTrait! { … }
//       };
//   };
//
// The inner import names the trait's macro where there is one, and shadows
// the outer; where there is none (a trait that `#[io_forward::forwardable]`
// did not make forwardable) the call reaches `__forward` itself, which sees
// this call's input instead of a definition and says how to make the trait
// forwardable, at the path, rather than rustc's "cannot find macro".
constexpr auto kConst = IOFWD_FIXED_TOKENS("const _ : ( ) =");
constexpr auto kFallback = IOFWD_FIXED_TOKENS(
    "#[allow(unused_imports)] use :: io_forward :: __forward as __IoForwardTrait ;");
constexpr auto kImportHead = IOFWD_FIXED_TOKENS("#[allow(unused_imports)] use");
constexpr auto kCall = IOFWD_FIXED_TOKENS("; __IoForwardTrait !");

// The call of the trait's macro: `(::io_forward) (path) <the enum>`.
void write_call_input(Derive* d, Range path) {
  TokenBuf* out = &d->out;
  const size_t call = buf_open(out, IOFWD_BRACE);
  buf_copy(out, fixed::range(kCratePath));
  const size_t named = buf_open(out, IOFWD_PARENTHESIS);
  buf_copy(out, path);
  buf_close(out, named);
  buf_copy(out, Range{d->input, d->input + d->input_len});
  buf_close(out, call);
}

// The call of each trait's macro that the enum's lists name.
void write_calls(Derive* d, const List<ForwardList>& lists) {
  TokenBuf* out = &d->out;
  for (uint32_t k = 0; k < lists.len; ++k) {
    for (uint32_t i = 0; i < lists.items[k].n_traits; ++i) {
      const Range path = lists.items[k].traits[i];
      if (is_one_name(path)) {
        buf_copy(out, path);
        buf_punct(out, '!', IOFWD_ALONE);
        write_call_input(d, path);
        continue;
      }
      buf_copy(out, fixed::range(kConst));
      const size_t outer = buf_open(out, IOFWD_BRACE);
      buf_copy(out, fixed::range(kFallback));
      buf_copy(out, fixed::range(kConst));
      const size_t inner = buf_open(out, IOFWD_BRACE);
      buf_copy(out, fixed::range(kImportHead));
      write_import_path(out, path);
      // The rename on the path's last token too: rustc reports an import
      // that finds nothing on the whole of `path as name`.
      const uint32_t last = last_tree(path)->span | IOFWD_SPAN_NAMES_AT_CALL_SITE;
      buf_ident(out, "as", last);
      buf_ident(out, "__IoForwardTrait", last);
      buf_copy(out, fixed::range(kCall));
      write_call_input(d, path);
      buf_close(out, inner);
      buf_punct(out, ';', IOFWD_ALONE);
      buf_close(out, outer);
      buf_punct(out, ';', IOFWD_ALONE);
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
