// Running one derive the way the compiler does: the input's tokens handed as
// they are to the same C entry point that the proc-macro crate calls
// (io_forward/abi.h), and the result read back.
//
// Spans cross the boundary as the lexer's SourceMap handles, so every token
// the engine copies from the input still says where it came from. The
// compile errors in the result are taken apart into messages with their span
// ranges, as the compiler reads `compile_error!` invocations.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cfg.h"
#include "find_items.h"
#include "text/token_stream.h"

namespace iofwd::expand {

// An error as the compiler reports it: a message and the region from the
// start of `start` to the end of `end`, plus optional `= help:` and `= note:`
// lines.
struct Diagnostic {
  std::string message;
  uint32_t start;  // span handles
  uint32_t end;
  std::string help;
  std::string note = "";
};

struct Expansion {
  // What the derive added, its compile errors taken out; it owns its texts,
  // so it outlives the derive's output.
  text::TokenStream tokens;
  std::vector<Diagnostic> errors;
};

// Runs the derive of `call`. What it added is configured by `cfg`, as the
// compiler configures a derive's items (a derive of one platform writes its
// impl and its error for the others under `#[cfg]`s). A compile error at the
// call site is reported at the derive's path, where the compiler puts it; an
// aborted derive becomes the compiler's "proc-macro derive panicked" at the
// same place.
Expansion run_derive(const DeriveCall& call, const CfgSet& cfg);

// The text of a string literal as written in Rust source (quotes included),
// escapes resolved; the literal itself when it is not a plain string.
std::string string_value(const std::string& literal);

}  // namespace iofwd::expand
