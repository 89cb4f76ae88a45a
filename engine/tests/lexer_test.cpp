// Tests of the lexer: what each piece of Rust's lexical grammar becomes, the
// errors for text the compiler rejects, the spans recorded in a SourceMap, and
// that neither depth nor junk makes it crash, hang or recurse.
#include "text/lexer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "text/printer.h"

namespace iofwd::text {
namespace {

// One line of text for a whole stream: `I:name`, `L:text`, `P:c` (`P:cj` when
// joint), and groups as `(…)`, `[…]`, `{…}`, `«…»`. The format is the one a
// debugging proc macro printed for the rows whose expectations came from the
// compiler, so those rows compare like for like.
std::string dump(const TokenStream& stream) {
  std::string out;
  // A stack, innermost group last. Each entry's pointer is one past the group's last token, so a
  // closer is due as soon as the walk reaches that address.
  std::vector<std::pair<const Token*, std::string>> open;  // group end, closer
  const Token* end = stream.tokens().data() + stream.tokens().size();
  bool first = true;
  // The loop has no condition because the closers come first: when t reaches end, groups that
  // finish the stream still have to be closed before the break below.
  for (const Token* t = stream.tokens().data();; ++t) {
    // A while, since several groups can end at the same entry. In `([{}])` the three groups have
    // sizes 2, 1 and 0 and all end at index 3, so `}`, `]` and `)` come out in one go.
    while (!open.empty() && open.back().first == t) {
      out += open.back().second;
      open.pop_back();
      // A closed group counts as an item, so what follows it gets a space. After an empty group
      // first is still true from the opener, and without this line `() []` would come out as
      // `()[]`.
      first = false;
    }
    if (t == end) break;
    if (!first) out += ' ';
    first = false;
    switch (t->kind) {
      case IOFWD_GROUP: {
        // Both tables are indexed by the delimiter's numeric value, so their order has to follow
        // the values of iofwd_delimiter: parenthesis, brace, bracket, then the one shown as «».
        static const char* const kOpen[] = {"(", "{", "[", "«"};
        static const char* const kClose[] = {")", "}", "]", "»"};
        out += kOpen[static_cast<int>(t->delimiter)];
        // The size counts the entries at all depths inside the group, not just its direct
        // children, so this one addition finds the end. The walk itself still steps into the
        // contents, as t advances by one.
        open.emplace_back(t + 1 + t->size, kClose[static_cast<int>(t->delimiter)]);
        // No space between an opener and the first item inside it.
        first = true;
        break;
      }
      case IOFWD_IDENT:
        out += "I:" + std::string(view(*t));
        break;
      case IOFWD_LITERAL:
        out += "L:" + std::string(view(*t));
        break;
      case IOFWD_PUNCT:
        out += std::string("P:") + static_cast<char>(t->punct) +
               (t->spacing == IOFWD_JOINT ? "j" : "");
        break;
    }
  }
  return out;
}

// Turns a failed lex into text too, so that a row which should lex but does not shows the lexer's
// message as an ordinary string mismatch, and a failed result is never dereferenced. No map is
// passed: spans play no part in the dump.
std::string lex_dump(std::string_view text) {
  auto result = lex(text);
  if (!result.ok()) return "error: " + result.error().first().text;
  return dump(*result);
}

// The input is a C string, so a row's text ends at its first NUL byte. Text with a NUL inside
// needs a std::string built with a length, as ErrorCase allows.
struct LexCase {
  const char* name;
  const char* input;
  const char* expected;
};

// Expectations copied from what rustc 1.95 (edition 2021) handed a proc macro
// for the same text.
const LexCase kCompilerCases[] = {
    {"identifiers", "a b_c _ _x r#match r#abc café 变量 Δx x1",
     "I:a I:b_c I:_ I:_x I:r#match I:r#abc I:café I:变量 I:Δx I:x1"},
    {"keywords are identifiers", "fn self Self crate super", "I:fn I:self I:Self I:crate I:super"},
    {"joint punctuation", ":: -> >>= a+=b => <- != ..= ... $x @y ~z ^ % ? ; , #",
     "P::j P:: P:-j P:> P:>j P:>j P:= I:a P:+j P:= I:b P:=j P:> P:<j P:- P:!j P:= P:.j P:.j P:= "
     "P:.j P:.j P:. P:$ I:x P:@ I:y P:~ I:z P:^ P:% P:? P:; P:, P:#"},
    {"comments break joints", "+/**/+ +// c\n+ +/* a */- /", "P:+ P:+ P:+ P:+ P:+ P:- P:/"},
    {"slash before comment", "a/ /b a/// doc\nc",
     "I:a P:/ P:/ I:b I:a P:# [I:doc P:= L:\" doc\"] I:c"},
    {"lifetimes", "'a 'static '_ 'r#a 'r#static 'é &'a mut <'a> 'a: loop",
     "P:'j I:a P:'j I:static P:'j I:_ P:'j I:r#a P:'j I:r#static P:'j I:é P:& P:'j I:a I:mut P:< "
     "P:'j I:a P:> P:'j I:a P:: I:loop"},
    {"chars", "'a' '\\n' '\\'' '\\u{1F980}' '🦀' 'é' '\"' '\\\\' '\\x7f' ' ' '/' '\\0' 'a'suf",
     "L:'a' L:'\\n' L:'\\'' L:'\\u{1F980}' L:'🦀' L:'é' L:'\"' L:'\\\\' L:'\\x7f' L:' ' L:'/' "
     "L:'\\0' L:'a'suf"},
    {"strings",
     "\"a\" \"a\\\"b\" \"\\\\\" \"tab\there\" \"é🦀\" \"\\u{0}\\x7F\\u{10_FFFF}\" \"a\"suf \"\" "
     "\"//x\"",
     "L:\"a\" L:\"a\\\"b\" L:\"\\\\\" L:\"tab\there\" L:\"é🦀\" L:\"\\u{0}\\x7F\\u{10_FFFF}\" "
     "L:\"a\"suf L:\"\" L:\"//x\""},
    {"string continuation", "\"line \\\n    cont\" \"two\nlines\"",
     "L:\"line \\\n    cont\" L:\"two\nlines\""},
    {"raw strings", "r\"a\\\" r#\"a\"b\"# r##\"a\"#b\"## r#\"a\"## r\"\"x r\"é\"",
     "L:r\"a\\\" L:r#\"a\"b\"# L:r##\"a\"#b\"## L:r#\"a\"# P:# L:r\"\"x L:r\"é\""},
    {"bytes and byte strings",
     "b'x' b'\\xff' b'\\'' b'\"' b\"abc\\x80\\0\" br\"x\\\" br#\"y\"#suf b\"\"",
     "L:b'x' L:b'\\xff' L:b'\\'' L:b'\"' L:b\"abc\\x80\\0\" L:br\"x\\\" L:br#\"y\"#suf L:b\"\""},
    {"c strings", "c\"x\" c\"\\u{e9}\\xff é\" cr\"x\" cr#\"y\"# c\"\"suf",
     "L:c\"x\" L:c\"\\u{e9}\\xff é\" L:cr\"x\" L:cr#\"y\"# L:c\"\"suf"},
    {"integers",
     "0 123 1_000 0x1F 0o17 0b1010 1u8 0xffu32 0b1_i64 1i128 0x_1 1_ 0_0 00 0xABCDEFu32 0x1f32",
     "L:0 L:123 L:1_000 L:0x1F L:0o17 L:0b1010 L:1u8 L:0xffu32 L:0b1_i64 L:1i128 L:0x_1 L:1_ L:0_0 "
     "L:00 L:0xABCDEFu32 L:0x1f32"},
    {"floats", "1.5 1e10 1E5 1.5e-3f64 2.5E+10 1f32 1.0_f32 1e_5 0.0 0e0 1_.5",
     "L:1.5 L:1e10 L:1E5 L:1.5e-3f64 L:2.5E+10 L:1f32 L:1.0_f32 L:1e_5 L:0.0 L:0e0 L:1_.5"},
    {"dot after number", "1..2 1.foo() x.0.1 1.2.3 1._x (1.) 0..=9 0.e5 1. ",
     "L:1 P:.j P:. L:2 L:1 P:. I:foo () I:x P:. L:0.1 L:1.2 P:. L:3 L:1 P:. I:_x (L:1.) L:0 P:.j "
     "P:.j P:= L:9 L:0 P:. I:e5 L:1."},
    {"outer doc comments", "/// outer\n/** block */ x",
     "P:# [I:doc P:= L:\" outer\"] P:# [I:doc P:= L:\" block \"] I:x"},
    {"inner doc comments", "//! inner\n/*! inner block */ /*!*/ x",
     "P:# P:! [I:doc P:= L:\" inner\"] P:# P:! [I:doc P:= L:\" inner block \"] P:# P:! [I:doc P:= "
     "L:\"\"] I:x"},
    {"not doc comments", "//// four\n/**/ /***/ /*** x */ /* a /* b */ c */ x", "I:x"},
    {"doc comment escaping",
     "/// \"q\" \\ 'x'\ttab\001 e\u0301 \u00ad \u00a0 \u200b 🦀\n/** a\nb */",
     "P:# [I:doc P:= L:\" \\\"q\\\" \\\\ \\'x\\'\\ttab\\u{1} e\\u{301} \\u{ad} \\u{a0} \\u{200b} "
     "🦀\"] P:# [I:doc P:= L:\" a\\nb \"]"},
    {"empty doc comments", "///\n//!\n/***/ /** */",
     "P:# [I:doc P:= L:\"\"] P:# P:! [I:doc P:= L:\"\"] P:# [I:doc P:= L:\" \"]"},
    {"groups", "f(x, y) [1; 2] { a } () [] {} ([{}])",
     "I:f (I:x P:, I:y) [L:1 P:; L:2] {I:a} () [] {} ([{}])"},
    {"unicode whitespace", "a\u0085b\u200ec\u200fd\u2028e\u2029f\013g\014h",
     "I:a I:b I:c I:d I:e I:f I:g I:h"},
    {"crlf line endings", "a\r\nb \"x\r\ny\" /// d\r\n/** e\r\nf */ r\"g\r\nh\"",
     "I:a I:b L:\"x\ny\" P:# [I:doc P:= L:\" d\"] P:# [I:doc P:= L:\" e\\nf \"] L:r\"g\nh\""},
    {"attributes", "#[derive(Read)] #![allow(x)] #[doc = \"x\"]",
     "P:# [I:derive (I:Read)] P:#j P:! [I:allow (I:x)] P:# [I:doc P:= L:\"x\"]"},
};

TEST(Lexer, TokenizesAsTheCompilerDoes) {
  for (const LexCase& c : kCompilerCases) {
    SCOPED_TRACE(c.name);
    // The whole stream is compared as one string, so a wrong spacing mark or a wrongly placed
    // group boundary fails the row just as a wrong text does.
    EXPECT_EQ(lex_dump(c.input), c.expected) << "input: " << c.input;
  }
}

// What only appears at the start of a file, where a macro's input never is.
TEST(Lexer, SkipsByteOrderMarkAndShebang) {
  // The rows draw the line between a shebang, dropped up to the end of its line, and an inner
  // attribute, kept as tokens: `#!` is an attribute when `[` comes next, even after spaces and
  // comments. In the first row the literal is split before `a` because a C++ hex escape takes in
  // every hex digit that follows, and `\xBFa` would be read as one escape.
  const LexCase cases[] = {
      {"byte order mark",
       "\xEF\xBB\xBF"
       "a",
       "I:a"},
      {"shebang", "#!/usr/bin/env run\nx", "I:x"},
      {"shebang after a byte order mark", "\xEF\xBB\xBF#!shebang\ny", "I:y"},
      {"shebang followed by a doc comment", "#!/// doc\nx", "I:x"},
      {"shebang that is only the marker", "#!", ""},
      {"inner attribute", "#![allow(x)]", "P:#j P:! [I:allow (I:x)]"},
      {"inner attribute after comments", "#! /* c */ // d\n [x]", "P:#j P:! [I:x]"},
      {"not at the start", "x #!/bin", "I:x P:#j P:!j P:/ I:bin"},
      {"empty", "", ""},
      {"only trivia", " \t\n/* a */ // b", ""},
  };
  for (const LexCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(lex_dump(c.input), c.expected);
  }
}

struct ErrorCase {
  // A std::string and not a C string, because one row holds a NUL byte inside its text and gives
  // its length, 5, explicitly.
  std::string input;
  const char* message;  // a substring of the error's message
  uint32_t line;
  uint32_t column;
};

std::string raw_string_with_hashes(size_t n) {
  return "x\n\n   r" + std::string(n, '#') + "\"a\"" + std::string(n, '#');
}

// An error carries span handles, not positions, so it can only be located through the map that was
// given to the same lex call. A handle the map does not know gives a default LineColumn instead of
// a null dereference.
LineColumn error_position(const Error& error, const SourceMap& map) {
  const SpanData* d = map.lookup(error.first().start);
  return d ? d->start : LineColumn{};
}

// Messages and positions are the compiler's, except that delimiter errors point
// at the offending delimiter and an emoji is reported as an unknown token.
TEST(Lexer, RejectsWhatTheCompilerRejects) {
  // One more than the limit; AcceptsUpTo255HashesInRawStrings checks the other side of it.
  const std::string hashes_256 = raw_string_with_hashes(256);
  // Where an error points depends on its kind, so a new row's column has to be worked out, not
  // assumed to be the token's start. An unterminated `b"` points at the quote (2:4, with the `b`
  // at 2:3), an unterminated raw string at its `r`, and the bad digit of `0b102` at the `2` in
  // column 5. Columns count characters, not bytes.
  const ErrorCase cases[] = {
      {"\"abc", "unterminated double quote string", 1, 1},
      {"x\n  b\"abc", "unterminated double quote byte string", 2, 4},
      {"c\"abc", "unterminated C string", 1, 2},
      {"'", "unterminated character literal", 1, 1},
      {"' \n", "unterminated character literal", 1, 1},
      {"b'a", "unterminated byte constant", 1, 2},
      {"r#\"abc\"", "unterminated raw string", 1, 1},
      {"r##\"abc\"#", "unterminated raw string", 1, 1},
      {"r##a", "found invalid character; only `#` is allowed in raw string delimitation: a", 1, 1},
      {"br#x\"\"#", "found invalid character; only `#` is allowed in raw string delimitation: x", 1,
       1},
      {"/* /* */", "unterminated block comment", 1, 1},
      {"a\n /** x", "unterminated block doc-comment", 2, 2},
      {"¤", "unknown start of token: \\u{a4}", 1, 1},
      {"\\", "unknown start of token: \\", 1, 1},
      {"\001", "unknown start of token: \\u{1}", 1, 1},
      {"\u00a0", "unknown start of token: \\u{a0}", 1, 1},
      {"a🦀", "unknown start of token: \\u{1f980}", 1, 2},
      {"(]", "mismatched closing delimiter: `]`", 1, 2},
      {"a)", "unexpected closing delimiter: `)`", 1, 2},
      {"(\n [", "unclosed delimiter: `[`", 2, 2},
      {"\"\\q\"", "unknown character escape: `q`", 1, 3},
      {"'ab'", "character literal may only contain one codepoint", 1, 1},
      {"''", "empty character literal", 1, 2},
      {"'\t'", "character constant must be escaped: `\\t`", 1, 2},
      {"'\n'", "character constant must be escaped: `\\n`", 1, 2},
      {"'0", "lifetimes cannot start with a number", 1, 1},
      {"'a#", "prefix `'a` is unknown", 1, 1},
      {"a#b", "prefix `a` is unknown", 1, 1},
      {"rb\"x\"", "prefix `rb` is unknown", 1, 1},
      {"foo'x'", "prefix `foo` is unknown", 1, 1},
      {"r#self", "`self` cannot be a raw identifier", 1, 1},
      {"r#_", "`_` cannot be a raw identifier", 1, 1},
      {"'r#_", "`_` cannot be a raw lifetime", 1, 1},
      {"'r#Self", "`Self` cannot be a raw lifetime", 1, 1},
      {"0x", "no valid digits found for number", 1, 1},
      {"0b102", "invalid digit for a base 2 literal", 1, 5},
      {"0o19", "invalid digit for a base 8 literal", 1, 4},
      {"1e", "expected at least one digit in exponent", 1, 1},
      {"1.5e+", "expected at least one digit in exponent", 1, 1},
      {"0x1.5", "hexadecimal float literal is not supported", 1, 1},
      {"0b1e5", "binary float literal is not supported", 1, 1},
      {"b\"é\"", "non-ASCII character in byte string literal", 1, 3},
      {"b'é'", "non-ASCII character in byte literal", 1, 3},
      {"br\"é\"", "non-ASCII character in raw byte string literal", 1, 4},
      {"c\"a\\0\"", "null characters in C string literals are not supported", 1, 4},
      {"c\"\\u{0}\"", "null characters in C string literals are not supported", 1, 3},
      {std::string("cr\"\0\"", 5), "null characters in C string literals are not supported", 1, 4},
      {"b\"\\u{41}\"", "unicode escape in byte string", 1, 3},
      {"\"\\u{110000}\"", "invalid unicode character escape", 1, 2},
      {"\"\\u{D800}\"", "invalid unicode character escape", 1, 2},
      {"\"\\u{1234567}\"", "overlong unicode escape", 1, 2},
      {"\"\\u{}\"", "empty unicode escape", 1, 2},
      {"\"\\u{_1}\"", "invalid start of unicode escape: `_`", 1, 5},
      {"\"\\u{12\"", "unterminated unicode escape", 1, 2},
      {"\"\\u12\"", "incorrect unicode escape sequence", 1, 2},
      {"\"\\x80\"", "out of range hex escape", 1, 2},
      {"\"\\x4\"", "numeric character escape is too short", 1, 2},
      {"\"\\xg1\"", "invalid character in numeric character escape: `g`", 1, 4},
      {"\"a\rb\"", "bare CR not allowed in string, use `\\r` instead", 1, 3},
      {"r\"a\rb\"", "bare CR not allowed in raw string", 1, 4},
      {"/// a\rb", "bare CR not allowed in doc-comment", 1, 6},
      {hashes_256.c_str(),
       "too many `#` symbols: raw strings may be delimited by up to 255 `#` symbols, but found 256",
       3, 4},
      {"'\\z'", "unknown character escape: `z`", 1, 3},
      {"\xff", "not valid UTF-8", 1, 1},
      {"a \xC0\x80", "not valid UTF-8", 1, 3},
      {"\xED\xA0\x80", "not valid UTF-8", 1, 1},
      {"ab\n\xF0\x9F\xA6", "not valid UTF-8", 2, 1},
      {"\xEF\xBB\xBF\xEF\xBB\xBF", "unknown start of token: \\u{feff}", 1, 2},
      {"x\n  /* a /* b */", "unterminated block comment", 2, 3},
      {"{ a ( b }", "mismatched closing delimiter: `}`", 1, 9},
      {"{ ( } )", "mismatched closing delimiter: `}`", 1, 5},
      {"( { [ ] }", "unclosed delimiter: `(`", 1, 1},
      {"\"\\\"", "unterminated double quote string", 1, 1},
      {"'\\'", "unterminated character literal", 1, 1},
      {"'a // x", "", 0, 0},
      {"'\\n /", "unterminated character literal", 1, 1},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE("input: " + c.input);
    // A fresh map for each row, so the handle looked up below can only belong to this row's text.
    SourceMap map;
    auto result = lex(c.input, &map);
    if (c.line == 0) {
      // A control row: text close to an error that lexes.
      EXPECT_TRUE(result.ok());
      continue;
    }
    // An ASSERT, since error() below is meaningful only for a failed result; it ends the whole
    // test, so later rows are not tried.
    ASSERT_FALSE(result.ok());
    const Error& error = result.error();
    EXPECT_NE(error.first().text.find(c.message), std::string::npos) << error.first().text;
    // The parentheses around LineColumn are needed: the preprocessor does not treat braces as
    // grouping, and the comma inside would otherwise split the macro's argument. The position is
    // streamed by hand as line:column to make a failure readable.
    EXPECT_EQ(error_position(error, map), (LineColumn{c.line, c.column}))
        << error_position(error, map).line << ":" << error_position(error, map).column;
  }
}

TEST(Lexer, AcceptsUpTo255HashesInRawStrings) {
  // The hashes belong to the literal: the dump is one `L:` entry holding the complete text,
  // opening and closing hashes included, with no `P:#` left over.
  EXPECT_EQ(lex_dump("r" + std::string(255, '#') + "\"a\"" + std::string(255, '#')),
            "L:r" + std::string(255, '#') + "\"a\"" + std::string(255, '#'));
}

TEST(Lexer, WithoutAMapEverythingIsTheCallSite) {
  // The text covers the cases where one piece of source yields several tokens: a group, a lifetime
  // split into `'` and a name, and a doc comment that becomes a whole attribute. Handle 0 stands
  // for the call site in each.
  auto ok = lex("a (b) 'c \"d\" /// e\n");
  ASSERT_TRUE(ok.ok());
  for (const Token& t : ok->tokens()) EXPECT_EQ(t.span, 0u);
  auto bad = lex("a ¤");
  ASSERT_FALSE(bad.ok());
  // Errors follow the same rule as tokens: with nowhere to record a span, both ends stay 0.
  EXPECT_EQ(bad.error().first().start, 0u);
  EXPECT_EQ(bad.error().first().end, 0u);
}

std::string position(const SourceMap& map, uint32_t span) {
  const SpanData* d = map.lookup(span);
  if (!d) return "none";
  return std::to_string(d->start.line) + ":" + std::to_string(d->start.column) + "-" +
         std::to_string(d->end.line) + ":" + std::to_string(d->end.column);
}

TEST(Lexer, RecordsLinesAndCharacterColumns) {
  // é, ü and ç take two bytes but one column each.
  const std::string text = "é /* ü */ a\n  ü(b) 'l \"s\nt\" ç";
  SourceMap map;
  auto result = lex(text, &map);
  ASSERT_TRUE(result.ok());
  std::vector<std::string> got;
  for (const Token& t : result->tokens()) got.push_back(position(map, t.span));
  const std::vector<std::string> expected = {
      "1:1-1:2",    // é
      "1:11-1:12",  // a
      "2:3-2:4",    // ü
      "2:4-2:7",    // (b), the whole group
      "2:5-2:6",    // b
      "2:8-2:9",    // the lifetime's '
      "2:9-2:10",   // l
      "2:11-3:3",   // "s\nt"
      "3:4-3:5",    // ç
  };
  EXPECT_EQ(got, expected);
  // One span is recorded per token and no more. A group's closing delimiter has no entry of its
  // own; it only extends the group's span.
  EXPECT_EQ(map.size(), expected.size());

  const SpanData* group = map.lookup(result->tokens()[3].span);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(text.substr(group->lo, group->hi - group->lo), "(b)");
  const SpanData* lit = map.lookup(result->tokens()[7].span);
  ASSERT_NE(lit, nullptr);
  EXPECT_EQ(text.substr(lit->lo, lit->hi - lit->lo), "\"s\nt\"");

  // Errors count the same way; a tab is one column.
  SourceMap error_map;
  auto bad = lex("é\n\tc ¤", &error_map);
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(position(error_map, bad.error().first().start), "2:4-2:5");
}

TEST(Lexer, DocCommentTokensAllCarryTheCommentSpan) {
  SourceMap map;
  auto result = lex("x\n  //! in\n/** é */", &map);
  ASSERT_TRUE(result.ok());
  const auto& t = result->tokens();
  // Pins down the token layout first, because the expected spans below are matched by index alone.
  // The inner comment makes six entries (`#`, `!`, the group, `doc`, `=`, the literal) and the
  // outer one five, having no `!`.
  ASSERT_EQ(dump(*result), "I:x P:# P:! [I:doc P:= L:\" in\"] P:# [I:doc P:= L:\" é \"]");
  std::vector<std::string> got;
  // Starts at 1 to leave out `x`, which comes from no comment.
  for (size_t i = 1; i < t.size(); ++i) got.push_back(position(map, t[i].span));
  const std::vector<std::string> expected = {
      "2:3-2:9", "2:3-2:9", "2:3-2:9", "2:3-2:9", "2:3-2:9", "2:3-2:9",
      "3:1-3:9", "3:1-3:9", "3:1-3:9", "3:1-3:9", "3:1-3:9",
  };
  EXPECT_EQ(got, expected);
}

// Every identifier and literal's span covers exactly its text.
TEST(Lexer, SpansCoverTheTokensText) {
  for (const LexCase& c : kCompilerCases) {
    SCOPED_TRACE(c.name);
    std::string_view text = c.input;
    // The check is on the row's whole text, so a row is also skipped when `//` merely occurs
    // inside a string literal, as in the row of plain strings.
    if (text.find('\r') != std::string_view::npos || text.find("//") != std::string_view::npos ||
        text.find("/*") != std::string_view::npos)
      continue;  // normalized line endings and doc comments are not the source text
    SourceMap map;
    auto result = lex(text, &map);
    ASSERT_TRUE(result.ok());
    for (const Token& t : result->tokens()) {
      const SpanData* d = map.lookup(t.span);
      ASSERT_NE(d, nullptr);
      // These two bounds must hold before substr is called: with lo above hi the unsigned length
      // would wrap around, and a start beyond the text's end makes substr throw.
      ASSERT_LE(d->lo, d->hi);
      ASSERT_LE(d->hi, text.size());
      std::string_view covered = text.substr(d->lo, d->hi - d->lo);
      if (is_ident(t) || is_literal(t)) {
        EXPECT_EQ(covered, view(t));
      } else if (is_punct(t)) {
        // This also covers lifetimes, whose `'` has a one-character span of its own while the name
        // after it is checked as an identifier.
        EXPECT_EQ(covered, std::string(1, static_cast<char>(t.punct)));
      } else {
        // A group's span begins at its opening delimiter, so the first covered character tells
        // which kind it is. A delimiter that is neither parenthesis nor bracket has to be a brace
        // here, as source text has no other way to write a group.
        EXPECT_EQ(covered.front(), t.delimiter == IOFWD_PARENTHESIS ? '('
                                   : t.delimiter == IOFWD_BRACKET   ? '['
                                                                    : '{');
      }
    }
  }
}

TEST(Lexer, DeepNestingNeedsNoRecursion) {
  // Deep enough that a lexer using one call frame per level would risk exhausting the stack.
  constexpr size_t kDepth = 100000;
  const std::string parens = std::string(kDepth, '(') + "x" + std::string(kDepth, ')');
  SourceMap map;
  auto result = lex(parens, &map);
  ASSERT_TRUE(result.ok());
  const auto& t = result->tokens();
  // Closing delimiters get no entries, so there is one token per `(` plus the `x`.
  ASSERT_EQ(t.size(), kDepth + 1);
  // The outermost size counts everything inside at all depths: the other 99999 groups and the `x`,
  // 100000 in total. The innermost group, checked next, holds the `x` alone.
  EXPECT_EQ(t[0].size, kDepth);
  EXPECT_EQ(t[kDepth - 1].size, 1u);
  EXPECT_TRUE(is_ident(t[kDepth], "x"));
  const SpanData* outer = map.lookup(t[0].span);
  ASSERT_NE(outer, nullptr);
  // The outer span can only be completed when the last `)` is read, so its end must be the end of
  // the text.
  EXPECT_EQ(outer->hi, parens.size());

  // One closer short. Each `]` closes the innermost open bracket, which leaves the very first `[`
  // unclosed, and the error must point there, at 1:1.
  const std::string unclosed = std::string(kDepth, '[') + std::string(kDepth - 1, ']');
  auto bad = lex(unclosed, &map);
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(error_position(bad.error(), map), (LineColumn{1, 1}));

  std::string nested;
  for (size_t i = 0; i < kDepth; ++i) nested += "/*";
  for (size_t i = 0; i < kDepth; ++i) nested += "*/";
  auto empty = lex(nested + "y");
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(dump(*empty), "I:y");
}

// Random text from fragments that start and end tokens: lexing must end with
// tokens or one error, spans in bounds, and printed tokens must lex back alike.
TEST(Lexer, RandomInputNeverFaults) {
  // The fragments are joined with nothing between them, so neighbours can combine into larger
  // tokens: `r`, `#` and `"` open a raw string, `0` and `x` a hex number. `\xff` provides invalid
  // UTF-8, and the last fragment stands for a NUL byte.
  const char* fragments[] = {
      "(", ")", "[", "]",  "{",  "}",  "'",   "\"", "\\", "/",    "*",  "r",    "#",  "b",   "c",
      "a", "0", "1", ".",  "e",  "_",  "x",   " ",  "\n", "\r",   "é",  "🦀", "\t", "!",   "-",
      ">", "u", "{", "//", "/*", "*/", "///", "r#", "0x", "\\u{", "'a", "\xff", ":",  "\x00"};
  // The fixed seed repeats the same inputs on every run with a given standard library. The
  // distributions' algorithms are not fixed by the C++ standard, so another library may draw
  // different texts.
  std::mt19937 rng(12345);
  // Both bounds are inclusive, hence the minus one.
  std::uniform_int_distribution<size_t> pick(0, std::size(fragments) - 1);
  // The length counts fragments, not bytes; 0 gives an empty text, which must lex as well.
  std::uniform_int_distribution<size_t> length(0, 40);
  for (int round = 0; round < 100000; ++round) {
    std::string text;
    for (size_t n = length(rng); n > 0; --n) {
      const char* f = fragments[pick(rng)];
      // As a C string the NUL fragment looks empty and would add nothing, so the byte is appended
      // explicitly.
      text += *f ? std::string(f) : std::string(1, '\0');
    }
    SCOPED_TRACE("input: " + text);
    SourceMap map;
    auto result = lex(text, &map);
    if (!result.ok()) {
      const SpanData* d = map.lookup(result.error().first().start);
      // Even for junk an error must have a recorded span, not the call site's 0, because a map was
      // given.
      ASSERT_NE(d, nullptr);
      ASSERT_LE(d->lo, d->hi);
      ASSERT_LE(d->hi, text.size());
      // A failed lex has no tokens, so the round trip below applies only to text that lexed.
      continue;
    }
    for (const Token& t : result->tokens()) {
      const SpanData* d = map.lookup(t.span);
      ASSERT_NE(d, nullptr);
      // hi is exclusive, so it may equal the text's size for a token that ends the input.
      ASSERT_LE(d->hi, text.size());
    }
    std::string printed = print(*result);
    auto again = lex(printed);
    ASSERT_TRUE(again.ok()) << "printed: " << printed;
    // Dumps are compared and not the tokens themselves, because the printer lays the text out anew
    // and source positions need not survive. Kinds, texts, jointness and grouping must. The ASSERT
    // stops at the first failing round, whose input the trace above shows.
    ASSERT_EQ(dump(*again), dump(*result)) << "printed: " << printed;
  }
}

}  // namespace
}  // namespace iofwd::text
