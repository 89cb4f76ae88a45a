// The rows of io_forward/derives.def, with each trait's tables made at
// compile time from its text, and iofwd_derive, which runs a row.
//
// unity weight per derive: 20
// Making a derive's tables costs about as much to compile as 20 `(` of the
// other sources' code with g++ -Og (each async family's four rows add about
// 16 ms to this file, whose neighbours compile at about 0.2 ms a `(`; more
// with Clang, whose constant evaluator is slower), which no count of this
// file's text sees: the build script multiplies it by the derives it builds
// and shares the sources out into units by the product
// (derives/build/engine.rs, `weight`).
//
// A build may leave an async family out (the derive crate's cargo features):
// `IOFWD_WITHOUT_TOKIO` or `IOFWD_WITHOUT_FUTURES_IO` drops its rows' tables,
// and with both the async step, whose sources (async_traits.cpp,
// crate_path.cpp, ident_chars*.cpp, pinned.cpp, projection.cpp) that build
// does not compile. Their rows stay, empty, so that the numbers of
// derives.def still index them; iofwd_derive refuses one.
#include "derives.h"

#include <cstring>

#include "io_traits.h"
#if !defined(IOFWD_WITHOUT_TOKIO) || !defined(IOFWD_WITHOUT_FUTURES_IO)
#define IOFWD_ASYNC_BUILT 1
#include "async_traits.h"
#endif

namespace iofwd::derives {
namespace {

// A built row's four tables, from constants: the trait's path, its
// definition and the attributes of its platform (unused for a derive of
// every platform, and small); an unbuilt row has none.
#define IOFWD_ROW_TABLES(name, cfg, path, definition)                      \
  constexpr auto k##name##Path = IOFWD_FIXED_TOKENS(path);                 \
  constexpr auto k##name##Trait = IOFWD_FIXED_TRAIT(definition);           \
  constexpr auto k##name##CfgThen = IOFWD_FIXED_TOKENS("#[cfg(" cfg ")]"); \
  constexpr auto k##name##CfgElse = IOFWD_FIXED_TOKENS("#[cfg(not(" cfg "))]");
#define IOFWD_ROW(name, family, cfg, path, definition)                  \
  {#name,                                                               \
   family,                                                              \
   cfg,                                                                 \
   fixed::range(k##name##CfgThen),                                      \
   fixed::range(k##name##CfgElse),                                      \
   "`" #name "` can be derived only for `cfg(" cfg ")` targets: `" path \
   "` does not exist on this one",                                      \
   path,                                                                \
   definition,                                                          \
   parse::fixed_trait(k##name##Trait, k##name##Path),                   \
   true},
#define IOFWD_UNBUILT_ROW(name, family)                                         \
  {#name,   family,  "",      Range{nullptr, nullptr}, Range{nullptr, nullptr}, \
   nullptr, nullptr, nullptr, parse::FixedTrait{},     false},

#define IOFWD_TABLES_STD IOFWD_ROW_TABLES
#define IOFWD_ROW_STD(name, cfg, path, definition) IOFWD_ROW(name, kStd, cfg, path, definition)
#ifdef IOFWD_WITHOUT_TOKIO
#define IOFWD_TABLES_TOKIO(name, cfg, path, definition)
#define IOFWD_ROW_TOKIO(name, cfg, path, definition) IOFWD_UNBUILT_ROW(name, kTokio)
#else
#define IOFWD_TABLES_TOKIO IOFWD_ROW_TABLES
#define IOFWD_ROW_TOKIO(name, cfg, path, definition) IOFWD_ROW(name, kTokio, cfg, path, definition)
#endif
#ifdef IOFWD_WITHOUT_FUTURES_IO
#define IOFWD_TABLES_FUTURES_IO(name, cfg, path, definition)
#define IOFWD_ROW_FUTURES_IO(name, cfg, path, definition) IOFWD_UNBUILT_ROW(name, kFuturesIo)
#else
#define IOFWD_TABLES_FUTURES_IO IOFWD_ROW_TABLES
#define IOFWD_ROW_FUTURES_IO(name, cfg, path, definition) \
  IOFWD_ROW(name, kFuturesIo, cfg, path, definition)
#endif

#define IOFWD_DERIVE(id, name, fn, family, cfg, path, value, definition) \
  IOFWD_TABLES_##family(name, cfg, path, definition)
#include "io_forward/derives.def"
#undef IOFWD_DERIVE

}  // namespace

constexpr Row kRows[IOFWD_DERIVE_COUNT] = {
#define IOFWD_DERIVE(id, name, fn, family, cfg, path, value, definition) \
  IOFWD_ROW_##family(name, cfg, path, definition)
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

namespace {

using namespace iofwd;

void run_row(Derive* d, const ast::EnumData& data, const derives::Row& row) {
  if (row.family == derives::kStd) {
    parse::derive_fixed(d, data, &row.trait);
    return;
  }
#ifdef IOFWD_ASYNC_BUILT
  async_traits::expand(d, data, &row);
#endif
}

// A derive of one platform: the expansion is judged for the target, which a
// proc macro (compiled for the host) cannot see. The impl is kept for the
// targets that have the trait, and every other target gets one error naming
// the platform instead of errors about paths that do not exist there.
void run_platform_row(Derive* d, const ast::EnumData& data, const void* context) {
  const derives::Row& row = *static_cast<const derives::Row*>(context);
  buf_copy(&d->out, row.cfg_then);
  run_row(d, data, row);
  buf_copy(&d->out, row.cfg_else);
  detail::to_compile_error(d, Error{Str{row.cfg_error, std::strlen(row.cfg_error)}, 0, 0});
}

void run_any_row(Derive* d, const ast::EnumData& data, const void* context) {
  run_row(d, data, *static_cast<const derives::Row*>(context));
}

}  // namespace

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
  detail::run_derive(tokens, len, row.cfg[0] == '\0' ? run_any_row : run_platform_row, &row, out);
}
