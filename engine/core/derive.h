// One derive invocation: what it reads, what it owns, and the pipeline every
// derive runs.
//
// A Derive holds the host's array, an arena for everything the derive makes
// and the output buffer. Problems with the user's input are errors, turned
// into compile-error tokens; a fault that no input can cause is an abort, a
// value set here and handed to the host as the derive's failure. Nothing is
// thrown: the C entry points return whatever the derive produced.
#pragma once

#include "enum_data.h"

namespace iofwd {

// The crate a compile error names `compile_error!` through. The error's
// tokens carry the user's spans, so its path resolves in the user's edition:
// `::std` is in every edition's crate root, `::core` is not in 2015's. The
// derives of std's and the async crates' traits need std anyway; the text
// entry point serves traits that no_std crates derive too.
enum class ErrorCrate : uint8_t { kStd, kCore };

struct Derive {
  const Token* input;
  size_t input_len;
  Arena arena;
  TokenBuf out;
  Str abort;  // set (ptr non-null) once the derive has aborted
  ErrorCrate error_crate;
};

// Ends the derive with `message`, which is copied. The first abort wins.
void derive_abort(Derive* d, const char* message, size_t len);
inline bool derive_aborted(const Derive& d) { return d.abort.ptr != nullptr; }

// An identifier the engine makes, on the call site: `prefix` then `suffix`,
// in the derive's arena; null without memory.
const Token* made_ident(Derive* d, Str prefix, Str suffix);

namespace detail {

// A derive's expansion step: given the validated enum, writes its output into
// `d->out`, or aborts `d`. `context` is the caller's.
using ExpansionStep = void (*)(Derive* d, const ast::EnumData& data, const void* context);

// Parses the input as one enum and nothing more, then runs `step` on it;
// unfit input gives the error's compile-error tokens instead, and `step`
// never runs.
void parse_input(Derive* d, ExpansionStep step, const void* context);

// `::std::compile_error! { "message" }` (`::core` for ErrorCrate::kCore):
// the first seven tokens carry the error's start span, the brace group and
// its literal the end span, so the compiler underlines exactly start..end.
void to_compile_error(Derive* d, const Error& error);

// A whole derive behind a C entry point: checks the host's array, runs
// parse_input with `step`, and fills `out` with the tokens or the abort;
// compile errors name `compile_error!` through `error_crate`.
void run_derive(const Token* tokens, size_t len, ExpansionStep step, const void* context,
                iofwd_output* out, ErrorCrate error_crate = ErrorCrate::kStd);

// An attribute macro's expansion step: `args` are the attribute's arguments
// and `item` the item it stands on, both whole trees of the host's array.
using AttributeStep = void (*)(Derive* d, Range args, Range item);

// A whole attribute macro behind a C entry point: the host's array holds the
// arguments (`args_len` entries) followed by the item; checks it, runs
// `step`, and fills `out` with the tokens or the abort.
void run_attribute(const Token* tokens, size_t args_len, size_t len, AttributeStep step,
                   iofwd_output* out);

// Fills `out` with an abort whose static `message` is all there is: for a
// caller's fault found before a derive starts.
void abort_output(iofwd_output* out, const char* message);

}  // namespace detail
}  // namespace iofwd
