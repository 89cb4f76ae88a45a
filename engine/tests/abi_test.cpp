// The C ABI boundary: host arrays that cannot be trusted, tokens crossing both
// ways with their spans and sources, errors as tokens, aborts as messages,
// and what freeing leaves behind.
#include "io_forward/abi.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/derive.h"
#include "host_arrays.h"
#include "test_support.h"

namespace iofwd {
namespace {

using testing::Expansion;
using testing::HostArrays;
using text::TokenStream;

// `enum E { A(u8), B(u16) }`: entries 0 enum, 1 E, 2 {, 3 A, 4 (, 5 u8, 6 `,`,
// 7 B, 8 (, 9 u16.
HostArrays valid_enum() {
  HostArrays h;
  h.ident("enum").ident("E").open_group(IOFWD_BRACE);
  h.ident("A").open_group(IOFWD_PARENTHESIS).ident("u8").close_group();
  h.punct(',');
  h.ident("B").open_group(IOFWD_PARENTHESIS).ident("u16").close_group();
  h.close_group();
  return h;
}

// Whether a step ran, and what it writes when it does.
struct StepContext {
  mutable bool ran = false;
  std::function<void(Derive*)> write;
};

void test_step(Derive* d, const ast::EnumData&, const void* context) {
  const StepContext& c = *static_cast<const StepContext*>(context);
  c.ran = true;
  if (c.write) c.write(d);
}

Expansion run_step(const iofwd_token* tokens, size_t len, const StepContext& context,
                   ErrorCrate error_crate = ErrorCrate::kStd) {
  iofwd_output out{};
  detail::run_derive(tokens, len, test_step, &context, &out, error_crate);
  return testing::take_output(&out);
}

const char kTrait[] = "trait Tr { fn f(&self, n: u8); }";

Expansion derive_trait(const iofwd_token* tokens, size_t len) {
  iofwd_output out{};
  iofwd_derive_trait(tokens, len, "Tr", 2, kTrait, std::strlen(kTrait), nullptr, nullptr, 0, &out);
  return testing::take_output(&out);
}

// Every entry point that takes a host's array, and the crate its compile
// errors name `compile_error!` through.
struct EntryPoint {
  const char* name;
  Expansion (*run)(const iofwd_token*, size_t);
  ErrorCrate error_crate;
};

template <uint32_t Which>
Expansion run_numbered(const iofwd_token* tokens, size_t len) {
  iofwd_output out{};
  iofwd_derive(Which, tokens, len, &out);
  return testing::take_output(&out);
}

const EntryPoint kEntryPoints[] = {
#define IOFWD_DERIVE(id, name, ...) {#name, run_numbered<IOFWD_DERIVE_##id>, ErrorCrate::kStd},
#include "io_forward/derives.def"
#undef IOFWD_DERIVE
    {"trait", derive_trait, ErrorCrate::kCore},
};

TEST(Abi, RefusesADeriveOfNoNumber) {
  const HostArrays h = valid_enum();
  for (uint32_t which : {static_cast<uint32_t>(IOFWD_DERIVE_COUNT), UINT32_MAX}) {
    SCOPED_TRACE(which);
    iofwd_output out{};
    iofwd_derive(which, h.data(), h.size(), &out);
    EXPECT_EQ(testing::take_output(&out).abort, "io-forward: no derive of that number");
  }
}

TEST(Abi, RejectsMalformedInputArrays) {
  struct Malformed {
    const char* name;
    void (*damage)(HostArrays&);
    const char* message;
  };
  const Malformed cases[] = {
      {"unknown kind", [](HostArrays& h) { h.tokens[0].kind = 5; },
       "io-forward: malformed input token array: entry 0 has an unknown kind"},
      {"run marker", [](HostArrays& h) { h.tokens[0].kind = IOFWD_RUN; },
       "io-forward: malformed input token array: entry 0 is a run marker, which only an output "
       "holds"},
      {"unknown delimiter", [](HostArrays& h) { h.tokens[2].delimiter = 4; },
       "io-forward: malformed input token array: entry 2 has an unknown delimiter"},
      {"group past the end", [](HostArrays& h) { h.tokens[2].size = 8; },
       "io-forward: malformed input token array: entry 2 is a group that overruns its parent"},
      {"group past its parent's end",
       [](HostArrays& h) {
         h.tokens[2].size = 6;  // the brace now ends after entry 8, the second `(`
       },
       "io-forward: malformed input token array: entry 8 is a group that overruns its parent"},
      {"inner group past its parent", [](HostArrays& h) { h.tokens[4].size = 6; },
       "io-forward: malformed input token array: entry 4 is a group that overruns its parent"},
      {"letter as punctuation", [](HostArrays& h) { h.tokens[6].punct = 'a'; },
       "io-forward: malformed input token array: entry 6 is not a punctuation character"},
      {"NUL as punctuation", [](HostArrays& h) { h.tokens[6].punct = 0; },
       "io-forward: malformed input token array: entry 6 is not a punctuation character"},
      {"delimiter as punctuation", [](HostArrays& h) { h.tokens[6].punct = '('; },
       "io-forward: malformed input token array: entry 6 is not a punctuation character"},
      {"unknown spacing", [](HostArrays& h) { h.tokens[6].spacing = 2; },
       "io-forward: malformed input token array: entry 6 has an unknown spacing"},
      {"empty identifier", [](HostArrays& h) { h.tokens[1].text_len = 0; },
       "io-forward: malformed input token array: entry 1 has empty text"},
      {"identifier without text", [](HostArrays& h) { h.tokens[9].text = nullptr; },
       "io-forward: malformed input token array: entry 9 has no text"},
      {"literal without text",
       [](HostArrays& h) {
         h.tokens[5].kind = IOFWD_LITERAL;
         h.tokens[5].text = nullptr;
       },
       "io-forward: malformed input token array: entry 5 has no text"},
      {"leaf with contents", [](HostArrays& h) { h.tokens[3].size = 1; },
       "io-forward: malformed input token array: entry 3 is not a group but has contents"},
  };
  for (const Malformed& c : cases) {
    SCOPED_TRACE(c.name);
    HostArrays h = valid_enum();
    c.damage(h);
    const StepContext context;
    Expansion e = run_step(h.data(), h.size(), context);
    EXPECT_EQ(e.abort, c.message);
    EXPECT_TRUE(e.stream.empty());
    EXPECT_FALSE(context.ran);
    for (const EntryPoint& entry : kEntryPoints) {
      SCOPED_TRACE(entry.name);
      Expansion from_entry = entry.run(h.data(), h.size());
      EXPECT_EQ(from_entry.abort, c.message);
      EXPECT_TRUE(from_entry.stream.empty());
    }
  }
}

TEST(Abi, RejectsMissingArrays) {
  const HostArrays h = valid_enum();
  struct Case {
    const char* name;
    const iofwd_token* tokens;
    size_t len;
    const char* message;
  };
  const Case cases[] = {
      {"no tokens", nullptr, 1, "io-forward: input stream without its token array"},
      // The length is checked before a single entry is read.
      {"too many tokens", h.data(), UINT32_MAX, "io-forward: the input has too many tokens"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const EntryPoint& entry : kEntryPoints) {
      SCOPED_TRACE(entry.name);
      EXPECT_EQ(entry.run(c.tokens, c.len).abort, c.message);
    }
  }
  // No tokens at all is an empty input: the user's error, not an abort.
  for (const EntryPoint& entry : kEntryPoints) {
    SCOPED_TRACE(entry.name);
    Expansion e = entry.run(nullptr, 0);
    EXPECT_FALSE(e.aborted);
    ASSERT_EQ(e.stream.size(), 9u);
    EXPECT_EQ(text::view(e.stream[8]), "\"unexpected end of input, expected `enum`\"");
  }
  // Without an output there is nowhere to write, and nothing happens.
  for (uint32_t which = 0; which <= IOFWD_DERIVE_COUNT; ++which)
    iofwd_derive(which, h.data(), h.size(), nullptr);
  iofwd_derive_trait(h.data(), h.size(), "Tr", 2, kTrait, std::strlen(kTrait), nullptr, nullptr, 0,
                     nullptr);
}

TEST(Abi, ReturnsEveryTokenShapeWithItsSpanAndSource) {
  // What a step may write: copies of input trees, which say where they came
  // from, and made tokens on the call site or on an input span, which do not;
  // nested, empty and invisible groups; raw identifiers, joint punctuation,
  // literals whose text is not ASCII.
  const HostArrays h = valid_enum();
  StepContext context;
  static const char kLiteral[] = "r#\"caf\xc3\xa9 \\n\"#";
  context.write = [&](Derive* d) {
    TokenBuf* out = &d->out;
    buf_punct(out, '#', IOFWD_ALONE);
    const size_t attr = buf_open(out, IOFWD_BRACKET);
    buf_ident(out, "doc");
    buf_punct(out, '=', IOFWD_ALONE);
    buf_literal(out, Str{kLiteral, sizeof kLiteral - 1});
    buf_close(out, attr);
    buf_ident(out, "r#type", 2);
    buf_op(out, "::", 7);
    buf_copy(out, tree_of(&d->input[7]));  // `B`
    const size_t outer = buf_open(out, IOFWD_BRACE, 3);
    const size_t none = buf_open(out, IOFWD_NONE);
    buf_copy(out, tree_of(&d->input[8]));  // `(u16)`
    buf_close(out, none);
    buf_punct(out, '\'', IOFWD_JOINT);
    buf_ident(out, "a");
    buf_close(out, outer);
    buf_close(out, buf_open(out, IOFWD_BRACKET));
  };
  Expansion e = run_step(h.data(), h.size(), context);
  ASSERT_FALSE(e.aborted) << e.abort;

  TokenStream expected;
  expected.push_punct('#', IOFWD_ALONE);
  const size_t attr = expected.open_group(IOFWD_BRACKET);
  expected.push_ident("doc");
  expected.push_punct('=', IOFWD_ALONE);
  expected.push_literal(kLiteral);
  expected.close_group(attr);
  expected.push_ident("r#type", 2);
  expected.push_op("::", 7);
  expected.push_ident("B", 8);
  const size_t outer = expected.open_group(IOFWD_BRACE, 3);
  const size_t none = expected.open_group(IOFWD_NONE);
  const size_t paren = expected.open_group(IOFWD_PARENTHESIS, 9);
  expected.push_ident("u16", 10);
  expected.close_group(paren);
  expected.close_group(none);
  expected.push_punct('\'', IOFWD_JOINT);
  expected.push_ident("a");
  expected.close_group(outer);
  expected.close_group(expected.open_group(IOFWD_BRACKET));
  EXPECT_TRUE(e.stream == expected) << text::print(e.stream);

  // Only the copies carry a source: 1 + their input index, whatever span a
  // made token has.
  std::vector<uint32_t> sources(expected.size(), 0);
  sources[8] = 8;    // `B`
  sources[11] = 9;   // `(`
  sources[12] = 10;  // `u16`
  ASSERT_EQ(e.stream.size(), sources.size());
  for (size_t i = 0; i < sources.size(); ++i) EXPECT_EQ(e.stream[i].source, sources[i]) << i;
}

// A step's abort: the first message wins, it is copied, and no tokens come
// with it.
TEST(Abi, AbortsFromAStepAreMessagesWithoutTokens) {
  const HostArrays h = valid_enum();
  StepContext context;
  context.write = [](Derive* d) {
    buf_ident(&d->out, "written");
    char message[] = "the first abort";
    derive_abort(d, message, std::strlen(message));
    std::memset(message, '?', std::strlen(message));
    derive_abort(d, "the second", 10);
  };
  iofwd_output out{};
  detail::run_derive(h.data(), h.size(), test_step, &context, &out);
  EXPECT_EQ(out.tokens, nullptr);
  EXPECT_EQ(out.len, 0u);
  ASSERT_NE(out.abort_message, nullptr);
  EXPECT_EQ(std::string_view(out.abort_message, out.abort_message_len), "the first abort");
  iofwd_output_free(&out);
  EXPECT_EQ(out.abort_message, nullptr);
  EXPECT_EQ(out.internal, nullptr);
}

TEST(Abi, GivesParseErrorsAsTokensAtTheInputSpans) {
  // `struct S;`: the error is all on `struct`, handle 1.
  HostArrays s;
  s.ident("struct").ident("S").punct(';');
  // `enum E { A(u8) = 1 + 2 }`: the discriminant runs from `1` (handle 8) to
  // `2` (handle 10).
  HostArrays d;
  d.ident("enum").ident("E").open_group(IOFWD_BRACE);
  d.ident("A").open_group(IOFWD_PARENTHESIS).ident("u8").close_group();
  d.punct('=').literal("1").punct('+').literal("2").close_group();
  struct Case {
    const char* name;
    const HostArrays& input;
    uint32_t start;
    uint32_t end;
    const char* literal;
  };
  const Case cases[] = {
      {"struct", s, 1, 1, "\"expected `enum`\""},
      {"discriminant", d, 8, 10, "\"may not be used on enums with discriminants\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const EntryPoint& entry : kEntryPoints) {
      SCOPED_TRACE(entry.name);
      const StepContext context;
      Expansion step_output = run_step(c.input.data(), c.input.size(), context, entry.error_crate);
      EXPECT_FALSE(context.ran);
      Expansion e = entry.run(c.input.data(), c.input.size());
      ASSERT_FALSE(e.aborted) << e.abort;
      EXPECT_TRUE(e.stream == step_output.stream);
      const std::vector<Token>& t = e.stream.tokens();
      ASSERT_EQ(t.size(), 9u);
      for (size_t i = 0; i < 7; ++i) EXPECT_EQ(t[i].span, c.start) << i;
      EXPECT_TRUE(is_ident(t[2], entry.error_crate == ErrorCrate::kCore ? "core" : "std"));
      EXPECT_TRUE(is_ident(t[5], "compile_error"));
      EXPECT_TRUE(is_group(t[7], IOFWD_BRACE));
      EXPECT_EQ(t[7].span, c.end);
      EXPECT_EQ(t[8].span, c.end);
      EXPECT_EQ(text::view(t[8]), c.literal);
      // Made on the input's spans, but copies of nothing.
      for (const Token& tok : t) EXPECT_EQ(tok.source, 0u);
    }
  }
}

// What a host may rely on in any output: groups within their parents, known
// kinds, texts on every identifier and literal, sources inside the input and
// naming an entry equal to the copy, and a copied group copied whole.
std::string output_problem(const Expansion& e, const HostArrays& input) {
  const std::vector<Token>& t = e.stream.tokens();
  std::vector<size_t> ends;
  for (size_t i = 0; i < t.size(); ++i) {
    while (!ends.empty() && ends.back() == i) ends.pop_back();
    const size_t limit = ends.empty() ? t.size() : ends.back();
    if (t[i].kind > IOFWD_LITERAL) return "entry " + std::to_string(i) + " has an unknown kind";
    if (is_group(t[i])) {
      if (t[i].size > limit - i - 1) return "entry " + std::to_string(i) + " overruns its parent";
      ends.push_back(i + 1 + t[i].size);
    } else if (t[i].size != 0) {
      return "leaf " + std::to_string(i) + " has contents";
    }
    if ((is_ident(t[i]) || is_literal(t[i])) && t[i].text_len == 0)
      return "entry " + std::to_string(i) + " has no text";
    if (t[i].source == 0) continue;
    if (t[i].source > input.size()) return "entry " + std::to_string(i) + " names no input";
    const Token& original = input.tokens[t[i].source - 1];
    if (!text::same_token(t[i], original))
      return "entry " + std::to_string(i) + " differs from the input it names";
    if (is_group(t[i]))
      for (uint32_t k = 1; k <= t[i].size; ++k)
        if (t[i + k].source != t[i].source + k)
          return "group " + std::to_string(i) + " is not copied whole";
  }
  return std::string();
}

// Through every entry point, on an enum that exercises every copy: every
// copied token names its original, and only copies name one.
TEST(Abi, SourcesNameTheCopiedInputEntriesAndOnlyThose) {
  // `enum E<T> where T: Send { A(T), B(Vec<u8>) }`
  HostArrays h;
  h.ident("enum").ident("E").punct('<').ident("T").punct('>');
  h.ident("where").ident("T").punct(':').ident("Send");
  h.open_group(IOFWD_BRACE);
  h.ident("A").open_group(IOFWD_PARENTHESIS).ident("T").close_group().punct(',');
  h.ident("B").open_group(IOFWD_PARENTHESIS);
  h.ident("Vec").punct('<').ident("u8").punct('>');
  h.close_group().close_group();
  for (const EntryPoint& entry : kEntryPoints) {
    SCOPED_TRACE(entry.name);
    Expansion e = entry.run(h.data(), h.size());
    ASSERT_FALSE(e.aborted) << e.abort;
    EXPECT_EQ(output_problem(e, h), "") << text::print(e.stream);
    size_t copies = 0;
    for (const Token& t : e.stream.tokens()) {
      if (t.source != 0) ++copies;
      // The engine's own words are made, never copied.
      if (is_ident(t, "impl") || is_ident(t, "match") || is_ident(t, "self") ||
          is_ident(t, "automatically_derived") || is_ident(t, "x")) {
        EXPECT_EQ(t.source, 0u) << text::view(t);
      }
      // Every `T` is the user's.
      if (is_ident(t, "T")) {
        EXPECT_NE(t.source, 0u);
      }
    }
    EXPECT_GT(copies, 0u);
  }
}

// What each method's arms share is written once and repeated as runs: the
// head of each variant's arm (the same in every method) and the tail of each
// method's arms (the same for every variant). A run with nothing to share is
// not marked, since a host pays for building each run apart.
TEST(Abi, RepeatsWhatTheArmsShareAsRuns) {
  struct Case {
    const char* name;
    bool read;  // `Read`, or the one-method trait through the text entry point
    const HostArrays* input;
    size_t firsts;
    size_t repeats;
  };
  const HostArrays two_variants = valid_enum();
  HostArrays one_variant;
  one_variant.ident("enum").ident("E").open_group(IOFWD_BRACE);
  one_variant.ident("A").open_group(IOFWD_PARENTHESIS).ident("u8").close_group();
  one_variant.close_group();
  // `Read` has five methods: 2 heads and 5 tails, repeated in 4 more methods
  // and for 1 more variant.
  const Case cases[] = {
      {"two variants, five methods", true, &two_variants, 2 + 5, 2 * 4 + 5 * 1},
      {"two variants, one method", false, &two_variants, 1, 1},
      {"one variant, five methods", true, &one_variant, 1, 4},
      {"one variant, one method", false, &one_variant, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    iofwd_output out{};
    if (c.read)
      iofwd_derive(IOFWD_DERIVE_READ, c.input->data(), c.input->size(), &out);
    else
      iofwd_derive_trait(c.input->data(), c.input->size(), "Tr", 2, kTrait, std::strlen(kTrait),
                         nullptr, nullptr, 0, &out);
    ASSERT_EQ(out.abort_message, nullptr);
    size_t firsts = 0, repeats = 0;
    for (size_t i = 0; i < out.len; ++i) {
      if (out.tokens[i].kind != IOFWD_RUN) continue;
      ++(out.tokens[i].source == 0 ? firsts : repeats);
    }
    EXPECT_EQ(firsts, c.firsts);
    EXPECT_EQ(repeats, c.repeats);
    // Every repeat equals its run, and the copies name the input's entries.
    Expansion e = testing::take_output(&out);
    EXPECT_EQ(output_problem(e, *c.input), "") << text::print(e.stream);
  }
}

TEST(Abi, FreeingResetsTheOutput) {
  iofwd_output_free(nullptr);
  iofwd_output zeroed{};
  iofwd_output_free(&zeroed);
  EXPECT_EQ(zeroed.internal, nullptr);

  const HostArrays h = valid_enum();
  HostArrays broken = valid_enum();
  broken.tokens[0].kind = 9;
  for (const HostArrays* input : {&h, static_cast<const HostArrays*>(&broken)}) {
    iofwd_output o{};
    iofwd_derive(IOFWD_DERIVE_READ, input->data(), input->size(), &o);
    iofwd_output_free(&o);
    EXPECT_EQ(o.tokens, nullptr);
    EXPECT_EQ(o.len, 0u);
    EXPECT_EQ(o.abort_message, nullptr);
    EXPECT_EQ(o.abort_message_len, 0u);
    EXPECT_EQ(o.internal, nullptr);
    iofwd_output_free(&o);  // a second free of the reset output is harmless
  }
}

TEST(Abi, DeriveTraitChecksItsArguments) {
  const HostArrays h = valid_enum();
  const char* name = "Item";
  const char* null_name = nullptr;
  const size_t len = 4;
  struct Case {
    const char* name;
    const iofwd_token* tokens;
    size_t n_tokens;
    const char* path;
    const char* definition;
    const char* const* assoc_names;
    const size_t* assoc_lens;
    size_t n_assoc;
    const char* message;
  };
  const Case cases[] = {
      {"null path", h.data(), h.size(), nullptr, "trait T { fn f(&self); }", nullptr, nullptr, 0,
       "io-forward: null trait path"},
      {"null definition", h.data(), h.size(), "::T", nullptr, nullptr, nullptr, 0,
       "io-forward: null trait definition"},
      {"null names", h.data(), h.size(), "::T", "trait T { fn f(&self); }", nullptr, &len, 1,
       "io-forward: null associated type names"},
      {"null lengths", h.data(), h.size(), "::T", "trait T { fn f(&self); }", &name, nullptr, 1,
       "io-forward: null associated type names"},
      {"null name", h.data(), h.size(), "::T", "trait T { fn f(&self); }", &null_name, &len, 1,
       "io-forward: null associated type name"},
      // The arguments are checked before the input is read.
      {"null path and no input array", nullptr, 1, nullptr, "trait T {}", nullptr, nullptr, 0,
       "io-forward: null trait path"},
      {"definition that does not parse", h.data(), h.size(), "::T", "trait T {", nullptr, nullptr,
       0, "unclosed delimiter: `{`"},
      {"valid arguments", h.data(), h.size(), "::T", "trait T {}", nullptr, nullptr, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    iofwd_output out{};
    // The lengths claim text even where the pointers are null.
    iofwd_derive_trait(c.tokens, c.n_tokens, c.path, 3, c.definition,
                       c.definition ? std::strlen(c.definition) : 9, c.assoc_names, c.assoc_lens,
                       c.n_assoc, &out);
    Expansion e = testing::take_output(&out);
    if (c.message != nullptr) {
      EXPECT_EQ(e.abort, c.message);
      EXPECT_TRUE(e.stream.empty());
    } else {
      EXPECT_FALSE(e.aborted) << e.abort;
    }
  }
}

}  // namespace
}  // namespace iofwd
