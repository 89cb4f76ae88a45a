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

#include <cstring>

#include "async_traits.h"
#include "io_traits.h"

namespace iofwd::derives {
namespace {

// Four tables per derive, from constants: the trait's path, its definition
// and the attributes of its platform (unused for a derive of every platform,
// and small).
#define IOFWD_DERIVE(id, name, fn, family, cfg, path, value, definition)   \
  constexpr auto k##name##Path = IOFWD_FIXED_TOKENS(path);                 \
  constexpr auto k##name##Trait = IOFWD_FIXED_TRAIT(definition);           \
  constexpr auto k##name##CfgThen = IOFWD_FIXED_TOKENS("#[cfg(" cfg ")]"); \
  constexpr auto k##name##CfgElse = IOFWD_FIXED_TOKENS("#[cfg(not(" cfg "))]");
#include "io_forward/derives.def"
#undef IOFWD_DERIVE

#define IOFWD_FAMILY_STD kStd
#define IOFWD_FAMILY_TOKIO kTokio
#define IOFWD_FAMILY_FUTURES_IO kFuturesIo

}  // namespace

constexpr Row kRows[IOFWD_DERIVE_COUNT] = {
#define IOFWD_DERIVE(id, name, fn, family, cfg, path, value, definition) \
  {#name,                                                                \
   IOFWD_FAMILY_##family,                                                \
   cfg,                                                                  \
   fixed::range(k##name##CfgThen),                                       \
   fixed::range(k##name##CfgElse),                                       \
   "`" #name "` can be derived only for `cfg(" cfg ")` targets: `" path  \
   "` does not exist on this one",                                       \
   path,                                                                 \
   definition,                                                           \
   parse::fixed_trait(k##name##Trait, k##name##Path)},
#include "io_forward/derives.def"
#undef IOFWD_DERIVE
};

#undef IOFWD_FAMILY_STD
#undef IOFWD_FAMILY_TOKIO
#undef IOFWD_FAMILY_FUTURES_IO

}  // namespace iofwd::derives

namespace {

using namespace iofwd;

void run_row(Derive* d, const ast::EnumData& data, const derives::Row& row) {
  if (row.family == derives::kStd)
    parse::derive_fixed(d, data, &row.trait);
  else
    async_traits::expand(d, data, &row);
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
  detail::run_derive(tokens, len, row.cfg[0] == '\0' ? run_any_row : run_platform_row, &row, out);
}
