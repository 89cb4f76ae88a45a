// Fuzz target: arbitrary bytes through the lexer, the C ABI and all four I/O
// derives, with the invariants that must hold for every input.
//
// The bytes are lexed as the item that carries the derive. When they lex, the
// tokens get the span handles the Rust side gives the compiler's stream
// (entry i carries i + 1) and go as they are to each derive's C entry point,
// so the engine checks and reads the array exactly as inside the compiler.
// The four trait definitions are the crate's own, so no input may abort.
// `$[ … ]` in the input stands for an invisible group (see invariants.h).
#include <cstdint>
#include <string>
#include <string_view>

#include "invariants.h"
#include "io_forward/abi.h"
#include "text/lexer.h"

namespace {

using iofwd::fuzz::fail;
using iofwd::fuzz::Outcome;

using Entry = void (*)(const iofwd_token*, size_t, iofwd_output*);

Outcome run(const char* derive, Entry entry, const iofwd::text::TokenStream& input) {
  iofwd_output out{};
  entry(input.tokens().data(), input.size(), &out);
  Outcome o = iofwd::fuzz::check_output(derive, out, input, iofwd::fuzz::ImplCheck::Grammar);
  if (o.kind == Outcome::Abort) fail(derive, "aborted on user input: " + o.message);
  return o;
}

std::string describe(const Outcome& o) {
  return o.kind == Outcome::Error ? o.message : std::string("an impl");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > iofwd::fuzz::kMaxInput) return -1;  // not added to the corpus
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  iofwd::text::Result<iofwd::text::TokenStream> lexed = iofwd::text::lex(text);
  if (!lexed) return 0;
  iofwd::fuzz::check_reprints("lexer", *lexed);

  const iofwd::text::TokenStream input =
      iofwd::fuzz::with_entry_spans(iofwd::fuzz::mark_invisible_groups(*lexed));
  struct Derive {
    const char* name;
    Entry entry;
  };
  static constexpr Derive kDerives[] = {
      {"Read", iofwd_derive_read},
      {"Write", iofwd_derive_write},
      {"Seek", iofwd_derive_seek},
      {"BufRead", iofwd_derive_buf_read},
  };
  Outcome first;
  for (size_t i = 0; i < sizeof kDerives / sizeof kDerives[0]; ++i) {
    Outcome o = run(kDerives[i].name, kDerives[i].entry, input);
    // Every derive validates the same enum with the same rules, and none of
    // the four trait definitions can add an error of its own.
    if (i == 0) {
      first = o;
    } else if (o.kind != first.kind || o.message != first.message) {
      fail(kDerives[i].name,
           "answers differently from Read: " + describe(o) + " vs " + describe(first));
    }
  }
  return 0;
}
