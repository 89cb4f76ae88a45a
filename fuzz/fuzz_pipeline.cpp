// Fuzz target: arbitrary bytes through the lexer, the C ABI and all four I/O
// derives, with the invariants that must hold for every input.
//
// The bytes are lexed as the item that carries the derive. When they lex, the
// tokens are flattened the way the Rust bridge flattens the compiler's stream
// (entry i gets span handle i + 1) and handed to each derive's C entry point,
// so the bridge's checks and conversions run exactly as inside the compiler.
// The four trait definitions are the crate's own, so no input may abort.
// `$[ … ]` in the input stands for an invisible group (see invariants.h).
#include <cstdint>
#include <string>
#include <string_view>

#include "invariants.h"
#include "io_forward/bridge.h"
#include "io_traits.h"
#include "tokens/lexer.h"

namespace {

using iofwd::fuzz::fail;
using iofwd::fuzz::Outcome;

Outcome run(const char* derive, void (*entry)(const iofwd_stream*, iofwd_output*),
            const iofwd::bridge::HostStream& flat) {
  const iofwd_stream input = flat.view();
  iofwd_output out{};
  entry(&input, &out);
  Outcome o = iofwd::fuzz::check_output(derive, out, flat, iofwd::fuzz::ImplCheck::Grammar);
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
  iofwd::Result<iofwd::tokens::TokenStream> lexed = iofwd::tokens::lex(text);
  if (!lexed) return 0;
  iofwd::fuzz::check_reprints("lexer", *lexed);

  const iofwd::bridge::HostStream flat =
      iofwd::fuzz::flatten(iofwd::fuzz::mark_invisible_groups(*lexed));
  struct Derive {
    const char* name;
    void (*entry)(const iofwd_stream*, iofwd_output*);
  };
  static constexpr Derive kDerives[] = {
      {"Read", iofwd_derive_read},
      {"Write", iofwd_derive_write},
      {"Seek", iofwd_derive_seek},
      {"BufRead", iofwd_derive_buf_read},
  };
  Outcome first;
  for (size_t i = 0; i < sizeof kDerives / sizeof kDerives[0]; ++i) {
    Outcome o = run(kDerives[i].name, kDerives[i].entry, flat);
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
