// A TokenStream in the C ABI's flat form: what a host hands a derive and what
// the engine hands back. The engine's own boundary converts with these, and so
// do the C++ hosts (tools, tests, the fuzzer) that drive the C entry points.
#pragma once

#include <string>
#include <vector>

#include "io_forward/bridge.h"
#include "tokens/token.h"

namespace iofwd::bridge {

// Owns its arrays; `view` lends them out for one call.
struct HostStream {
  std::vector<iofwd_token> tokens;
  std::string text;

  iofwd_stream view() const { return {tokens.data(), tokens.size(), text.data(), text.size()}; }
};

// Flattens `stream`, span handles kept. Aborts when the text outgrows the
// ABI's 32-bit offsets.
HostStream to_host(const tokens::TokenStream& stream);

// Checks a host array as the boundary checks every array (kinds, delimiters,
// punctuation, group sizes within their parents, text ranges), aborting with a
// message that names `which` array when it is malformed, then converts it.
tokens::TokenStream from_host(const iofwd_stream& stream, const char* which = "input");

}  // namespace iofwd::bridge
