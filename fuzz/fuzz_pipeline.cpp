// Fuzz target: arbitrary bytes through the lexer, the C ABI and all four I/O
// derives, with the invariants that must hold for every input.
//
// The bytes are lexed as the item that carries the derive. When they lex, the
// tokens are flattened the way the Rust bridge flattens the compiler's stream
// (entry i gets span handle i + 1) and handed to each derive's C entry point,
// so the bridge's checks and conversions run exactly as inside the compiler.
// Every violation prints what broke and aborts, which libFuzzer records as a
// crash; the same function serves the replay driver of the regression corpus.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/host_stream.h"
#include "io_forward/bridge.h"
#include "io_traits.h"
#include "tokens/lexer.h"
#include "tokens/printer.h"
#include "tokens/token.h"

namespace {

using iofwd::tokens::Delimiter;
using iofwd::tokens::Kind;
using iofwd::tokens::Spacing;
using iofwd::tokens::Token;
using iofwd::tokens::TokenStream;

// Inputs larger than any enum a user writes by hand only slow the search down.
constexpr size_t kMaxInput = 64 * 1024;

[[noreturn]] void fail(const char* derive, const std::string& what) {
  std::fprintf(stderr, "invariant broken (%s): %s\n", derive, what.c_str());
  std::fflush(stderr);
  std::abort();
}

// Kind, shape, text, character, delimiter and spacing; spans are not compared.
bool same_shape(const Token& a, const Token& b) {
  if (a.kind != b.kind || a.size != b.size) return false;
  switch (a.kind) {
    case Kind::Group:
      return a.delimiter == b.delimiter;
    case Kind::Punct:
      return a.punct == b.punct && a.spacing == b.spacing;
    case Kind::Ident:
    case Kind::Literal:
      return a.text == b.text;
  }
  return false;
}

// The same trees with Joint kept only where it means something: before more
// punctuation on the same level that is not the `'` of a lifetime, and on the
// `'` of a lifetime itself. The compiler's lexer reports Joint nowhere else
// (to it a lifetime is one token, not punctuation), and a Joint elsewhere
// changes nothing. The engine leaves such Joints where it moves tokens: a
// return type's `>` that was joint to the trait definition's `;` now precedes
// the method body, and a generic parameter's `,` that was joint to a `#` may
// precede a lifetime once lifetimes are sorted first.
std::vector<Token> meaningful_spacing(const TokenStream& s) {
  std::vector<Token> t = s.tokens();
  std::vector<size_t> ends;  // one past each open group
  for (size_t i = 0; i < t.size(); ++i) {
    while (!ends.empty() && ends.back() == i) ends.pop_back();
    const size_t level_end = ends.empty() ? t.size() : ends.back();
    if (t[i].is_group()) ends.push_back(i + 1 + t[i].size);
    if (t[i].spacing == Spacing::Joint && !t[i].is_punct('\'')) {
      const bool lifetime_next =
          i + 2 < level_end && t[i + 1].is_joint('\'') && t[i + 2].is_ident();
      const bool punct_next = i + 1 < level_end && t[i + 1].is_punct() && !lifetime_next;
      if (!punct_next) t[i].spacing = Spacing::Alone;
    }
  }
  return t;
}

// The first entry at which the two streams differ, or -1.
long first_difference(const TokenStream& a, const TokenStream& b) {
  const std::vector<Token> x = meaningful_spacing(a);
  const std::vector<Token> y = meaningful_spacing(b);
  for (size_t i = 0; i < x.size() && i < y.size(); ++i)
    if (!same_shape(x[i], y[i])) return static_cast<long>(i);
  return x.size() == y.size() ? -1 : static_cast<long>(std::min(x.size(), y.size()));
}

// Printing must give text that lexes back to the same trees.
void check_reprints(const char* derive, const TokenStream& stream) {
  const std::string text = iofwd::tokens::print(stream);
  iofwd::Result<TokenStream> again = iofwd::tokens::lex(text);
  if (!again)
    fail(derive, "printed text does not lex: " + again.error().first().text + "\n" + text);
  const long at = first_difference(stream, *again);
  if (at >= 0)
    fail(derive, "printed text lexes to other tokens at entry " + std::to_string(at) + "\n" + text);
}

// The lexed input as the Rust bridge flattens the compiler's stream: entry i
// gets span handle i + 1.
iofwd::bridge::HostStream flatten(const TokenStream& stream) {
  iofwd::bridge::HostStream flat = iofwd::bridge::to_host(stream);
  for (size_t i = 0; i < flat.tokens.size(); ++i)
    flat.tokens[i].span = static_cast<uint32_t>(i + 1);
  return flat;
}

// Reads the engine's output back, whose span handles must all be ones the
// engine was given.
TokenStream unflatten(const char* derive, const iofwd_stream& s, size_t input_len) {
  for (size_t i = 0; i < s.len; ++i)
    if (s.tokens[i].span > input_len) fail(derive, "output carries a span handle it was not given");
  return iofwd::bridge::from_host(s, "output");
}

bool is_punct(const Token& t, char c, Spacing s) {
  return t.kind == Kind::Punct && t.punct == c && t.spacing == s;
}

// `::core::compile_error! { "…" }`, exactly: nine entries in eight trees.
bool is_compile_error(const TokenStream& s) {
  const std::vector<Token>& t = s.tokens();
  return t.size() == 9 && is_punct(t[0], ':', Spacing::Joint) &&
         is_punct(t[1], ':', Spacing::Alone) && t[2].is_ident("core") &&
         is_punct(t[3], ':', Spacing::Joint) && is_punct(t[4], ':', Spacing::Alone) &&
         t[5].is_ident("compile_error") && is_punct(t[6], '!', Spacing::Alone) &&
         t[7].is_group(Delimiter::Brace) && t[7].size == 1 && t[8].is_literal() &&
         t[8].text.size() >= 2 && t[8].text.front() == '"' && t[8].text.back() == '"' &&
         t[7].span == t[8].span;
}

// One impl item: `#[automatically_derived] impl`, a header without `;` on the
// top level, and the brace group of its body last. Returns what is wrong, or
// nullptr.
const char* impl_problem(const TokenStream& s) {
  iofwd::tokens::Cursor c = s.cursor();
  if (c.eof() || !c->is_punct('#')) return "output is neither an error nor an attribute";
  c = c.next();
  if (c.eof() || !c->is_group(Delimiter::Bracket) || c.inner().count() != 1 ||
      !c.inner()->is_ident("automatically_derived"))
    return "the impl does not start with #[automatically_derived]";
  c = c.next();
  if (c.eof() || !c->is_ident("impl")) return "no `impl` after the attribute";
  iofwd::tokens::Cursor last = c;
  for (; !c.eof(); c = c.next()) {
    if (c->is_punct(';')) return "more than one item in the output";
    last = c;
  }
  if (!last->is_group(Delimiter::Brace)) return "the impl does not end with its body";
  return nullptr;
}

struct Outcome {
  bool error = false;
  std::string message;  // the literal of the compile error
};

Outcome run(const char* derive, void (*entry)(const iofwd_stream*, iofwd_output*),
            const iofwd::bridge::HostStream& flat) {
  const iofwd_stream input = flat.view();
  iofwd_output out{};
  entry(&input, &out);
  if (out.abort_message != nullptr)
    fail(derive, "aborted on user input: " + std::string(out.abort_message, out.abort_message_len));
  TokenStream result = unflatten(derive, out.stream, flat.tokens.size());
  iofwd_output_free(&out);
  if (out.internal != nullptr || out.stream.tokens != nullptr)
    fail(derive, "iofwd_output_free left the output set");

  Outcome outcome;
  if (is_compile_error(result)) {
    outcome.error = true;
    outcome.message = result.tokens()[8].text;
  } else if (const char* problem = impl_problem(result)) {
    fail(derive, std::string(problem) + ":\n" + iofwd::tokens::print(result));
  }
  check_reprints(derive, result);
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return -1;  // not added to the corpus
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  iofwd::Result<TokenStream> lexed = iofwd::tokens::lex(text);
  if (!lexed) return 0;
  check_reprints("lexer", *lexed);

  const iofwd::bridge::HostStream flat = flatten(*lexed);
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
    } else if (o.error != first.error || o.message != first.message) {
      fail(kDerives[i].name,
           "answers differently from Read: " + (o.error ? o.message : std::string("an impl")) +
               " vs " + (first.error ? first.message : std::string("an impl")));
    }
  }
  return 0;
}
