// The projection of a marked enum and its guards.
//
// For `enum E<A> where W { V(T), … }` the derive the marker names writes
//
//   #[doc(hidden)] enum __IoForwardProjectionE<'__pin, A> where W
//       { V(::std::pin::Pin<&'__pin mut T>), … }
//   impl<A> E<A> where W {
//       fn __io_forward_project<'__pin>(self: Pin<&'__pin mut Self>)
//           -> __IoForwardProjectionE<'__pin, A> {
//           match unsafe { Pin::get_unchecked_mut(self) } {
//               Self::V(x) => {
//                   let x = unsafe { Pin::new_unchecked(x) };
//                   __IoForwardProjectionE::V(x)
//               } …
//           }
//       }
//   }
//   impl<'__pin, A> Unpin for E<A>
//       where W, (PhantomData<&'__pin ()>, T, …): Unpin {}
//   trait __IoForwardDropGuardE {}
//   impl<T: Drop> __IoForwardDropGuardE for T {}
//   impl<A> __IoForwardDropGuardE for E<A> where W {}
//
// Everything that reads the user's tokens stands beside the enum, in the
// enum's own scope, and declares no name there but the two hidden ones,
// which the user's tokens may not mention (`check`): so every path in a
// bound or a type means for the guards and the projection what it means for
// the enum itself. No block of our own sits between them, whose items could
// shadow the user's.
//
// The `Unpin` bound is on a tuple, a type of the standard library's: for
// such a type coherence may not assume that no impl will ever be added, so
// it can never prove the bound false, not even with `impl !Unpin for …` on
// nightly, and any `Unpin` impl of the user's for the enum overlaps this one.
// The lifetime in it keeps rustc from judging the bound where the impl is
// declared (a bound on concrete types that fails would be an error there),
// so a wrapped type that is not `Unpin` only makes the enum not `Unpin`. Its
// name is one that no lifetime of the input has.
#include "projection.h"

#include "fixed.h"
#include "pinned.h"

