// What every fuzz target checks about one derive call through the C ABI.
//
// Each violation prints what broke and aborts, which libFuzzer records as a
// crash; the replay driver runs the same checks over the regression corpora.
#pragma once

#include <string>

#include "io_forward/abi.h"
#include "text/token_stream.h"

namespace iofwd::fuzz {

// Inputs larger than any enum or trait a user writes by hand only slow the
// search down.
constexpr size_t kMaxInput = 64 * 1024;

[[noreturn]] void fail(const char* derive, const std::string& what);

// Printing must give text that lexes back to the same trees, invisible groups
// aside: their contents print inline.
void check_reprints(const char* derive, const text::TokenStream& stream);

// The lexer never makes an invisible group, yet a macro's fragments (`$t:ty`,
// `$v:vis`, `$e:expr`) reach a derive as exactly that: so in fuzz inputs,
// `$[ … ]` stands for one, made here on the brackets' span. The result's
// texts stay in `lexed`, which must outlive it.
text::TokenStream mark_invisible_groups(const text::TokenStream& lexed);

// The lexed input as the Rust side hands over the compiler's stream: entry i
// gets span handle i + 1, so that every span in an output names the input
// entry it came from.
text::TokenStream with_entry_spans(const text::TokenStream& stream);

// What a derive call gave, once checked.
struct Outcome {
  enum Kind { Abort, Error, Impl } kind = Impl;
  std::string message;  // the abort message, or the compile error's literal
  // The output's entries as the engine gave them, `source` included, with
  // their texts; empty for an abort.
  text::TokenStream tokens;
};

// How much of an impl to check: its shape (attribute, `impl`, one item, the
// body last), or also that the engine's own grammar accepts it.
// `Items` is for an attribute's output, which is several items: only what
// every output must be (the array, the copies, the reprinting) is checked.
enum class ImplCheck { Shape, Grammar, Items };

// Whether the trees of `r` are exactly one compile-error invocation through
// `error_crate`, and its message's literal in `message`.
bool compile_error_message(Range r, const char* error_crate, std::string* message);

// Checks and frees `out`, the output of a call on `input` (made by
// with_entry_spans): an abort with a message, or a well-formed array that is
// exactly one compile-error invocation through `error_crate` (`std` or
// `core`) or one impl item that passes `check`;
// span handles only from the input; every entry that says it copies an input
// entry an exact copy of it, a group with all its contents; printed text that
// lexes to the same tokens; nothing left set by iofwd_output_free.
// A derive of one platform (`cfg_then` and `cfg_else` its attributes, not
// empty) writes `#[cfg(…)]`, then its impl, then `#[cfg(not(…))]` and a
// compile error: the outcome is the impl. An unfit enum's error is alone.
Outcome check_output(const char* derive, iofwd_output& out, const text::TokenStream& input,
                     ImplCheck check, const char* error_crate, Range cfg_then = Range{},
                     Range cfg_else = Range{});

}  // namespace iofwd::fuzz
