// Writing the impl: header, bounds on the wrapped types, and the forwarding
// items, each `match` built as tokens in place.
#include "enum_impl.h"

#include <cstdlib>

#include "fixed.h"

namespace iofwd::parse {
namespace {

using ast::EnumData;

constexpr auto kAttr = IOFWD_FIXED_TOKENS("#[automatically_derived]");
// Spaced as the engine has always written them: the text the expander
// prints, and so its golden files, depends on it.
constexpr auto kPlainBound = IOFWD_FIXED_TOKENS("$0 : $1");
constexpr auto kPlusBound = IOFWD_FIXED_TOKENS("$0 : $1 + $2");
constexpr auto kConstraint = IOFWD_FIXED_TOKENS("$0 = < $1 as $2 > :: $0");
constexpr auto kConstrainedBound = IOFWD_FIXED_TOKENS("$0 : $1 < $2 >");
constexpr auto kAlias = IOFWD_FIXED_TOKENS("type $0 = < $1 as $2 > :: $0 ;");
// An arm is a head, `E :: V (x) => < T as P >`, which is the same in every
// method, and a tail, `:: m (x, args) ,`, which is the same for every variant.
// Both are written once and repeated as runs (IOFWD_RUN), which the host
// builds once: most of an impl is arms, and a repeated run costs the compiler
// one stream instead of a few dozen trees.
constexpr auto kArmHead = IOFWD_FIXED_TOKENS("$0 :: $1 (x) => < $2 as $3 >");
constexpr auto kArmTail = IOFWD_FIXED_TOKENS(":: $0 (x $1) ,");
constexpr auto kAwaitedArmTail = IOFWD_FIXED_TOKENS(":: $0 (x $1) . await ,");
// A variant whose methods a path's functions stand in for.
constexpr auto kWithArmHead = IOFWD_FIXED_TOKENS("$0 :: $1 (x) => $2");
constexpr auto kPinnedArmTail = IOFWD_FIXED_TOKENS(":: $0 (:: core :: pin :: Pin :: new (x) $1) ,");
constexpr auto kPinnedScrutinee = IOFWD_FIXED_TOKENS(":: core :: pin :: Pin :: get_mut (self)");
// With a projection the wrapped value arrives pinned, and goes on as it is.
constexpr auto kProjectedScrutinee = IOFWD_FIXED_TOKENS("Self :: __io_forward_project (self)");

// A run built aside, in a buffer of its own, to be copied into the output
// (often many times). Input tokens in it already carry their source index,
// which copies keep.
struct Scratch {
  TokenBuf buf;
  Range run() const { return Range{buf.data, buf.data + buf.len}; }
};

Scratch scratch_for(const TokenBuf* out) {
  Scratch s;
  s.buf.input = out->input;
  s.buf.input_len = out->input_len;
  return s;
}

// Frees a scratch run; a run cut short by a failed allocation fails the output.
void release(TokenBuf* out, Scratch* s) {
  if (s->buf.failed) out->failed = true;
  buf_free(&s->buf);
}

// The hash set of wrapped types already bounded, compared by their text.
struct BoundedTypes {
  struct Slot {
    uint64_t hash;
    Range type;
    bool used;
  };
  Slot* slots = nullptr;
  size_t mask = 0;
};

// Where an arm head's first occurrence is, to repeat it.
struct WrittenRun {
  size_t at;
  uint32_t number;
};

// The arm heads of the methods that match one way, to write once and repeat.
struct ArmHeads {
  // One per variant, once the first such method has written them; null when
  // there is only one such method to share them.
  WrittenRun* runs;
  bool written;
};

struct EnumImpl {
  Derive* d;
  const EnumData& data;
  const TraitView& trait;
  TokenBuf* out;
  Scratch trait_path;  // the path with the trait's own arguments
  bool has_method;
  bool has_assoc_types;
  ArmHeads heads;            // of the methods that match on the enum
  ArmHeads projected_heads;  // of those that match on the projection
};

// A pinned method matches on the projection when the enum has one.
bool is_projected(const TraitView& trait, const TraitItem& method) {
  return method.receiver == kPinned && trait.projection != nullptr;
}

ArmHeads& heads_for(EnumImpl& impl, bool projected) {
  return projected ? impl.projected_heads : impl.heads;
}

// Copies a run of the trait's own tokens, filling any holes.
void copy_spec(const EnumImpl& impl, Range r) {
  buf_expand(impl.out, r, impl.trait.holes, impl.trait.n_holes);
}

// ---------------------------------------------------------------------------
// Which wrapped types need a bound

// The texts of the enum's type parameters: lifetimes and const parameters
// never make a type need a bound.
struct TypeParamNames {
  const Token** names;
  uint32_t n;
};

// Whether any identifier of `r`, at any depth, is one of `names`: as a path
// segment, in generic arguments, qualified paths, array lengths, macro
// input, or as the name part of a lifetime (`'T`). Over-counting only adds
// a bound that holds anyway; missing one would make the impl fail.
bool visit_type(Range r, const TypeParamNames& names) {
  // The buffer is flat, so every group's contents lie between the two ends.
  for (const Token* t = r.begin; t != r.end; ++t) {
    if (!is_ident(*t)) continue;
    for (uint32_t i = 0; i < names.n; ++i)
      if (text_is(*t, names.names[i]->text, names.names[i]->text_len)) return true;
  }
  return false;
}

// A type that names the enum itself (`Box<Src<R>>`, `Box<Self>`) needs no
// bound: the impl being written supplies it, and bounding it would make the
// impl require itself, which rustc cannot prove (E0275).
bool names_enum(Range r, const Token& enum_ident) {
  for (const Token* t = r.begin; t != r.end; ++t)
    if (is_ident(*t) &&
        (text_is(*t, enum_ident.text, enum_ident.text_len) || text_is(*t, "Self", 4)))
      return true;
  return false;
}

// Inserts `ty` unless a type with the same text is there already.
bool insert_bounded(Arena* arena, BoundedTypes* set, Range ty, size_t capacity) {
  if (set->slots == nullptr) {
    size_t n = 16;
    while (n < capacity * 2) n *= 2;
    set->slots =
        static_cast<BoundedTypes::Slot*>(arena_alloc(arena, n * sizeof(BoundedTypes::Slot)));
    // Without memory for the set, every type counts as new: at worst a
    // bound is written twice, and the derive reports the lack of memory.
    if (set->slots == nullptr) return true;
    std::memset(static_cast<void*>(set->slots), 0, n * sizeof(BoundedTypes::Slot));
    set->mask = n - 1;
  }
  const uint64_t h = rendering_hash(ty);
  for (size_t i = static_cast<size_t>(h) & set->mask;; i = (i + 1) & set->mask) {
    BoundedTypes::Slot& s = set->slots[i];
    if (!s.used) {
      s = BoundedTypes::Slot{h, ty, true};
      return true;
    }
    if (s.hash == h && same_rendering(s.type, ty)) return false;
  }
}

// `ty` as the bounded type of a predicate. Bare, a higher-ranked `fn` pointer
// type (`for<'a> fn(&'a T)`) would lend its `for<…>` to the whole predicate,
// which would then bound `fn(&'a T)` for every `'a` instead of the type
// itself; in parentheses it stays one type.
void write_bounded_type(TokenBuf* out, Range ty) {
  const bool higher_ranked =
      ty.end - ty.begin >= 2 && is_ident(ty.begin[0], "for") && is_punct(ty.begin[1], '<');
  if (!higher_ranked) {
    buf_copy(out, ty);
    return;
  }
  const size_t group = buf_open(out, IOFWD_PARENTHESIS);
  buf_copy(out, ty);
  buf_close(out, group);
}

// The trait's own parameters as arguments, in declaration order: `'x, U`.
void write_trait_arguments(TokenBuf* out, const Generics* g, bool* first) {
  if (g == nullptr) return;
  for (uint32_t i = 0; i < g->n_params; ++i) {
    if (!*first) buf_punct(out, ',', IOFWD_ALONE);
    *first = false;
    buf_copy(out, g->params[i].name);
  }
}

// The bounded type of a predicate, written into a scratch run for a template.
Scratch bounded_type_run(const TokenBuf* out, Range ty) {
  Scratch s = scratch_for(out);
  write_bounded_type(&s.buf, ty);
  return s;
}

// `ty: trait_path` (with `+ extra` when the trait asks for one), or
// `ty: extra` alone for a type that the trait's bound skips. That last one
// carries the type's span, so that rustc, when the type does not meet it,
// marks the type in the user's enum rather than the derive.
void write_plain_bound(EnumImpl& impl, WhereWriter* w, Range ty, bool with_trait) {
  const Range extra = impl.trait.extra_bound;
  if (!with_trait && is_empty(extra)) return;
  where_next(w);
  Scratch bounded = bounded_type_run(impl.out, ty);
  if (with_trait && !is_empty(extra)) {
    const Range holes[] = {bounded.run(), impl.trait_path.run(), extra};
    buf_expand(impl.out, fixed::range(kPlusBound), holes, 3);
  } else if (with_trait) {
    const Range holes[] = {bounded.run(), impl.trait_path.run()};
    buf_expand(impl.out, fixed::range(kPlainBound), holes, 2);
  } else {
    const size_t from = impl.out->len;
    const Range holes[] = {bounded.run(), extra};
    buf_expand(impl.out, fixed::range(kPlainBound), holes, 2);
    const Token* last = last_tree(ty);
    if (!impl.out->failed)
      for (size_t i = from; i < impl.out->len; ++i)
        if (impl.out->data[i].source == 0 && impl.out->data[i].span == 0)
          impl.out->data[i].span = last->span;
  }
  release(impl.out, &bounded);
  where_end(w, nullptr);
}

// `ty: path<A…, N = <first_ty as B>::N, …>` for a later wrapped type when the
// trait has associated types, so that every variant agrees on them. `B` is
// the first supertrait for its names, the trait itself for its own.
void write_constrained_bound(EnumImpl& impl, WhereWriter* w, Range ty, Range first_ty) {
  const TraitView& trait = impl.trait;
  Scratch args = scratch_for(impl.out);
  bool first = true;
  write_trait_arguments(&args.buf, trait.generics, &first);
  for (uint32_t i = 0; i < trait.n_items; ++i) {
    const TraitItem& item = trait.items[i];
    if (item.kind != kAssocType) continue;
    if (!first) buf_punct(&args.buf, ',', IOFWD_ALONE);
    first = false;
    const Range holes[] = {tree_of(item.ident), first_ty, impl.trait_path.run()};
    buf_expand(&args.buf, fixed::range(kConstraint), holes, 3);
  }
  if (!is_empty(trait.first_supertrait)) {
    for (uint32_t i = 0; i < trait.n_supertrait_assoc_types; ++i) {
      if (!first) buf_punct(&args.buf, ',', IOFWD_ALONE);
      first = false;
      const Range holes[] = {tree_of(&trait.supertrait_assoc_types[i]), first_ty,
                             trait.first_supertrait};
      buf_expand(&args.buf, fixed::range(kConstraint), holes, 3);
    }
  }
  where_next(w);
  Scratch bounded = bounded_type_run(impl.out, ty);
  Scratch path = scratch_for(impl.out);
  buf_expand(&path.buf, trait.path, trait.holes, trait.n_holes);
  const Range holes[] = {bounded.run(), path.run(), args.run()};
  buf_expand(impl.out, fixed::range(kConstrainedBound), holes, 3);
  if (!is_empty(trait.extra_bound)) {
    buf_punct(impl.out, '+', IOFWD_ALONE);
    buf_copy(impl.out, trait.extra_bound);
  }
  release(impl.out, &bounded);
  release(impl.out, &path);
  release(impl.out, &args);
  where_end(w, nullptr);
}

// The bounds of the wrapped types. With methods, a type that mentions no
// type parameter needs no bound: the impl either holds or rustc reports the
// missing trait at that type. Without methods nothing else would tie the
// types to the trait, so every distinct one is bounded.
bool is_overridden(const TraitView& trait, uint32_t v) {
  return trait.with_paths != nullptr && !is_empty(trait.with_paths[v]);
}

void write_field_bounds(EnumImpl& impl, WhereWriter* w) {
  const EnumData& data = impl.data;
  if (impl.trait.replace_bounds) {
    if (is_empty(impl.trait.bounds)) return;
    where_next(w);
    buf_copy(impl.out, impl.trait.bounds);
    where_end(w, nullptr);
    return;
  }
  const Generics& g = data.generics;
  const Token* names[64];
  TypeParamNames params{names, 0};
  // Enums with more type parameters than fit on the stack are rare enough
  // for an allocation.
  if (g.n_params > 64) {
    params.names =
        static_cast<const Token**>(arena_alloc(&impl.d->arena, g.n_params * sizeof(Token*)));
    if (params.names == nullptr) return;
  }
  for (uint32_t i = 0; i < g.n_params; ++i)
    if (g.params[i].kind == kTypeParam) params.names[params.n++] = param_ident(g.params[i]);

  const bool extra = !is_empty(impl.trait.extra_bound);
  const bool all = impl.trait.bound_all_types;
  if (impl.has_method && params.n == 0 && !extra && !all) return;
  const Range* types = data.field_types();
  const Range first_ty = types[0];
  const Token& self_ident = *data.ident;
  auto needs_trait_bound = [&](Range ty) {
    return (!impl.has_method || all || visit_type(ty, params)) && !names_enum(ty, self_ident);
  };
  if (!is_overridden(impl.trait, 0))
    write_plain_bound(impl, w, first_ty, needs_trait_bound(first_ty));
  if (data.n_variants == 1) return;
  // A type is bounded once however often it is written the same way: rustc
  // gives each elided lifetime in `fn(&T)` or `dyn Fn(&T)` a region of its
  // own, so two copies of such a bound are two candidates that it cannot
  // choose between (E0283).
  BoundedTypes bounded;
  insert_bounded(&impl.d->arena, &bounded, first_ty, data.n_variants);
  for (uint32_t i = 1; i < data.n_variants; ++i) {
    const Range ty = types[i];
    if (is_overridden(impl.trait, i)) continue;
    const bool mentions = visit_type(ty, params);
    if (impl.has_method && !mentions && !extra && !all) continue;
    if (!insert_bounded(&impl.d->arena, &bounded, ty, data.n_variants)) continue;
    const bool with_trait = needs_trait_bound(ty);
    if (with_trait && impl.has_assoc_types)
      write_constrained_bound(impl, w, ty, first_ty);
    else
      write_plain_bound(impl, w, ty, with_trait);
  }
}

// ---------------------------------------------------------------------------
// The header

void write_header(EnumImpl& impl) {
  const EnumData& data = impl.data;
  const TraitView& trait = impl.trait;
  TokenBuf* out = impl.out;
  buf_copy(out, fixed::range(kAttr));
  if (trait.unsafety) buf_ident(out, "unsafe");
  buf_ident(out, "impl");
  write_impl_params(out, data.generics, trait.generics);
  buf_copy(out, impl.trait_path.run());
  buf_ident(out, "for");
  // The self type: the enum with its own parameters as arguments.
  buf_copy(out, tree_of(data.ident));
  write_arguments(out, data.generics.params, data.generics.n_params);

  // The enum's own predicates, then the bounds, then the trait's.
  WhereWriter w;
  where_begin(&w, out, data.generics.where_token);
  for (uint32_t i = 0; i < data.generics.n_predicates; ++i)
    where_copy(&w, data.generics.predicates[i]);
  write_field_bounds(impl, &w);
  if (trait.generics != nullptr)
    for (uint32_t i = 0; i < trait.generics->n_predicates; ++i)
      where_copy(&w, trait.generics->predicates[i]);
}

// ---------------------------------------------------------------------------
// The items

void write_arm_head(EnumImpl& impl, uint32_t v, bool projected) {
  const Token* matched = projected ? impl.trait.projection : impl.data.ident;
  if (is_overridden(impl.trait, v)) {
    const Range holes[] = {tree_of(matched), tree_of(impl.data.variant_ident(v)),
                           impl.trait.with_paths[v]};
    buf_expand(impl.out, fixed::range(kWithArmHead), holes, 3);
    return;
  }
  const Range holes[] = {tree_of(matched), tree_of(impl.data.variant_ident(v)),
                         impl.data.field_types()[v], impl.trait_path.run()};
  buf_expand(impl.out, fixed::range(kArmHead), holes, 4);
}

// The arm head of variant `v`: repeated when an earlier method wrote it, else
// written, as a run when later methods will repeat it.
void push_arm_head(EnumImpl& impl, uint32_t v, bool projected) {
  TokenBuf* out = impl.out;
  ArmHeads& heads = heads_for(impl, projected);
  if (heads.runs == nullptr) {
    write_arm_head(impl, v, projected);
  } else if (heads.written) {
    buf_run_repeat(out, heads.runs[v].at, heads.runs[v].number);
  } else {
    const size_t at = buf_run_open(out);
    write_arm_head(impl, v, projected);
    heads.runs[v] = WrittenRun{at, buf_run_close(out, at)};
  }
}

// Appends the method that forwards `method` to the active variant's value.
void push_method(EnumImpl& impl, const TraitItem& method) {
  const EnumData& data = impl.data;
  TokenBuf* out = impl.out;
  const bool pinned = method.receiver == kPinned;
  const bool projected = is_projected(impl.trait, method);

  // `:: m (x, a, b) ,`: the patterns of the inputs after the receiver, used
  // verbatim as the forwarded call's arguments.
  Scratch args = scratch_for(out);
  for (uint32_t i = 0; i < method.n_args; ++i) {
    buf_punct(&args.buf, ',', IOFWD_ALONE);
    buf_copy(&args.buf, method.args[i]);
  }
  const Range tail_holes[] = {tree_of(method.ident), args.run()};
  const Range tail = pinned && !projected ? fixed::range(kPinnedArmTail)
                     : method.awaited     ? fixed::range(kAwaitedArmTail)
                                          : fixed::range(kArmTail);

  copy_spec(impl, method.attrs);
  copy_spec(impl, method.sig);
  const size_t block = buf_open(out, IOFWD_BRACE);
  buf_ident(out, "match");
  if (projected)
    buf_copy(out, fixed::range(kProjectedScrutinee));
  else if (pinned)
    buf_copy(out, fixed::range(kPinnedScrutinee));
  else
    buf_ident(out, "self");
  const size_t arms = buf_open(out, IOFWD_BRACE);
  push_arm_head(impl, 0, projected);
  if (data.n_variants == 1) {
    buf_expand(out, tail, tail_holes, 2);
  } else {
    const size_t tail_at = buf_run_open(out);
    buf_expand(out, tail, tail_holes, 2);
    const uint32_t tail_number = buf_run_close(out, tail_at);
    for (uint32_t v = 1; v < data.n_variants; ++v) {
      push_arm_head(impl, v, projected);
      buf_run_repeat(out, tail_at, tail_number);
    }
  }
  buf_close(out, arms);
  buf_close(out, block);
  release(out, &args);
  heads_for(impl, projected).written = true;
}

// `type N = <T0 as P>::N;`, naming the first variant's type's.
void push_alias(EnumImpl& impl, const TraitItem& assoc) {
  const Range holes[] = {tree_of(assoc.ident), impl.data.field_types()[0], impl.trait_path.run()};
  buf_expand(impl.out, fixed::range(kAlias), holes, 3);
}

void append_items_from_trait(EnumImpl& impl) {
  for (uint32_t i = 0; i < impl.trait.n_items; ++i) {
    const TraitItem& item = impl.trait.items[i];
    if (item.kind == kMethod)
      push_method(impl, item);
    else
      push_alias(impl, item);
  }
}

}  // namespace

void derive_impl(Derive* d, const EnumData& data, const TraitView& trait) {
  EnumImpl impl{d,     data,  trait,      &d->out,   scratch_for(&d->out),
                false, false, ArmHeads{}, ArmHeads{}};
  uint32_t n_methods = 0;
  uint32_t n_projected = 0;
  for (uint32_t i = 0; i < trait.n_items; ++i) {
    if (trait.items[i].kind == kMethod) ++n_methods;
    if (trait.items[i].kind == kMethod && is_projected(trait, trait.items[i])) ++n_projected;
    if (trait.items[i].kind == kAssocType) impl.has_assoc_types = true;
  }
  impl.has_method = n_methods != 0;
  // Without memory for the table the heads are written out in every method,
  // and the derive reports the lack of memory.
  if (n_methods - n_projected > 1)
    impl.heads.runs =
        static_cast<WrittenRun*>(arena_alloc(&d->arena, data.n_variants * sizeof(WrittenRun)));
  if (n_projected > 1)
    impl.projected_heads.runs =
        static_cast<WrittenRun*>(arena_alloc(&d->arena, data.n_variants * sizeof(WrittenRun)));
  if (trait.n_supertrait_assoc_types != 0 && !is_empty(trait.first_supertrait))
    impl.has_assoc_types = true;

  // The trait path with the trait's own arguments, lifetimes first as rustc
  // wants them whatever the declared order.
  buf_expand(&impl.trait_path.buf, trait.path, trait.holes, trait.n_holes);
  if (trait.generics != nullptr)
    write_arguments(&impl.trait_path.buf, trait.generics->params, trait.generics->n_params);

  // Sized once for what the methods write, which is most of the impl: an arm
  // per variant each, of about 20 entries of its own and two run markers,
  // the trait path and the arguments, around a copy of the variant's type.
  // A large output then grows no more, and touches each page of its memory
  // once.
  size_t types = 0;
  for (uint32_t v = 0; v < data.n_variants; ++v)
    types += static_cast<size_t>(data.types[v].end - data.types[v].begin);
  const size_t path = impl.trait_path.buf.len;
  size_t estimate = 64 + 2 * d->input_len;
  for (uint32_t i = 0; i < trait.n_items; ++i) {
    const TraitItem& item = trait.items[i];
    estimate += 16 + static_cast<size_t>(item.sig.end - item.sig.begin) +
                static_cast<size_t>(item.attrs.end - item.attrs.begin);
    if (item.kind == kMethod)
      estimate += types + data.n_variants * (22 + path + 2 * static_cast<size_t>(item.n_args));
  }
  buf_reserve(&d->out, estimate);

  write_header(impl);
  const size_t body = buf_open(&d->out, IOFWD_BRACE);
  append_items_from_trait(impl);
  buf_close(&d->out, body);
  release(&d->out, &impl.trait_path);
}

}  // namespace iofwd::parse
