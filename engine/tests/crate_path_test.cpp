// The crate-path attribute through the async entry point: which strings are
// paths (identifiers of any characters Rust allows, raw ones, no suffix),
// the messages for those that are not, and where the paths' tokens and what
// they lead to are reported.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/ident_chars.h"
#include "io_forward/abi.h"
#include "test_support.h"
#include "text/unicode.h"

namespace iofwd {
namespace {

using testing::Expansion;

// tokio's AsyncRead derive on a plain enum with `attribute` before it.
Expansion derive_with(const std::string& attribute, testing::Lexed* in) {
  *in = testing::lex_ok(attribute + " enum E { A(u8) }");
  iofwd_output out{};
  iofwd_derive(IOFWD_DERIVE_TOKIO_ASYNC_READ, in->stream.tokens().data(), in->stream.size(), &out);
  return testing::take_output(&out);
}

// The impl's trait path as printed, or the compile error's message literal.
std::string outcome(const Expansion& e) {
  const std::vector<Token>& t = e.stream.tokens();
  if (t.size() == 9 && is_ident(t[5], "compile_error"))
    return "error " + std::string(text::view(t[8]));
  // `# [automatically_derived] impl` then the trait path up to `for`.
  size_t end = 4;
  while (end < t.size() && !is_ident(t[end], "for")) ++end;
  if (end == t.size()) return "no impl header: " + text::print(e.stream);
  return text::print(Range{t.data() + 4, t.data() + end});
}

TEST(CratePath, StringsThatArePathsAndThoseThatAreNot) {
  const char kNotAPath[] =
      "error \"expected a path such as \\\"tokio\\\" or \\\"crate::reexports::tokio\\\" in the "
      "string\"";
  const char kNotAString[] =
      "error \"expected a string literal holding a path, as in `tokio = \\\"path\\\"`\"";
  struct Case {
    const char* value;
    std::string expected;
    bool by_hand = false;  // a literal the lexer refuses, put in by hand
  } cases[] = {
      {"\"tokio\"", "tokio :: io :: AsyncRead"},
      {"\"crate::tökio\"", "crate :: tökio :: io :: AsyncRead"},
      {"r\"self::r#tökio\"", "self :: r#tökio :: io :: AsyncRead"},
      // U+00B7 continues an identifier; U+1D531 (mathematical fraktur t)
      // starts one.
      {"\"a\xc2\xb7"
       "b\"",
       "a\xc2\xb7"
       "b :: io :: AsyncRead"},
      {"\"\xf0\x9d\x94\xb1okio\"", "\xf0\x9d\x94\xb1okio :: io :: AsyncRead"},
      // A combining mark (U+0308) continues but does not start one; `€` is
      // no identifier character; U+0378 is unassigned in Unicode 14, so not
      // one that every supported compiler knows.
      {"\"crate::\xcc\x88okio\"", kNotAPath},
      {"\"t\xe2\x82\xac"
       "kio\"",
       kNotAPath},
      {"\"t\xcd\xb8kio\"", kNotAPath},
      // Bytes that are not UTF-8, which only a host other than rustc sends.
      {"\"t\xff"
       "kio\"",
       kNotAPath, true},
      {"\"t\xc3\"", kNotAPath, true},
      // Escapes are decoded as rustc reads the string; what they decode to
      // must still be a path.
      {"\"to\\x6bio\"", "tokio :: io :: AsyncRead"},
      {"\"crate::t\\u{f6}kio\"", "crate :: tökio :: io :: AsyncRead"},
      {"\"crate::\\\n    tokio\"", "crate :: tokio :: io :: AsyncRead"},
      {"\"tok\\nio\"", kNotAPath},
      {"\"tokio\\0\"", kNotAPath},
      // A suffix is named.
      {"\"tokio\"suffix",
       "error \"the string has the suffix `suffix`; " + std::string(kNotAString).substr(7)},
      {"r#\"tokio\"#x",
       "error \"the string has the suffix `x`; " + std::string(kNotAString).substr(7)},
      // Escapes no string may hold, which only a host other than rustc sends.
      {"\"to\\x80io\"", kNotAString, true},
      {"\"to\\u{d800}io\"", kNotAString, true},
      {"\"to\\qio\"", kNotAString, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    testing::Lexed in;
    Expansion e;
    const std::string value = c.value;
    if (c.by_hand) {
      in = testing::lex_ok("#[io_forward(tokio = \"x\")] enum E { A(u8) }");
      std::vector<Token> tokens = in.stream.tokens();
      for (Token& t : tokens)
        if (is_literal(t)) {
          t.text = c.value;
          t.text_len = static_cast<uint32_t>(value.size());
        }
      iofwd_output out{};
      iofwd_derive(IOFWD_DERIVE_TOKIO_ASYNC_READ, tokens.data(), tokens.size(), &out);
      e = testing::take_output(&out);
    } else {
      e = derive_with("#[io_forward(tokio = " + value + ")]", &in);
    }
    ASSERT_FALSE(e.aborted) << e.abort;
    EXPECT_EQ(outcome(e), c.expected);
  }
}

// Every token of the attribute's path, and of the paths that go on from it
// (the trait, the `ReadBuf` its method names), carries the string's span,
// so that a path that leads to no such trait is reported at the string. The
// crate's default path and the rest of the impl stay on the call site.
TEST(CratePath, WhatThePathLeadsToCarriesTheStringsSpan) {
  testing::Lexed in;
  const Expansion e = derive_with("#[io_forward(tokio = \"std\")]", &in);
  ASSERT_FALSE(e.aborted) << e.abort;
  uint32_t string_span = 0;
  for (const Token& t : in.stream.tokens())
    if (is_literal(t)) string_span = t.span;
  ASSERT_NE(string_span, 0u);
  const std::vector<Token>& t = e.stream.tokens();
  // Which entries are in such a path: `std :: io :: Name`, and `<'_>` after
  // ReadBuf.
  std::vector<bool> in_path(t.size(), false);
  size_t paths = 0;
  for (size_t i = 0; i + 6 < t.size(); ++i) {
    if (!is_ident(t[i], "std") || t[i].span != string_span) continue;
    const std::string last(text::view(t[i + 6]));
    ASSERT_TRUE(last == "AsyncRead" || last == "ReadBuf") << last;
    ++paths;
    size_t end = i + 7;
    if (last == "ReadBuf") {
      ASSERT_TRUE(end + 3 < t.size() && is_punct(t[end], '<') && is_punct(t[end + 3], '>'));
      end += 4;
    }
    for (size_t k = i; k < end; ++k) in_path[k] = true;
  }
  // The header and the one arm name the trait (u8 gets no bound), the
  // signature ReadBuf.
  EXPECT_EQ(paths, 3u);
  for (size_t i = 0; i < t.size(); ++i)
    EXPECT_EQ(t[i].span == string_span, in_path[i]) << i << ": " << text::print(e.stream);

  testing::Lexed plain;
  const Expansion d = derive_with("", &plain);
  for (const Token& tok : d.stream.tokens()) {
    if (is_ident(tok, "tokio") || is_ident(tok, "AsyncRead") || is_ident(tok, "ReadBuf")) {
      EXPECT_EQ(tok.span, 0u) << text::view(tok);
    }
  }
}

// The core's identifier classes against the text tools': never wider (the
// lexer's also take code points its Unicode does not know), the same on
// ASCII and on the assigned characters sampled here, and UTF-8 decoded
// strictly.
TEST(IdentChars, AgreeWithTheLexersClassesAndAreNeverWider) {
  size_t start = 0, cont = 0;
  for (uint32_t c = 0; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    if (is_ident_start(c)) {
      ++start;
      ASSERT_TRUE(text::is_id_start(c)) << std::hex << c;
      ASSERT_TRUE(is_ident_continue(c)) << std::hex << c;
    }
    if (is_ident_continue(c)) {
      ++cont;
      ASSERT_TRUE(text::is_id_continue(c)) << std::hex << c;
    }
    if (c < 0x80) {
      ASSERT_EQ(is_ident_start(c), text::is_id_start(c)) << c;
      ASSERT_EQ(is_ident_continue(c), text::is_id_continue(c)) << c;
    }
  }
  // Unicode 14 has about 131,000 XID_Start and 134,000 XID_Continue
  // characters; a table cut short would fall far below.
  EXPECT_GT(start, 130000u);
  EXPECT_GT(cont, start);
  // (code point, start, continue)
  const struct {
    uint32_t c;
    bool start, cont;
  } samples[] = {
      {0xF6, true, true},     {0xB7, false, true},    {0x308, false, true},
      {0x20AC, false, false}, {0x1D531, true, true},  {0x4E00, true, true},
      {0x378, false, false},  {0xE0100, false, true}, {0x10FFFF, false, false},
  };
  for (const auto& s : samples) {
    EXPECT_EQ(is_ident_start(s.c), s.start) << std::hex << s.c;
    EXPECT_EQ(is_ident_continue(s.c), s.cont) << std::hex << s.c;
  }
  // (bytes, decoded length, code point)
  const struct {
    const char* bytes;
    size_t len;
    uint32_t c;
  } utf8[] = {
      {"a", 1, 'a'},
      {"\xc3\xb6", 2, 0xF6},
      {"\xe2\x82\xac", 3, 0x20AC},
      {"\xf0\x9d\x94\xb1", 4, 0x1D531},
      {"\xc0\xaf", 0, 0},
      {"\xed\xa0\x80", 0, 0},
      {"\xf4\x90\x80\x80", 0, 0},
      {"\xc3", 0, 0},
      {"\xff", 0, 0},
  };
  for (const auto& u : utf8) {
    uint32_t c = 0;
    const size_t n = std::strlen(u.bytes);
    EXPECT_EQ(decode_utf8(u.bytes, n, &c), u.len) << u.bytes;
    if (u.len != 0) {
      EXPECT_EQ(c, u.c);
    }
  }
}

}  // namespace
}  // namespace iofwd
