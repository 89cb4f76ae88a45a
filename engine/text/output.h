// Reading a derive's output back as a TokenStream, for the tools that print,
// parse or compare it (the expander, the fuzzers, the tests).
#pragma once

#include <cstddef>

#include "io_forward/abi.h"
#include "text/result.h"
#include "text/token_stream.h"

namespace iofwd::text {

// The trees of `tokens[0..len)`, owning their texts, with spans and `source`
// as the derive set them. Run markers give way to their contents, since they
// add no tree. An array the host could not walk is an error: a group or run
// past its parent, a run inside a run, or a repeat that names a run not yet
// written or differs from it.
Result<TokenStream> read_output(const Token* tokens, size_t len);

}  // namespace iofwd::text
