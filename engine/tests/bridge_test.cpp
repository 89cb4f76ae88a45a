// The C ABI boundary: host arrays that cannot be trusted, tokens crossing both
// ways with their spans, and everything thrown turned into an abort message.
#include "bridge/bridge.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "host_arrays.h"
#include "io_forward/bridge.h"
#include "lib/parse_input.h"

namespace iofwd {
namespace {

using testing::HostArrays;
using tokens::Delimiter;
using tokens::Spacing;
using tokens::Span;
using tokens::TokenStream;

// `enum E { A(u8), B(u16) }`: entries 0 enum, 1 E, 2 {, 3 A, 4 (, 5 u8, 6 `,`,
// 7 B, 8 (, 9 u16.
HostArrays valid_enum() {
  // The expected messages name entries by index, so the order of these calls matters. close_group
  // adds no entry but ends the group's size: the brace at 2 spans entries 3 to 9, size 7, and the
  // parentheses at 4 and 8 have size 1, giving ten entries in total.
  HostArrays h;
  h.ident("enum").ident("E").open_group(IOFWD_BRACE);
  h.ident("A").open_group(IOFWD_PARENTHESIS).ident("u8").close_group();
  h.punct(',');
  h.ident("B").open_group(IOFWD_PARENTHESIS).ident("u16").close_group();
  h.close_group();
  return h;
}

// Frees the output however a test ends.
struct Output {
  // Zeroed from the start, so the destructor may free it even when a test returns before the
  // bridge has filled it.
  iofwd_output out{};
  ~Output() { iofwd_output_free(&out); }
  // Empty stands for "no abort", which is how tests check success. The view points into the
  // output, so it must not be kept after the destructor runs.
  std::string_view message() const {
    return out.abort_message == nullptr
               ? std::string_view()
               : std::string_view(out.abort_message, out.abort_message_len);
  }
};

// The output as engine tokens again, to compare with what a step returned.
TokenStream engine_tokens(const iofwd_output& out) {
  // Rebuilds entry by entry in the same flat order, so a group is followed directly by its
  // contents and needs no closing entry.
  TokenStream s;
  for (size_t i = 0; i < out.stream.len; ++i) {
    const iofwd_token& h = out.stream.tokens[i];
    tokens::Token t;
    t.kind = static_cast<tokens::Kind>(h.kind);
    t.span = Span{h.span};
    // Which fields hold meaning depends on the kind. The others keep the Token defaults, so
    // nothing read from an unrelated field can affect the comparison.
    if (t.is_group()) {
      t.delimiter = static_cast<Delimiter>(h.delimiter);
      t.size = h.size;
    } else if (t.is_punct()) {
      t.punct = static_cast<char>(h.punct);
      t.spacing = static_cast<Spacing>(h.spacing);
    } else {
      // Text is located by a byte offset and length into the one buffer that the whole stream
      // shares, not by a terminator.
      t.text = std::string_view(out.stream.text + h.text_start, h.text_len);
    }
    // The size was already copied from the host entry, so the group goes in as it is, without
    // open_group and close_group.
    s.push_raw(t);
  }
  return s;
}

// One way to spoil the arrays from valid_enum, with the full message expected for it. The message
// is compared whole, so it pins the index of the offending entry as well as the reason.
struct Malformed {
  const char* name;
  std::function<void(HostArrays&)> damage;
  const char* message;
};

TEST(Bridge, RejectsMalformedInputArrays) {
  // Sizes and offsets sit just past a limit where they can. The brace at 2 may hold 7 entries, so
  // 8 would end at 11 in an array of 10. "u16" has 3 bytes and ends the buffer, so length 4 is one
  // too many. UINT32_MAX as a start checks the sum as well: adding 3 in 32 bits would wrap to 2
  // and look in range.
  const Malformed cases[] = {
      {"unknown kind", [](HostArrays& h) { h.tokens[0].kind = 4; },
       "io-forward: malformed input token array: entry 0 has an unknown kind"},
      {"unknown delimiter", [](HostArrays& h) { h.tokens[2].delimiter = 4; },
       "io-forward: malformed input token array: entry 2 has an unknown delimiter"},
      {"group past the end", [](HostArrays& h) { h.tokens[2].size = 8; },
       "io-forward: malformed input token array: entry 2 is a group that overruns its parent"},
      {"group past its parent's end",
       [](HostArrays& h) {
         // The `(` at 8 has size 1 and so reaches entry 9, which still exists in the array. A
         // check against the array's end alone would accept this; it takes the parent's end to
         // find it.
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
      {"text past the buffer",
       [](HostArrays& h) { h.tokens[9].text_len = 4; },  // "u16" is the last text
       "io-forward: malformed input token array: entry 9 has text outside the text buffer"},
      {"text start past the buffer", [](HostArrays& h) { h.tokens[9].text_start = UINT32_MAX; },
       "io-forward: malformed input token array: entry 9 has text outside the text buffer"},
      {"leaf with contents", [](HostArrays& h) { h.tokens[3].size = 1; },
       "io-forward: malformed input token array: entry 3 is not a group but has contents"},
  };
  for (const Malformed& c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew for each case, so one case's damage does not carry over to the next.
    HostArrays h = valid_enum();
    c.damage(h);
    bool ran = false;
    const iofwd_stream in = h.view();
    Output o;
    bridge::run_derive(
        &in,
        [&](ast::EnumData) {
          // Records whether the step was reached. It must stay false, since the arrays have to be
          // refused before anything is parsed from them.
          ran = true;
          return TokenStream();
        },
        &o.out);
    EXPECT_EQ(o.message(), c.message);
    EXPECT_EQ(o.out.stream.len, 0u);
    EXPECT_FALSE(ran);
  }
}

TEST(Bridge, RejectsMissingArrays) {
  const HostArrays h = valid_enum();
  struct Case {
    const char* name;
    iofwd_stream stream;
    // The stream is held by value and cannot itself express a null pointer, so this flag makes the
    // call pass one.
    bool null_stream;
    const char* message;
  };
  // The null pointers come with nonzero lengths, so the stream claims contents that it does not
  // supply.
  const Case cases[] = {
      {"no stream", {}, true, "io-forward: no input stream"},
      {"no tokens",
       {nullptr, 1, h.text.data(), h.text.size()},
       false,
       "io-forward: input stream without its token array"},
      {"no text",
       {h.tokens.data(), h.tokens.size(), nullptr, h.text.size()},
       false,
       "io-forward: input stream without its text buffer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Output o;
    bridge::run_derive(
        c.null_stream ? nullptr : &c.stream, [](ast::EnumData) { return TokenStream(); }, &o.out);
    EXPECT_EQ(o.message(), c.message);
  }
}

TEST(Bridge, ReturnsEveryTokenShapeWithItsSpan) {
  // What a step may produce: copies with input handles, created tokens on the
  // call site, nested and invisible groups, raw identifiers, joint punctuation,
  // literals whose text is not ASCII.
  TokenStream expected;
  expected.push_punct('#', Spacing::Alone);
  // open_group returns the value that the matching close_group needs, so nested groups are closed
  // from the inside out.
  size_t attr = expected.open_group(Delimiter::Bracket);
  expected.push_ident("doc");
  expected.push_punct('=', Spacing::Alone);
  // The accented letter is two bytes in UTF-8. A length counted in characters would cut this text
  // short.
  expected.push_literal("r#\"caf\xc3\xa9 \\n\"#");
  expected.close_group(attr);
  // Tokens given a Span here carry an input handle, while those pushed without one stay on the
  // call site. Mixing the two shows that spans are carried per token.
  expected.push_ident("r#type", Span{2});
  expected.push_op("::", Span{7});
  size_t outer = expected.open_group(Delimiter::Brace, Span{3});
  size_t none = expected.open_group(Delimiter::None);
  size_t inner = expected.open_group(Delimiter::Parenthesis, Span{5});
  expected.push_literal("0x10u8", Span{6});
  expected.close_group(inner);
  expected.close_group(none);
  expected.push_punct('\'', Spacing::Joint);
  expected.push_ident("a");
  expected.close_group(outer);
  // A group of size 0 as the last entry ends exactly at the end of the array, the limit that the
  // overrun check must still accept.
  size_t empty = expected.open_group(Delimiter::Bracket);
  expected.close_group(empty);

  const HostArrays h = valid_enum();
  const iofwd_stream in = h.view();
  Output o;
  bridge::run_derive(
      &in, [&](ast::EnumData) { return expected; }, &o.out);
  ASSERT_EQ(o.message(), "");
  EXPECT_TRUE(engine_tokens(o.out) == expected);
  EXPECT_NE(o.out.internal, nullptr);
}

TEST(Bridge, GivesParseErrorsAsTokensAtTheInputSpans) {
  // `struct S;`: the error is all on `struct`, handle 1.
  HostArrays s;
  s.ident("struct").ident("S").punct(';');
  // `enum E { A(u8) = 1 + 2 }`: the discriminant runs from `1` (handle 8) to
  // `2` (handle 10).
  HostArrays d;
  // Handles start at 1 where entry indexes start at 0, and closing a group uses none: `enum` 1,
  // `E` 2, `{` 3, `A` 4, `(` 5, `u8` 6, `=` 7, `1` 8, `+` 9, `2` 10.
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
    const iofwd_stream in = c.input.view();
    Output o;
    bool ran = false;
    bridge::run_derive(
        &in,
        [&](ast::EnumData) {
          ran = true;
          return TokenStream();
        },
        &o.out);
    // A parse error is an ordinary result made of tokens, not an abort, so the message must be
    // empty even though the step never runs.
    ASSERT_EQ(o.message(), "");
    EXPECT_FALSE(ran);
    const TokenStream out = engine_tokens(o.out);
    ASSERT_EQ(out.size(), 9u);
    const std::vector<tokens::Token>& t = out.tokens();
    // The error's range is split over its tokens: entries 0 to 6 carry its start, the brace group
    // and the literal its end. For the discriminant that is 8 and then 10; for `struct` both are
    // 1.
    for (size_t i = 0; i < 7; ++i) EXPECT_EQ(t[i].span.id, c.start) << i;
    EXPECT_TRUE(t[5].is_ident("compile_error"));
    EXPECT_TRUE(t[7].is_group(Delimiter::Brace));
    EXPECT_EQ(t[7].span.id, c.end);
    EXPECT_EQ(t[8].span.id, c.end);
    EXPECT_EQ(t[8].text, c.literal);
  }
}

TEST(Bridge, TurnsEverythingThrownIntoAnAbortMessage) {
  struct Case {
    const char* name;
    std::function<void()> fail;
    const char* message;
  };
  // std::bad_alloc is itself a std::exception, so its fixed message shows that it is told apart
  // from the general case. An int has no what() and needs a catch-all. The engine's own text
  // arrives unchanged, quotes included.
  const Case cases[] = {
      {"engine abort", [] { abort_derive("a \"fixed\" definition did not parse"); },
       "a \"fixed\" definition did not parse"},
      {"out of memory", [] { throw std::bad_alloc(); }, "io-forward: out of memory"},
      {"standard exception", [] { throw std::length_error("vector too long"); }, "vector too long"},
      {"anything else", [] { throw 42; }, "io-forward: the engine threw an unknown exception"},
  };
  const HostArrays h = valid_enum();
  const iofwd_stream in = h.view();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Output o;
    bridge::run_derive(
        &in,
        [&](ast::EnumData) {
          c.fail();
          // Gives the lambda its return type; the throw leaves before this point.
          return TokenStream();
        },
        &o.out);
    EXPECT_EQ(o.message(), c.message);
    EXPECT_EQ(o.out.stream.tokens, nullptr);
    EXPECT_EQ(o.out.stream.len, 0u);
  }
}

TEST(Bridge, RejectsMalformedEngineOutput) {
  struct Case {
    const char* name;
    std::function<TokenStream()> make;
    const char* message;
  };
  // What the step returns is checked like the host's arrays, but the message says "output". The
  // group is pushed raw because its size must be wrong: it claims 2 entries and one follows.
  const Case cases[] = {
      {"letter as punctuation",
       [] {
         TokenStream s;
         s.push_ident("x");
         s.push_punct('a', Spacing::Alone);
         return s;
       },
       "io-forward: malformed output token array: entry 1 is not a punctuation character"},
      {"empty literal",
       [] {
         TokenStream s;
         s.push_literal("");
         return s;
       },
       "io-forward: malformed output token array: entry 0 has empty text"},
      {"group past the end",
       [] {
         TokenStream s;
         tokens::Token g;
         g.kind = tokens::Kind::Group;
         g.delimiter = Delimiter::Brace;
         g.size = 2;
         s.push_raw(g);
         s.push_ident("x");
         return s;
       },
       "io-forward: malformed output token array: entry 0 is a group that overruns its parent"},
  };
  const HostArrays h = valid_enum();
  const iofwd_stream in = h.view();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Output o;
    bridge::run_derive(
        &in, [&](ast::EnumData) { return c.make(); }, &o.out);
    EXPECT_EQ(o.message(), c.message);
    EXPECT_EQ(o.out.stream.len, 0u);
  }
}

TEST(Bridge, FreeingResetsTheOutput) {
  iofwd_output_free(nullptr);
  iofwd_output zeroed{};
  iofwd_output_free(&zeroed);
  EXPECT_EQ(zeroed.internal, nullptr);

  const HostArrays h = valid_enum();
  const iofwd_stream in = h.view();
  // A bare struct instead of Output, because this test makes the free calls itself and looks at
  // the fields afterwards.
  iofwd_output o{};
  bridge::run_derive(
      &in, [](ast::EnumData) { return TokenStream(); }, &o);
  // An empty stream from the step counts as success, so there is no abort message.
  ASSERT_EQ(o.abort_message, nullptr);
  iofwd_output_free(&o);
  EXPECT_EQ(o.stream.tokens, nullptr);
  EXPECT_EQ(o.internal, nullptr);
  iofwd_output_free(&o);  // a second free of the reset output is harmless
}

TEST(Bridge, DeriveTraitChecksItsArguments) {
  const HostArrays h = valid_enum();
  const iofwd_stream in = h.view();
  const char* name = "Item";
  // Matches "Item", so in the two cases with a null names or lengths array the other array is
  // valid and the null one alone is at fault.
  const size_t len = 4;
  struct Case {
    const char* name;
    const char* path;
    const char* definition;
    const char* const* assoc_names;
    const size_t* assoc_lens;
    size_t n_assoc;
    const char* message;  // nullptr: any abort message
  };
  const Case cases[] = {
      {"null path", nullptr, "trait T { fn f(&self); }", nullptr, nullptr, 0,
       "io-forward: null trait path"},
      {"null definition", "::T", nullptr, nullptr, nullptr, 0, "io-forward: null trait definition"},
      {"null names", "::T", "trait T { fn f(&self); }", nullptr, &len, 1,
       "io-forward: null associated type names"},
      {"null lengths", "::T", "trait T { fn f(&self); }", &name, nullptr, 1,
       "io-forward: null associated type names"},
      {"definition that does not parse", "::T", "trait T {", nullptr, nullptr, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Output o;
    // The lengths claim text even where the pointers are null.
    iofwd_derive_trait(&in, c.path, 3, c.definition, c.definition ? std::strlen(c.definition) : 9,
                       c.assoc_names, c.assoc_lens, c.n_assoc, &o.out);
    if (c.message != nullptr) {
      EXPECT_EQ(o.message(), c.message);
    } else {
      // The wording is left open here, but there must be a message: a definition that does not
      // parse aborts, unlike a bad input enum, which comes back as compile_error tokens.
      EXPECT_NE(o.message(), "");
    }
    EXPECT_EQ(o.out.stream.len, 0u);
  }
}

}  // namespace
}  // namespace iofwd
