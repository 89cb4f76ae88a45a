// The four I/O derives: their tables and C entry points.
#include "io_traits.h"

namespace iofwd::io_traits {
namespace {

// Each definition is used twice: its path becomes plain tokens, its text a trait table. Being
// `constexpr`, both are worked out during the build, so a definition that cannot be evaluated
// stops compilation rather than a derive.
constexpr auto kReadPath = IOFWD_FIXED_TOKENS(kDefinitions[kRead].path);
constexpr auto kReadTrait = IOFWD_FIXED_TRAIT(kDefinitions[kRead].text);
constexpr auto kWritePath = IOFWD_FIXED_TOKENS(kDefinitions[kWrite].path);
constexpr auto kWriteTrait = IOFWD_FIXED_TRAIT(kDefinitions[kWrite].text);
constexpr auto kSeekPath = IOFWD_FIXED_TOKENS(kDefinitions[kSeek].path);
constexpr auto kSeekTrait = IOFWD_FIXED_TRAIT(kDefinitions[kSeek].text);
constexpr auto kBufReadPath = IOFWD_FIXED_TOKENS(kDefinitions[kBufRead].path);
constexpr auto kBufReadTrait = IOFWD_FIXED_TRAIT(kDefinitions[kBufRead].text);

// Indexed by `IoTrait`, so the rows must keep the order of its enumerators; a swapped row would
// make one derive write another's impl.
constexpr parse::FixedTrait kTraits[] = {
    parse::fixed_trait(kReadTrait, kReadPath),
    parse::fixed_trait(kWriteTrait, kWritePath),
    parse::fixed_trait(kSeekTrait, kSeekPath),
    parse::fixed_trait(kBufReadTrait, kBufReadPath),
};

// The four derives differ only in the row handed to `derive_fixed`; `which` is not range-checked,
// so it must be a real enumerator.
void run(IoTrait which, const iofwd_token* tokens, size_t len, iofwd_output* out) {
  detail::run_derive(tokens, len, parse::derive_fixed, &kTraits[which], out);
}

}  // namespace

// The reference is into a static table and stays valid for the whole run.
const parse::FixedTrait& fixed_trait(IoTrait which) { return kTraits[which]; }

}  // namespace iofwd::io_traits

using iofwd::io_traits::run;

// C linkage keeps this name unmangled, so renaming it breaks whatever links to it.
extern "C" void iofwd_derive_read(const iofwd_token* tokens, size_t len, iofwd_output* out) {
  run(iofwd::io_traits::kRead, tokens, len, out);
}
extern "C" void iofwd_derive_write(const iofwd_token* tokens, size_t len, iofwd_output* out) {
  run(iofwd::io_traits::kWrite, tokens, len, out);
}
extern "C" void iofwd_derive_seek(const iofwd_token* tokens, size_t len, iofwd_output* out) {
  run(iofwd::io_traits::kSeek, tokens, len, out);
}
extern "C" void iofwd_derive_buf_read(const iofwd_token* tokens, size_t len, iofwd_output* out) {
  run(iofwd::io_traits::kBufRead, tokens, len, out);
}
