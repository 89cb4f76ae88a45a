// The `#[io_forward::pinned]` attribute: the enum again with the marker the
// async derives read, the projection, and the guards, and its C entry point.
//
// For `enum E<A> where W { V(T), … }` it writes
//
//   <E, with #[io_forward(pinned)] after its attributes>
//   #[doc(hidden)] enum __IoForwardProjectionE<'__pin, A> where W
//       { V(::core::pin::Pin<&'__pin mut T>), … }
//   impl<A> E<A> where W {
//       fn __io_forward_project<'__pin>(self: Pin<&'__pin mut Self>)
//           -> __IoForwardProjectionE<'__pin, A> {
//           match unsafe { Pin::get_unchecked_mut(self) } {
//               E::V(x) => __IoForwardProjectionE::V(unsafe { Pin::new_unchecked(x) }), …
//           }
//       }
//   }
//   const _: () = {
//       struct IoForwardFields<'__pin, A>(PhantomData<&'__pin ()>, T, …) where W;
//       impl<'__pin, A> Unpin for E<A> where W, IoForwardFields<'__pin, A>: Unpin {}
//       trait IoForwardPinnedMustNotImplementDrop {}
//       impl<T: Drop> IoForwardPinnedMustNotImplementDrop for T {}
//       impl<A> IoForwardPinnedMustNotImplementDrop for E<A> where W {}
//   };
//
// The lifetime in the `Unpin` impl's bound keeps rustc from judging it when
// the impl is declared (a bound on concrete types that fails would be an
// error there), so a wrapped type that is not `Unpin` only makes the enum
// not `Unpin`. rustc hands an attribute the item with its own `cfg_attr`s
// applied but before any `#[cfg]` inside it is, so each variant's `#[cfg]`
// attributes go with it into the projection, the match and the fields.
#include "pinned.h"

#include "derives.h"
#include "fixed.h"

