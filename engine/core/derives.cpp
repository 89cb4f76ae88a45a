// The rows of io_forward/derives.def, with each trait's tables made at
// compile time from its text, and iofwd_derive, which runs a row.
//
// unity weight: 450
// Making the tables costs about as much to compile as 450 `(` of the other
// sources' code with g++ -Og (a quarter of the core; more with Clang, whose
// constant evaluator is slower), which no count of this file's text sees: the
// build script shares the sources out into units by this figure
// (derives/build/engine.rs, `weight`). Each derive more adds about a twelfth.
#include "derives.h"

#include "async_traits.h"
#include "io_traits.h"

namespace iofwd::derives {
namespace {

// Two tables per derive, from constants: the trait's path and its definition.
#define IOFWD_DERIVE(id, name, fn, family, path, definition) \
  constexpr auto k##name##Path = IOFWD_FIXED_TOKENS(path);   \
  constexpr auto k##name##Trait = IOFWD_FIXED_TRAIT(definition);
#include "io_forward/derives.def"
#undef IOFWD_DERIVE

#define IOFWD_FAMILY_STD kStd
#define IOFWD_FAMILY_TOKIO kTokio
#define IOFWD_FAMILY_FUTURES_IO kFuturesIo

}  // namespace

constexpr Row kRows[IOFWD_DERIVE_COUNT] = {
#define IOFWD_DERIVE(id, name, fn, family, path, definition) \
  {#name, IOFWD_FAMILY_##family, path, definition,           \
   parse::fixed_trait(k##name##Trait, k##name##Path)},
#include "io_forward/derives.def"
#undef IOFWD_DERIVE
};

#undef IOFWD_FAMILY_STD
#undef IOFWD_FAMILY_TOKIO
#undef IOFWD_FAMILY_FUTURES_IO

}  // namespace iofwd::derives

extern "C" void iofwd_derive(uint32_t which, const iofwd_token* tokens, size_t len,
                             iofwd_output* out) {
  using namespace iofwd;
  if (which >= IOFWD_DERIVE_COUNT) {
    detail::abort_output(out, "io-forward: no derive of that number");
    return;
  }
  const derives::Row& row = derives::kRows[which];
  if (row.family == derives::kStd)
    detail::run_derive(tokens, len, parse::derive_fixed, &row.trait, out);
  else
    detail::run_derive(tokens, len, async_traits::expand, &row, out);
}