namespace iofwd::projection {
namespace {

constexpr char kProjectionPrefix[] = "__IoForwardProjection";
constexpr char kDropGuardPrefix[] = "__IoForwardDropGuard";
constexpr char kPinName[] = "__pin";

constexpr auto kHiddenEnum =
    IOFWD_FIXED_TOKENS("#[doc(hidden)] #[allow(dead_code, non_camel_case_types)] enum");
// $0: a wrapped type, $1: the projection's lifetime.
constexpr auto kPinnedRef = IOFWD_FIXED_TOKENS(":: std :: pin :: Pin < & $1 mut $0 >");
constexpr auto kMethodHead =
    IOFWD_FIXED_TOKENS("#[doc(hidden)] #[inline] #[allow(dead_code)] fn __io_forward_project");
// $0: the projection's lifetime.
constexpr auto kMethodSelf =
    IOFWD_FIXED_TOKENS("(self : :: std :: pin :: Pin < & $0 mut Self >) ->");
constexpr auto kUnpinnedSelf =
    IOFWD_FIXED_TOKENS("match unsafe { :: std :: pin :: Pin :: get_unchecked_mut (self) }");
// $0: the variant, $1: the projection enum. The pin is made apart from the
// variant it goes into, where nothing is expected of its type: given one,
// `x` could coerce, through a `DerefMut` of the wrapped type's, to a
// reference to a value it does not hold (after an attribute macro below the
// derives changed the type), and that value would be pinned where it may
// move. Made alone, it pins exactly the field, and a type that differs from
// the variant's is an error.
constexpr auto kArm = IOFWD_FIXED_TOKENS(
    "Self :: $0 (x) => { let x = unsafe { :: std :: pin :: Pin :: new_unchecked (x) } ; $1 :: $0 "
    "(x) "
    "} ,");
// $0: the projection's lifetime.
constexpr auto kPinMarker = IOFWD_FIXED_TOKENS(":: std :: marker :: PhantomData < & $0 () >");
constexpr auto kUnpin = IOFWD_FIXED_TOKENS(":: std :: marker :: Unpin");
constexpr auto kHiddenTrait =
    IOFWD_FIXED_TOKENS("#[doc(hidden)] #[allow(dead_code, non_camel_case_types)] trait");
// $0: the guard trait.
constexpr auto kDropBlanket =
    IOFWD_FIXED_TOKENS("#[allow(drop_bounds)] impl < T : :: std :: ops :: Drop > $0 for T {}");

// `prefix` and the name of the enum `ident`, without a raw identifier's
// `r#`, as an identifier on the call site in the arena; null without memory.
const Token* hidden_ident(Derive* d, const char* prefix, size_t prefix_len, const Token& ident) {
  return made_ident(d, Str{prefix, prefix_len}, ident_name(ident));
}

const Token* drop_guard_ident(Derive* d, const Token& ident) {
  return hidden_ident(d, kDropGuardPrefix, sizeof kDropGuardPrefix - 1, ident);
}

// Whether the identifier `t` names `name`, written raw or not.
bool names(const Token& t, const Token& name) {
  if (!is_ident(t)) return false;
  const Str written = ident_name(t);
  return written.len == name.text_len && std::memcmp(written.ptr, name.text, name.text_len) == 0;
}

// The first `Self` in `r`, at any depth, or null.
const Token* find_self(Range r) {
  for (const Token* t = r.begin; t != r.end; ++t)
    if (is_ident(*t, "Self")) return t;
  return nullptr;
}

// The first macro call in `r`, at any depth: the macro's last identifier,
// whose `!` and group follow it; or null.
const Token* find_macro_call(Range r) {
  for (const Token* t = r.begin; t != r.end; ++t)
    if (is_ident(*t) && t + 2 < r.end && is_punct(t[1], '!') && is_group(t[2])) return t;
  return nullptr;
}

// The `packed` of a `#[repr(…, packed, …)]` among `attrs`, or null.
const Token* find_packed(Range attrs) {
  for (const Token* t = attrs.begin; t != attrs.end; t = next_tree(next_tree(t))) {
    const Range in = unwrapped(t + 1);
    if (is_empty(in) || !is_ident(*in.begin, "repr") || next_tree(in.begin) == in.end ||
        !is_group(*next_tree(in.begin), IOFWD_PARENTHESIS))
      continue;
    const Range list = inner_of(next_tree(in.begin));
    for (const Token* k = list.begin; k != list.end; k = next_tree(k))
      if (is_ident(*k, "packed")) return k;
  }
  return nullptr;
}

// Whether the input has the lifetime `'name<number>` (`'name` for 0).
bool has_lifetime(const Derive& d, const char* text, size_t len) {
  for (size_t i = 0; i + 1 < d.input_len; ++i)
    if (is_punct(d.input[i], '\'') && is_ident(d.input[i + 1]) &&
        text_is(d.input[i + 1], text, len))
      return true;
  return false;
}

// `'__pin`, or `'__pin1`, `'__pin2`, … when the input has that one: a
// lifetime as the two tokens `'` and its name, in the arena; empty without
// memory.
Range fresh_lifetime(Derive* d) {
  const size_t base = sizeof kPinName - 1;
  char* text = static_cast<char*>(arena_alloc(&d->arena, base + 10));
  Token* t = static_cast<Token*>(arena_alloc(&d->arena, 2 * sizeof(Token)));
  if (text == nullptr || t == nullptr) return Range{nullptr, nullptr};
  std::memcpy(text, kPinName, base);
  size_t len = base;
  // Each lifetime of the input rules out at most one name.
  for (uint32_t n = 1; has_lifetime(*d, text, len); ++n) {
    char digits[10];
    size_t k = 0;
    for (uint32_t v = n; v != 0; v /= 10) digits[k++] = static_cast<char>('0' + v % 10);
    for (len = base; k != 0;) text[len++] = digits[--k];
  }
  t[0] = Token{};
  t[0].kind = IOFWD_PUNCT;
  t[0].punct = '\'';
  t[0].spacing = IOFWD_JOINT;
  t[1] = Token{};
  t[1].kind = IOFWD_IDENT;
  t[1].text = text;
  t[1].text_len = static_cast<uint32_t>(len);
  return Range{t, t + 2};
}

struct Writer {
  Derive* d;
  const ast::EnumData& data;
  TokenBuf* out;
  const Token* projection;
  const Token* guard;
  Range lifetime;        // `'__pin`
  Generics pin;          // `<'__pin>`
  GenericParam* params;  // `'__pin` and the enum's parameters
  uint32_t n_params;
};

// `<'__pin, A: …>` as parameters: `'__pin` first, so that the order of the
// lifetimes is that of the arguments below, which put it first too.
void write_pinned_params(const Writer& w) { write_impl_params(w.out, w.pin, &w.data.generics); }

// The enum's own where clause, if it has one, and with `fields_unpin` the
// tuple of every wrapped type bounded by `Unpin`.
void write_where(const Writer& w, bool fields_unpin) {
  WhereWriter ww;
  where_begin(&ww, w.out, w.data.generics.where_token);
  for (uint32_t i = 0; i < w.data.generics.n_predicates; ++i)
    where_copy(&ww, w.data.generics.predicates[i]);
  if (!fields_unpin) return;
  where_next(&ww);
  const size_t tuple = buf_open(w.out, IOFWD_PARENTHESIS);
  buf_expand(w.out, fixed::range(kPinMarker), &w.lifetime, 1);
  for (uint32_t v = 0; v < w.data.n_variants; ++v) {
    buf_punct(w.out, ',', IOFWD_ALONE);
    buf_copy(w.out, w.data.types[v]);
  }
  buf_punct(w.out, ',', IOFWD_ALONE);
  buf_close(w.out, tuple);
  buf_punct(w.out, ':', IOFWD_ALONE);
  buf_copy(w.out, fixed::range(kUnpin));
  where_end(&ww, nullptr);
}

// `impl<A> ` … ` for E<A> where W`, with `trait_path` empty for an inherent
// impl; `with_pin` adds the projection's lifetime to the impl's parameters.
void write_impl_header(const Writer& w, Range trait_path, bool with_pin, bool fields_unpin) {
  buf_ident(w.out, "impl");
  if (with_pin)
    write_pinned_params(w);
  else
    write_impl_params(w.out, w.data.generics, nullptr);
  if (!is_empty(trait_path)) {
    buf_copy(w.out, trait_path);
    buf_ident(w.out, "for");
  }
  buf_copy(w.out, tree_of(w.data.ident));
  write_arguments(w.out, w.data.generics.params, w.data.generics.n_params);
  write_where(w, fields_unpin);
}

void write_projection_enum(const Writer& w) {
  TokenBuf* out = w.out;
  buf_copy(out, fixed::range(kHiddenEnum));
  buf_copy(out, tree_of(w.projection));
  write_pinned_params(w);
  write_where(w, false);
  const size_t body = buf_open(out, IOFWD_BRACE);
  for (uint32_t v = 0; v < w.data.n_variants; ++v) {
    buf_copy(out, tree_of(w.data.variant_ident(v)));
    const size_t field = buf_open(out, IOFWD_PARENTHESIS);
    const Range holes[] = {w.data.types[v], w.lifetime};
    buf_expand(out, fixed::range(kPinnedRef), holes, 2);
    buf_close(out, field);
    buf_punct(out, ',', IOFWD_ALONE);
  }
  buf_close(out, body);
}

void write_project_method(const Writer& w) {
  TokenBuf* out = w.out;
  write_impl_header(w, Range{nullptr, nullptr}, false, false);
  const size_t impl_body = buf_open(out, IOFWD_BRACE);
  buf_copy(out, fixed::range(kMethodHead));
  buf_punct(out, '<', IOFWD_ALONE);
  buf_copy(out, w.lifetime);
  buf_punct(out, '>', IOFWD_ALONE);
  buf_expand(out, fixed::range(kMethodSelf), &w.lifetime, 1);
  buf_copy(out, tree_of(w.projection));
  write_arguments(out, w.params, w.n_params);
  const size_t fn_body = buf_open(out, IOFWD_BRACE);
  buf_copy(out, fixed::range(kUnpinnedSelf));
  const size_t arms = buf_open(out, IOFWD_BRACE);
  for (uint32_t v = 0; v < w.data.n_variants; ++v) {
    const Range holes[] = {tree_of(w.data.variant_ident(v)), tree_of(w.projection)};
    buf_expand(out, fixed::range(kArm), holes, 2);
  }
  buf_close(out, arms);
  buf_close(out, fn_body);
  buf_close(out, impl_body);
}

void write_guards(const Writer& w) {
  TokenBuf* out = w.out;
  // `Unpin` for the enum exactly when every wrapped type is.
  write_impl_header(w, fixed::range(kUnpin), true, true);
  buf_close(out, buf_open(out, IOFWD_BRACE));

  // A `Drop` impl of the enum would make it a `T: Drop`, and the two impls
  // of the guard would overlap.
  buf_copy(out, fixed::range(kHiddenTrait));
  buf_copy(out, tree_of(w.guard));
  buf_close(out, buf_open(out, IOFWD_BRACE));
  const Range guard = tree_of(w.guard);
  buf_expand(out, fixed::range(kDropBlanket), &guard, 1);
  write_impl_header(w, guard, false, false);
  buf_close(out, buf_open(out, IOFWD_BRACE));
}

}  // namespace

const Token* projection_ident(Derive* d, const Token& ident) {
  return hidden_ident(d, kProjectionPrefix, sizeof kProjectionPrefix - 1, ident);
}

bool check(Derive* d, const ast::EnumData& data, Error* error) {
  // rustc rejects `packed` on an enum anyway; the projection is not written
  // for one even so, since a packed value could not stay where it is.
  if (const Token* packed = find_packed(data.attrs))
    return fail_at(error, "`#[io_forward::pinned]` cannot project the values of a packed enum",
                   packed->span, packed->span);
  // The projection enum copies the generics, the where clause and the
  // wrapped types, and would read `Self` in them as itself.
  const Token* self = find_self(Range{next_tree(data.ident), data.body});
  for (uint32_t v = 0; self == nullptr && v < data.n_variants; ++v) self = find_self(data.types[v]);
  if (self != nullptr)
    return fail_at(error,
                   "`Self` cannot be projected by `#[io_forward::pinned]`: name the enum instead",
                   self->span, self->span);
  // Each item that copies a type or a bound expands a macro in it anew, and
  // a procedural macro could answer each call differently: the `Unpin`
  // bound's copy would then describe another enum than the one compiled. A
  // type alias is expanded once, wherever it is used.
  const Token* call = find_macro_call(Range{next_tree(data.ident), data.body});
  for (uint32_t v = 0; call == nullptr && v < data.n_variants; ++v)
    call = find_macro_call(data.types[v]);
  if (call != nullptr)
    return fail_at(error,
                   "`#[io_forward::pinned]` cannot project a type or a bound written by a macro, "
                   "which each item that copies it would expand anew: name the type with a type "
                   "alias",
                   call->span, call[2].span);
  const Token* projection = projection_ident(d, *data.ident);
  const Token* guard = drop_guard_ident(d, *data.ident);
  if (projection == nullptr || guard == nullptr)
    return fail_at(error, kOutOfMemory, data.ident->span, data.ident->span);
  for (size_t i = 0; i < d->input_len; ++i)
    if (names(d->input[i], *projection) || names(d->input[i], *guard))
      return fail_at(error,
                     "`#[io_forward::pinned]` writes an item of this name beside the enum: rename "
                     "this one",
                     d->input[i].span, d->input[i].span);
  return true;
}

Start start_reader(Derive* d, const ast::EnumData& data, const char* name,
                   crate_path::CratePaths* paths, Error* error) {
  switch (pinned::placement(data.attrs, error)) {
    case pinned::kSilent:
      return kSilent;
    case pinned::kMisplaced:
      return kFailed;
    case pinned::kProceed:
      break;
  }
  if (!crate_path::read_crate_paths(d, data, paths, error)) return kFailed;
  // Each derive checks a marked enum alike, so that a problem is one error
  // whichever derives there are.
  if (paths->pinned_by == nullptr) return kReady;
  if (!check(d, data, error)) return kFailed;
  if (is_ident(*paths->pinned_by, name)) write(d, data);
  return kReady;
}

void write(Derive* d, const ast::EnumData& data) {
  Writer w{d,
           data,
           &d->out,
           projection_ident(d, *data.ident),
           drop_guard_ident(d, *data.ident),
           fresh_lifetime(d),
           Generics{},
           nullptr,
           0};
  const uint32_t n = data.generics.n_params + 1;
  w.params = static_cast<GenericParam*>(arena_alloc(&d->arena, n * sizeof(GenericParam)));
  Token* list = static_cast<Token*>(arena_alloc(&d->arena, 4 * sizeof(Token)));
  // Reported as out of memory.
  if (w.projection == nullptr || w.guard == nullptr || is_empty(w.lifetime) ||
      w.params == nullptr || list == nullptr)
    return;
  // `<'__pin>`, parsed as the generics it is.
  list[0] = Token{};
  list[0].kind = IOFWD_PUNCT;
  list[0].punct = '<';
  list[1] = w.lifetime.begin[0];
  list[2] = w.lifetime.begin[1];
  list[3] = list[0];
  list[3].punct = '>';
  Error unused{Str{"", 0}, 0, 0};
  Parser pin = parser_of(Range{list, list + 4}, &d->arena, &unused);
  if (!parse_generics(&pin, &w.pin) || w.pin.n_params != 1) {
    static const char kMessage[] = "io-forward: the projection's lifetime does not parse";
    derive_abort(d, kMessage, sizeof kMessage - 1);
    return;
  }
  w.params[0] = w.pin.params[0];
  for (uint32_t i = 0; i < data.generics.n_params; ++i) w.params[i + 1] = data.generics.params[i];
  w.n_params = n;

  write_projection_enum(w);
  write_project_method(w);
  write_guards(w);
}

}  // namespace iofwd::projection