namespace iofwd::pinned {
namespace {

constexpr auto kMarker = IOFWD_FIXED_TOKENS("#[io_forward(pinned)]");
constexpr auto kPinLifetime = IOFWD_FIXED_TOKENS("< '__pin >");
constexpr auto kProjectionAttrs =
    IOFWD_FIXED_TOKENS("#[doc(hidden)] #[allow(dead_code, non_camel_case_types)] enum");
constexpr auto kPinnedRef = IOFWD_FIXED_TOKENS(":: core :: pin :: Pin < & '__pin mut $0 >");
constexpr auto kMethodHead = IOFWD_FIXED_TOKENS(
    "#[doc(hidden)] #[inline] #[allow(dead_code)]"
    " fn __io_forward_project < '__pin > (self : :: core :: pin :: Pin < & '__pin mut Self >) ->");
constexpr auto kUnpinnedSelf =
    IOFWD_FIXED_TOKENS("match unsafe { :: core :: pin :: Pin :: get_unchecked_mut (self) }");
constexpr auto kArm = IOFWD_FIXED_TOKENS(
    "$0 :: $1 (x) => $2 :: $1 (unsafe { :: core :: pin :: Pin :: new_unchecked (x) }) ,");
constexpr auto kFieldsHead = IOFWD_FIXED_TOKENS("#[allow(dead_code)] struct IoForwardFields");
constexpr auto kPinMarker = IOFWD_FIXED_TOKENS(":: core :: marker :: PhantomData < & '__pin () >");
constexpr auto kUnpin = IOFWD_FIXED_TOKENS(":: core :: marker :: Unpin");
constexpr auto kFieldsName = IOFWD_FIXED_TOKENS("IoForwardFields");
constexpr auto kDropTrait = IOFWD_FIXED_TOKENS("IoForwardPinnedMustNotImplementDrop");
constexpr auto kDropGuard = IOFWD_FIXED_TOKENS(
    "trait IoForwardPinnedMustNotImplementDrop {}"
    " #[allow(drop_bounds)]"
    " impl < T : :: core :: ops :: Drop > IoForwardPinnedMustNotImplementDrop for T {}");

constexpr char kPrefix[] = "__IoForwardProjection";

// Whether `t` names a derive that shows, as the last segment of a path in
// `#[derive]`, that the marker has a reader: an async derive, which claims
// the `io_forward` helper attribute.
bool is_async_derive_name(const Token& t) {
  for (const derives::Row& row : derives::kRows)
    if (row.family != derives::kStd && is_ident(t, row.name)) return true;
  return false;
}

// Whether an attribute among `attrs` is `#[derive(…)]` naming an async
// derive. Names are all a macro can see: a derive imported under another
// name is not recognised. rustc applies the item's own `cfg_attr`s before
// the attribute runs, so a derive behind a false one is not there.
bool derives_async(Range attrs) {
  for (const Token* t = attrs.begin; t != attrs.end; t = next_tree(next_tree(t))) {
    const Range in = unwrapped(t + 1);
    if (is_empty(in) || !is_ident(*in.begin, "derive")) continue;
    for (const Token* k = in.begin; k != in.end; ++k)
      if (is_async_derive_name(*k)) return true;
  }
  return false;
}

// `Self` in a wrapped type would name the projection or the fields struct
// once copied there.
const Token* find_self(Range r) {
  for (const Token* t = r.begin; t != r.end; ++t)
    if (is_ident(*t, "Self")) return t;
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

bool check(const ast::EnumData& data, Error* error) {
  // rustc rejects `packed` on an enum anyway; the projection is not written
  // for one even so, since a packed value could not stay where it is.
  if (const Token* packed = find_packed(data.attrs))
    return fail_at(error, "`#[io_forward::pinned]` cannot project the values of a packed enum",
                   packed->span, packed->span);
  if (!derives_async(data.attrs))
    return fail_at(error,
                   "`#[io_forward::pinned]` goes above a `#[derive]` of one of io-forward's async "
                   "derives (`AsyncRead`, `FuturesAsyncRead`, …), named by its own name",
                   0, 0);
  for (uint32_t v = 0; v < data.n_variants; ++v) {
    const Token* self = find_self(data.types[v]);
    if (self != nullptr)
      return fail_at(error,
                     "`Self` in a variant's type cannot be projected by `#[io_forward::pinned]`: "
                     "name the enum instead",
                     self->span, self->span);
  }
  return true;
}

// The variant's `#[cfg(…)]` attributes.
void copy_cfgs(TokenBuf* out, const ast::Variant& v) {
  for (const Token* t = v.attrs.begin; t != v.attrs.end; t = next_tree(next_tree(t))) {
    const Range in = unwrapped(t + 1);
    if (!is_empty(in) && is_ident(*in.begin, "cfg")) buf_copy(out, Range{t, next_tree(t + 1)});
  }
}

struct Writer {
  Derive* d;
  const ast::EnumData& data;
  TokenBuf* out;
  const Token* projection;
  Generics pin;                 // `<'__pin>`
  GenericParam* pinned_params;  // `'__pin` and the enum's parameters
  uint32_t n_pinned_params;
};

// `<'__pin, A: …>` as parameters: `'__pin` first, so that the order of the
// lifetimes is that of the arguments below, which put it first too.
void write_pinned_params(const Writer& w) { write_impl_params(w.out, w.pin, &w.data.generics); }

// `<'__pin, A, …>` as arguments.
void write_pinned_arguments(const Writer& w) {
  write_arguments(w.out, w.pinned_params, w.n_pinned_params);
}

// The enum's own where clause, if it has one, and with `fields_unpin`
// `IoForwardFields<'__pin, A>: ::core::marker::Unpin`.
void write_where(const Writer& w, bool fields_unpin) {
  WhereWriter ww;
  where_begin(&ww, w.out, w.data.generics.where_token);
  for (uint32_t i = 0; i < w.data.generics.n_predicates; ++i)
    where_copy(&ww, w.data.generics.predicates[i]);
  if (fields_unpin) {
    where_next(&ww);
    buf_copy(w.out, fixed::range(kFieldsName));
    write_pinned_arguments(w);
    buf_punct(w.out, ':', IOFWD_ALONE);
    buf_copy(w.out, fixed::range(kUnpin));
    where_end(&ww, nullptr);
  }
}

// `impl<A> ` … ` for E<A> where W`, with `trait_path` empty for an inherent
// impl; `with_pin` adds `'__pin` to the impl's parameters.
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

void write_projection(const Writer& w) {
  TokenBuf* out = w.out;
  buf_copy(out, fixed::range(kProjectionAttrs));
  buf_copy(out, tree_of(w.projection));
  write_pinned_params(w);
  write_where(w, false);
  const size_t body = buf_open(out, IOFWD_BRACE);
  for (uint32_t v = 0; v < w.data.n_variants; ++v) {
    copy_cfgs(out, w.data.variants[v]);
    buf_copy(out, tree_of(w.data.variant_ident(v)));
    const size_t field = buf_open(out, IOFWD_PARENTHESIS);
    buf_expand(out, fixed::range(kPinnedRef), &w.data.types[v], 1);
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
  buf_copy(out, tree_of(w.projection));
  write_pinned_arguments(w);
  const size_t fn_body = buf_open(out, IOFWD_BRACE);
  buf_copy(out, fixed::range(kUnpinnedSelf));
  const size_t arms = buf_open(out, IOFWD_BRACE);
  for (uint32_t v = 0; v < w.data.n_variants; ++v) {
    copy_cfgs(out, w.data.variants[v]);
    const Range holes[] = {tree_of(w.data.ident), tree_of(w.data.variant_ident(v)),
                           tree_of(w.projection)};
    buf_expand(out, fixed::range(kArm), holes, 3);
  }
  buf_close(out, arms);
  buf_close(out, fn_body);
  buf_close(out, impl_body);
}

void write_guards(const Writer& w) {
  TokenBuf* out = w.out;
  buf_ident(out, "const");
  buf_ident(out, "_");
  buf_punct(out, ':', IOFWD_ALONE);
  buf_close(out, buf_open(out, IOFWD_PARENTHESIS));
  buf_punct(out, '=', IOFWD_ALONE);
  const size_t block = buf_open(out, IOFWD_BRACE);

  // The fields struct, whose `Unpin` is that of every wrapped type.
  buf_copy(out, fixed::range(kFieldsHead));
  write_pinned_params(w);
  const size_t fields = buf_open(out, IOFWD_PARENTHESIS);
  buf_copy(out, fixed::range(kPinMarker));
  for (uint32_t v = 0; v < w.data.n_variants; ++v) {
    buf_punct(out, ',', IOFWD_ALONE);
    copy_cfgs(out, w.data.variants[v]);
    buf_copy(out, w.data.types[v]);
  }
  buf_close(out, fields);
  write_where(w, false);
  buf_punct(out, ';', IOFWD_ALONE);

  // `Unpin` for the enum exactly when the fields struct is.
  write_impl_header(w, fixed::range(kUnpin), true, true);
  buf_close(out, buf_open(out, IOFWD_BRACE));

  // A `Drop` impl of the enum would be a second impl of this trait for it.
  buf_copy(out, fixed::range(kDropGuard));
  write_impl_header(w, fixed::range(kDropTrait), false, false);
  buf_close(out, buf_open(out, IOFWD_BRACE));

  buf_close(out, block);
  buf_punct(out, ';', IOFWD_ALONE);
}

void expand(Derive* d, Range args, Range item) {
  TokenBuf* out = &d->out;
  Error error{Str{"", 0}, 0, 0};
  Parser p = parser_of(item, &d->arena, &error);
  ast::EnumData data;
  bool fits = true;
  if (!is_empty(args)) {
    fits = fail_at(&error, "`#[io_forward::pinned]` takes no arguments", args.begin->span,
                   last_tree(args)->span);
  }
  fits = fits && ast::EnumData::parse(&p, &data) && expect_end(&p) && check(data, &error);
  if (!fits) {
    // The item stays, so that its other errors and uses are reported as
    // usual; the derives see no marker.
    buf_copy(out, item);
    detail::to_compile_error(d, error);
    return;
  }

  Writer w{d, data, out, projection_ident(d, *data.ident), Generics{}, nullptr, 0};
  Error unused{Str{"", 0}, 0, 0};
  Parser pin = parser_of(fixed::range(kPinLifetime), &d->arena, &unused);
  const uint32_t n = data.generics.n_params + 1;
  w.pinned_params = static_cast<GenericParam*>(arena_alloc(&d->arena, n * sizeof(GenericParam)));
  if (w.projection == nullptr || w.pinned_params == nullptr) return;  // reported as out of memory
  if (!parse_generics(&pin, &w.pin) || w.pin.n_params != 1) {
    static const char kMessage[] = "io-forward: the projection's lifetime does not parse";
    derive_abort(d, kMessage, sizeof kMessage - 1);
    return;
  }
  w.pinned_params[0] = w.pin.params[0];
  for (uint32_t i = 0; i < data.generics.n_params; ++i)
    w.pinned_params[i + 1] = data.generics.params[i];
  w.n_pinned_params = n;

  buf_copy(out, data.attrs);
  buf_copy(out, fixed::range(kMarker));
  buf_copy(out, Range{data.attrs.end, item.end});
  write_projection(w);
  write_project_method(w);
  write_guards(w);
}

}  // namespace

const Token* projection_ident(Derive* d, const Token& ident) {
  const bool raw = ident.text_len > 2 && ident.text[0] == 'r' && ident.text[1] == '#';
  const size_t skip = raw ? 2 : 0;
  const size_t prefix = sizeof kPrefix - 1;
  const size_t len = prefix + ident.text_len - skip;
  char* text = static_cast<char*>(arena_alloc(&d->arena, len));
  Token* t = static_cast<Token*>(arena_alloc(&d->arena, sizeof(Token)));
  if (text == nullptr || t == nullptr) return nullptr;
  std::memcpy(text, kPrefix, prefix);
  std::memcpy(text + prefix, ident.text + skip, ident.text_len - skip);
  *t = Token{};
  t->kind = IOFWD_IDENT;
  t->text = text;
  t->text_len = static_cast<uint32_t>(len);
  return t;
}

}  // namespace iofwd::pinned

extern "C" void iofwd_attribute_pinned(const iofwd_token* tokens, size_t args_len, size_t len,
                                       iofwd_output* out) {
  iofwd::detail::run_attribute(tokens, args_len, len, iofwd::pinned::expand, out);
}
