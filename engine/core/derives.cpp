// The rows of io_forward/derives.def, with each trait's tables made at
// compile time from its text, and iofwd_derive, which runs a row.
//
// unity weight per derive: 38
// Making a derive's tables costs about as much to compile as 38 `(` of the
// other sources' code with g++ -Og (all twelve, a quarter of the core; more
// with Clang, whose constant evaluator is slower), which no count of this
// file's text sees: the build script multiplies it by the derives it builds
// and shares the sources out into units by the product
// (derives/build/engine.rs, `weight`).
//
// A build may leave an async family out (the derive crate's cargo features):
// `IOFWD_WITHOUT_TOKIO` or `IOFWD_WITHOUT_FUTURES_IO` drops its rows' tables,
// and with both the async step, whose sources (async_traits.cpp,
// crate_path.cpp, ident_chars*.cpp, pinned.cpp) that build does not compile.
// Their rows stay, empty, so that the numbers of derives.def still index
// them; iofwd_derive refuses one.
#include "derives.h"

#include "io_traits.h"
#if !defined(IOFWD_WITHOUT_TOKIO) || !defined(IOFWD_WITHOUT_FUTURES_IO)
#define IOFWD_ASYNC_BUILT 1
#include "async_traits.h"
#endif

namespace iofwd::derives {
namespace {

// A built row's tables, from constants: the trait's path and its
// definition; an unbuilt row has none.
#define IOFWD_ROW_TABLES(name, path, definition)           \
  constexpr auto k##name##Path = IOFWD_FIXED_TOKENS(path); \
  constexpr auto k##name##Trait = IOFWD_FIXED_TRAIT(definition);
#define IOFWD_ROW(name, family, path, definition) \
  {#name, family, path, definition, parse::fixed_trait(k##name##Trait, k##name##Path), true},
#define IOFWD_UNBUILT_ROW(name, family) \
  {#name, family, nullptr, nullptr, parse::FixedTrait{}, false},

#define IOFWD_TABLES_STD IOFWD_ROW_TABLES
#define IOFWD_ROW_STD(name, path, definition) IOFWD_ROW(name, kStd, path, definition)
#ifdef IOFWD_WITHOUT_TOKIO
#define IOFWD_TABLES_TOKIO(name, path, definition)
#define IOFWD_ROW_TOKIO(name, path, definition) IOFWD_UNBUILT_ROW(name, kTokio)
#else
#define IOFWD_TABLES_TOKIO IOFWD_ROW_TABLES
#define IOFWD_ROW_TOKIO(name, path, definition) IOFWD_ROW(name, kTokio, path, definition)
#endif
#ifdef IOFWD_WITHOUT_FUTURES_IO
#define IOFWD_TABLES_FUTURES_IO(name, path, definition)
#define IOFWD_ROW_FUTURES_IO(name, path, definition) IOFWD_UNBUILT_ROW(name, kFuturesIo)
#else
#define IOFWD_TABLES_FUTURES_IO IOFWD_ROW_TABLES
#define IOFWD_ROW_FUTURES_IO(name, path, definition) IOFWD_ROW(name, kFuturesIo, path, definition)
#endif

#define IOFWD_DERIVE(id, name, fn, family, path, definition) \
  IOFWD_TABLES_##family(name, path, definition)
#include "io_forward/derives.def"
#undef IOFWD_DERIVE

}  // namespace

constexpr Row kRows[IOFWD_DERIVE_COUNT] = {
#define IOFWD_DERIVE(id, name, fn, family, path, definition) \
  IOFWD_ROW_##family(name, path, definition)
#include "io_forward/derives.def"
#undef IOFWD_DERIVE
};

#undef IOFWD_ROW_TABLES
#undef IOFWD_ROW
#undef IOFWD_UNBUILT_ROW
#undef IOFWD_TABLES_STD
#undef IOFWD_ROW_STD
#undef IOFWD_TABLES_TOKIO
#undef IOFWD_ROW_TOKIO
#undef IOFWD_TABLES_FUTURES_IO
#undef IOFWD_ROW_FUTURES_IO

}  // namespace iofwd::derives

extern "C" void iofwd_derive(uint32_t which, const iofwd_token* tokens, size_t len,
                             iofwd_output* out) {
  using namespace iofwd;
  if (which >= IOFWD_DERIVE_COUNT) {
    detail::abort_output(out, "io-forward: no derive of that number");
    return;
  }
  const derives::Row& row = derives::kRows[which];
  if (!row.built) {
    // The Rust side registers a derive of a family left out as an error of
    // its own, which never calls here.
    detail::abort_output(out, "io-forward: that derive's family was left out of this build");
    return;
  }
  if (row.family == derives::kStd) {
    detail::run_derive(tokens, len, parse::derive_fixed, &row.trait, out);
    return;
  }
#ifdef IOFWD_ASYNC_BUILT
  detail::run_derive(tokens, len, async_traits::expand, &row, out);
#endif
}
