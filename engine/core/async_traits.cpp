// The async I/O derives: their tables, the crate paths they fill in, and
// their C entry point.
#include "async_traits.h"

#include "crate_path.h"
#include "pinned.h"

namespace iofwd::async_traits {
namespace {

// A table for each trait, from kDefinitions: the definitions are constants,
// so the tables are too.
#define IOFWD_ASYNC_TABLES(i, name)                                        \
  constexpr auto k##name##Path = IOFWD_FIXED_TOKENS(kDefinitions[i].path); \
  constexpr auto k##name##Trait = IOFWD_FIXED_TRAIT(kDefinitions[i].text);
IOFWD_ASYNC_TABLES(0, TokioRead)
IOFWD_ASYNC_TABLES(1, TokioWrite)
IOFWD_ASYNC_TABLES(2, TokioBufRead)
IOFWD_ASYNC_TABLES(3, TokioSeek)
IOFWD_ASYNC_TABLES(4, FuturesRead)
IOFWD_ASYNC_TABLES(5, FuturesWrite)
IOFWD_ASYNC_TABLES(6, FuturesBufRead)
IOFWD_ASYNC_TABLES(7, FuturesSeek)
#undef IOFWD_ASYNC_TABLES

constexpr parse::FixedTrait kTraits[] = {
    parse::fixed_trait(kTokioReadTrait, kTokioReadPath),
    parse::fixed_trait(kTokioWriteTrait, kTokioWritePath),
    parse::fixed_trait(kTokioBufReadTrait, kTokioBufReadPath),
    parse::fixed_trait(kTokioSeekTrait, kTokioSeekPath),
    parse::fixed_trait(kFuturesReadTrait, kFuturesReadPath),
    parse::fixed_trait(kFuturesWriteTrait, kFuturesWritePath),
    parse::fixed_trait(kFuturesBufReadTrait, kFuturesBufReadPath),
    parse::fixed_trait(kFuturesSeekTrait, kFuturesSeekPath),
};
static_assert(sizeof kTraits / sizeof kTraits[0] == kCount, "a table per definition");

// The crates' own paths, for an enum that names none.
constexpr auto kTokio = IOFWD_FIXED_TOKENS("::tokio");
constexpr auto kFuturesIo = IOFWD_FIXED_TOKENS("::futures_io");
// Every wrapped type must be `Unpin`: pinned methods unpin the enum with
// `Pin::get_mut` and pin the wrapped value with `Pin::new`.
constexpr auto kUnpin = IOFWD_FIXED_TOKENS("::std::marker::Unpin");

void expand(Derive* d, const ast::EnumData& data, const void* context) {
  const size_t which = *static_cast<const size_t*>(context);
  Error error{Str{"", 0}, 0, 0};
  parse::CratePaths paths;
  if (!parse::read_crate_paths(d, data, &paths, &error)) {
    detail::to_compile_error(d, error);
    return;
  }
  const parse::AsyncFamily family = which < 4 ? parse::kTokioFamily : parse::kFuturesIoFamily;
  Range crate = paths.paths[family];
  if (is_empty(crate))
    crate = family == parse::kTokioFamily ? fixed::range(kTokio) : fixed::range(kFuturesIo);
  parse::FixedTrait trait = kTraits[which];
  trait.holes = &crate;
  trait.n_holes = 1;
  // Marked by `#[io_forward::pinned]`: its projection reaches the wrapped
  // values pinned, and the enum's `Unpin` is its own business.
  if (paths.pinned) {
    trait.projection = pinned::projection_ident(d, *data.ident);
    if (trait.projection == nullptr) return;  // reported as out of memory
  } else {
    trait.extra_bound = fixed::range(kUnpin);
  }
  parse::derive_fixed(d, data, &trait);
}

}  // namespace

const parse::FixedTrait& fixed_trait(size_t which) { return kTraits[which]; }

}  // namespace iofwd::async_traits

extern "C" void iofwd_derive_async(uint32_t which, const iofwd_token* tokens, size_t len,
                                   iofwd_output* out) {
  static const size_t kWhich[] = {0, 1, 2, 3, 4, 5, 6, 7};
  if (which >= iofwd::async_traits::kCount) {
    iofwd::detail::abort_output(out, "io-forward: no async trait of that number");
    return;
  }
  iofwd::detail::run_derive(tokens, len, iofwd::async_traits::expand, &kWhich[which], out);
}
