// Fuzz target: arbitrary traits through trait forwarding's three entry
// points, the way the compiler would hand them over.
//
// The input's first line is the arguments of `#[io_forward::forwardable]`
// (empty, `remote = path`, or anything), the rest the item it stands on.
// The item goes through the attribute; then, as the trait's macro would hand
// it on, as the definition of `__forward` on a few fixed enums; and the
// first line goes into a `#[forward(…)]` of an enum through the derive, and
// into the path that `__forward` is handed where a trait has no macro.
// Whatever the input, nothing may crash, leak or hang, and every output
// must be a well-formed array whose copies are exact and whose printed text
// lexes back to the same tokens.
#include <cstdint>
#include <string>
#include <string_view>

#include "invariants.h"
#include "io_forward/abi.h"
#include "text/lexer.h"

namespace {

constexpr std::string_view kEnums[] = {
    "enum E { A(u8), B(::std::vec::Vec<u8>) }",
    "pub(crate) enum G<'a, T: ?Sized + 'a, U> where U: Clone "
    "{ #[forward(Tr, with = m)] A(&'a mut T), B(U), C(Box<G<'a, T, U>>) }",
    "#[forward(Tr, bound(T: Clone,))] enum B<T> { A(T) }",
    "enum Bad { A, B(u8) }",
};

// Lexes `text` with entry spans; false when it does not lex, which the
// compiler would have refused before any macro saw it.
bool lex_input(const std::string& text, iofwd::text::TokenStream* out) {
  iofwd::text::Result<iofwd::text::TokenStream> lexed = iofwd::text::lex(text);
  if (!lexed) return false;
  *out = iofwd::fuzz::with_entry_spans(*lexed);
  return true;
}

// The attribute and the derive take the user's input: no input may make
// them give up. `__forward` aborts on input no trait's macro writes, which a
// `]` in the item can make of the text here.
void check_no_abort(const char* name, const iofwd::fuzz::Outcome& outcome) {
  if (outcome.kind == iofwd::fuzz::Outcome::Abort)
    iofwd::fuzz::fail(name, "aborted: " + outcome.message);
}

void run(const char* name, void (*entry)(const iofwd_token*, size_t, iofwd_output*),
         const std::string& text, bool may_abort) {
  iofwd::text::TokenStream input;
  if (!lex_input(text, &input)) return;
  iofwd_output out{};
  entry(input.tokens().data(), input.size(), &out);
  const iofwd::fuzz::Outcome outcome =
      iofwd::fuzz::check_output(name, out, input, iofwd::fuzz::ImplCheck::Items, "std");
  if (!may_abort) check_no_abort(name, outcome);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > iofwd::fuzz::kMaxInput) return -1;  // not added to the corpus
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  const size_t newline = all.find('\n');
  const std::string args(all.substr(0, newline));
  const std::string item(newline == std::string_view::npos ? std::string_view()
                                                           : all.substr(newline + 1));

  // The attribute: its arguments and the item in one array.
  iofwd::text::TokenStream lexed_args;
  iofwd::text::TokenStream attribute;
  if (lex_input(args, &lexed_args) && lex_input(args + "\n" + item, &attribute) &&
      attribute.size() >= lexed_args.size()) {
    iofwd_output out{};
    iofwd_attribute_forwardable(attribute.tokens().data(), lexed_args.size(), attribute.size(),
                                &out);
    iofwd::fuzz::check_output("forwardable", out, attribute, iofwd::fuzz::ImplCheck::Items, "std");
  }
  for (std::string_view e : kEnums) {
    const std::string tail = std::string(" (Tr) ") + std::string(e);
    run("__forward", iofwd_forward, "[" + item + "] [] " + tail, true);
    run("__forward", iofwd_forward, "[" + item + "] [" + args + "]" + tail, true);
  }
  // What the derive's call hands `__forward` where a path has no macro.
  run("__forward", iofwd_forward, "(::io_forward) (" + args + ") " + std::string(kEnums[0]), true);
  run("Forward", iofwd_derive_forward, "#[forward(" + args + ")] " + std::string(kEnums[0]), false);
  run("Forward", iofwd_derive_forward, std::string("#[forward(Tr)] ") + item, false);
  return 0;
}
