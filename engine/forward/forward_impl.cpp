// `__forward`, the hidden macro a forwardable trait's `macro_rules!` calls:
// `[definition] [remote path] (trait path) enum`, from which it writes the
// impl with the core's impl writer. The derive also calls it in the place of
// a trait's macro that does not exist, with that call's input, for the error.
//
// Each method's attributes and signature are written again for the impl:
// `#[inline]` and the method's `#[cfg]`s, the receiver with a `self` of the
// call site, since the definition's own came through the trait's
// `macro_rules!`, whose hygiene would keep it apart from the `match self`
// the writer makes; `mut self` as `self`, which the impl never mutates; and
// an input whose pattern is not one identifier (`_`, `(a, b)`, a 2015
// anonymous parameter) under a name of its own, which the call hands on.
#include "../core/crate_path.h"
#include "../core/fixed.h"
#include "../core/projection.h"
#include "forward.h"
#include "trait_def.h"

namespace iofwd::fwd {
namespace {

constexpr auto kInline = IOFWD_FIXED_TOKENS("#[inline]");
constexpr auto kUnpin = IOFWD_FIXED_TOKENS(":: core :: marker :: Unpin");
constexpr char kArgPrefix[] = "__io_forward_arg";
constexpr char kNotForwardable[] =
    "this path names no forwardable trait: make the trait forwardable with "
    "`#[io_forward::forwardable]` on its definition, or, for a trait of another crate, restate "
    "it once under `#[io_forward::forwardable(remote = path::to::Trait)]` and name the "
    "restatement here";
constexpr char kMalformed[] =
    "`__forward` is io-forward's own: it is called by the macro of a trait that "
    "`#[io_forward::forwardable]` made forwardable";

// A pattern the call can hand on as it is: one identifier that binds.
bool is_plain_binding(Range pat) {
  return pat.end - pat.begin == 1 && is_ident(*pat.begin) && !is_ident(*pat.begin, "_") &&
         !is_reserved(*pat.begin);
}

// Writes the method's attributes and signature for the impl into `buf`, and
// fills `item`. The ranges point into `buf`, which is not written again.
bool write_method(Derive* d, const Item& src, TokenBuf* buf, parse::TraitItem* item) {
  const Method& m = src.method;
  Range* args = static_cast<Range*>(arena_alloc(&d->arena, (m.n_args + 1) * sizeof(Range)));
  if (args == nullptr) return false;
  buf_copy(buf, fixed::range(kInline));
  for (const Token* t = src.attrs.begin; t != src.attrs.end; t = next_tree(next_tree(t)))
    if (is_cfg_attribute(t)) buf_copy(buf, Range{t, next_tree(t + 1)});
  const size_t sig = buf->len;
  buf_copy(buf, m.head);
  const size_t inputs = buf_open(buf, IOFWD_PARENTHESIS, m.inputs->span);
  for (const Token* t = m.receiver.begin; t != m.receiver.end; t = next_tree(t)) {
    if (is_ident(*t, "self"))
      buf_ident(buf, "self");
    else if (!(m.by_value && is_ident(*t, "mut")))
      buf_copy(buf, tree_of(t));
  }
  for (uint32_t i = 0; i < m.n_args; ++i) {
    const Arg& a = m.args[i];
    buf_punct(buf, ',', IOFWD_ALONE);
    buf_copy(buf, a.attrs);
    if (is_plain_binding(a.pat)) {
      args[i] = a.pat;
    } else {
      char digits[12];
      size_t n = 0;
      for (uint32_t k = i;; k /= 10) {
        digits[n++] = static_cast<char>('0' + k % 10);
        if (k < 10) break;
      }
      for (size_t lo = 0, hi = n - 1; lo < hi; ++lo, --hi) {
        const char c = digits[lo];
        digits[lo] = digits[hi];
        digits[hi] = c;
      }
      const Token* name = made_ident(d, Str{kArgPrefix, sizeof kArgPrefix - 1}, Str{digits, n});
      if (name == nullptr) return false;
      args[i] = tree_of(name);
    }
    buf_copy(buf, args[i]);
    buf_punct(buf, ':', IOFWD_ALONE);
    buf_copy(buf, a.ty);
  }
  buf_close(buf, inputs);
  buf_copy(buf, m.tail);
  if (buf->failed) return false;
  *item = parse::TraitItem{};
  item->kind = parse::kMethod;
  item->receiver = m.receiver_kind;
  item->attrs = Range{buf->data, buf->data + sig};
  item->sig = Range{buf->data + sig, buf->data + buf->len};
  item->ident = m.ident;
  item->args = args;
  item->n_args = m.n_args;
  item->awaited = m.is_async;
  return true;
}

// What the enum's `#[forward(…)]`s say about the trait at `path`: each
// variant's `with = path`, and the enum's `bound(…)`. The derive judged them
// before it called the trait's macro.
void read_overrides(Derive* d, const ast::EnumData& data, Range path, parse::TraitView* trait) {
  Error ignored{Str{"", 0}, 0, 0};
  Range* with = static_cast<Range*>(arena_alloc(&d->arena, data.n_variants * sizeof(Range)));
  if (with == nullptr) return;  // the failed arena ends the derive
  bool any = false;
  for (uint32_t v = 0; v < data.n_variants; ++v) {
    with[v] = Range{nullptr, nullptr};
    const Range attrs = data.variants[v].attrs;
    for (const Token* t = attrs.begin; t != attrs.end; t = next_tree(next_tree(t))) {
      Range list;
      uint32_t scope;
      ForwardList l;
      if (!is_forward_attribute(t, &list, &scope)) continue;
      Parser p = parser_of(list, &d->arena, &ignored);
      if (parse_forward_list(&p, &l) && l.with_key != nullptr && names_trait(l, path)) {
        with[v] = l.with;
        any = true;
      }
    }
  }
  if (any) trait->with_paths = with;
  for (const Token* t = data.attrs.begin; t != data.attrs.end; t = next_tree(next_tree(t))) {
    Range list;
    uint32_t scope;
    ForwardList l;
    if (!is_forward_attribute(t, &list, &scope)) continue;
    Parser p = parser_of(list, &d->arena, &ignored);
    if (parse_forward_list(&p, &l) && l.bound_key != nullptr && names_trait(l, path)) {
      trait->replace_bounds = true;
      trait->bounds = l.bound;
    }
  }
}

struct Input {
  Range definition;
  Range remote;
  Range path;
  Range item;
};

// `[definition] [remote] (path)` and the enum after them.
bool read_input(Range all, Input* in) {
  Parser p = parser_of(all, nullptr, nullptr);
  const iofwd_delimiter kinds[] = {IOFWD_BRACKET, IOFWD_BRACKET, IOFWD_PARENTHESIS};
  Range* parts[] = {&in->definition, &in->remote, &in->path};
  for (int i = 0; i < 3; ++i) {
    if (!peek_group(p, kinds[i])) return false;
    *parts[i] = inner_of(p.pos);
    bump(&p);
  }
  in->item = rest(p);
  return true;
}

// Hands the core's writer the trait: its path, generics and items, the
// projection or the `Unpin` bound for pinned methods, and the enum's
// overrides. False without memory.
bool write_impl(Derive* d, const ast::EnumData& data, const TraitDef& def, const Input& in,
                const parse::TraitItem* items, uint32_t n_items) {
  parse::TraitView trait{};
  trait.path = is_empty(in.remote) ? in.path : in.remote;
  const Generics& g = def.generics;
  trait.generics = g.n_params != 0 || g.n_predicates != 0 ? &g : nullptr;
  trait.bound_all_types = g.n_params != 0;
  trait.unsafety = def.unsafety != nullptr;
  trait.items = items;
  trait.n_items = n_items;
  // On an enum that `#[io_forward::pinned]` marked, pinned methods match on
  // the projection the marked derive wrote; otherwise each variant's value
  // is pinned again as it is unpinned, which needs it to be `Unpin`.
  crate_path::CratePaths paths;
  Error ignored{Str{"", 0}, 0, 0};
  const bool marked =
      crate_path::read_crate_paths(d, data, &paths, &ignored) && paths.pinned_by != nullptr;
  if (marked && def.has_pinned) {
    trait.projection = projection::projection_ident(d, *data.ident);
    if (trait.projection == nullptr) return false;
  } else if (def.has_pinned) {
    trait.extra_bound = fixed::range(kUnpin);
  }
  read_overrides(d, data, in.path, &trait);
  parse::derive_impl(d, data, trait);
  return true;
}

// `(crate path) (trait path)` first: the input of a trait's macro call that
// reached `__forward` itself, since the path names no forwardable trait
// (forward_derive.cpp).
bool names_no_forwardable_trait(Range all, Range* path) {
  Parser p = parser_of(all, nullptr, nullptr);
  if (!peek_group(p, IOFWD_PARENTHESIS)) return false;
  bump(&p);
  if (!peek_group(p, IOFWD_PARENTHESIS)) return false;
  *path = inner_of(p.pos);
  return !is_empty(*path);
}

void expand_forward(Derive* d, Range, Range all) {
  Input in;
  Range path;
  if (names_no_forwardable_trait(all, &path)) {
    Error error{Str{"", 0}, 0, 0};
    fail_at(&error, kNotForwardable, path.begin->span, last_tree(path)->span);
    write_error(d, error);
    return;
  }
  if (!read_input(all, &in)) {
    derive_abort(d, kMalformed, sizeof kMalformed - 1);
    return;
  }
  Error error{Str{"", 0}, 0, 0};
  Parser p = parser_of(in.item, &d->arena, &error);
  ast::EnumData data;
  TraitDef def;
  Parser dp = parser_of(in.definition, &d->arena, &error);
  if (!ast::EnumData::parse(&p, &data) || !expect_end(&p) || !parse_trait_def(&dp, &def) ||
      !expect_end(&dp)) {
    write_error(d, error);
    return;
  }

  parse::TraitItem* items =
      static_cast<parse::TraitItem*>(arena_alloc(&d->arena, (def.n_items + 1) * sizeof *items));
  TokenBuf* bufs =
      static_cast<TokenBuf*>(arena_alloc(&d->arena, (def.n_items + 1) * sizeof(TokenBuf)));
  if (items == nullptr || bufs == nullptr) return;  // the failed arena ends the derive
  bool ok = true;
  uint32_t n_items = 0;
  for (uint32_t i = 0; i < def.n_items; ++i) {
    bufs[i] = TokenBuf{};
    bufs[i].input = d->input;
    bufs[i].input_len = d->input_len;
    const Item& src = def.items[i];
    if (src.kind == kSkippedItem) continue;
    parse::TraitItem* item = &items[n_items++];
    if (src.kind == kTypeItem) {
      *item = parse::TraitItem{};
      item->kind = parse::kAssocType;
      item->ident = src.ident;
    } else if (ok && !write_method(d, src, &bufs[i], item)) {
      ok = false;
    }
  }
  // A failed allocation fails the output, which reports the lack of memory.
  if (!ok || !write_impl(d, data, def, in, items, n_items)) d->out.failed = true;
  for (uint32_t i = 0; i < def.n_items; ++i) buf_free(&bufs[i]);
}

}  // namespace
}  // namespace iofwd::fwd

extern "C" void iofwd_forward(const iofwd_token* tokens, size_t len, iofwd_output* out) {
  iofwd::detail::run_attribute(tokens, 0, len, iofwd::fwd::expand_forward, out);
}
