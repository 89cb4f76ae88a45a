// Tests of the printer: the exact text for common shapes, invisible groups,
// ranges of trees, and that printed text lexes back to the same trees at any
// depth.
#include "text/printer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "text/lexer.h"

namespace iofwd::text {
namespace {

// Lexes text that is expected to be valid. A failure is recorded without stopping the test and an
// empty stream is returned, because gtest's fatal assertions cannot be used in a function that
// returns a value.
TokenStream lexed(std::string_view text) {
  auto result = lex(text);
  if (!result.ok()) {
    ADD_FAILURE() << "lexing " << text << ": " << result.error().first().text;
    return TokenStream();
  }
  return std::move(result).value();
}

// Same trees: kinds, texts, characters, spacing, delimiters and shape; spans
// are not compared, since printed text is lexed without a map.
::testing::AssertionResult same_trees(const TokenStream& a, const TokenStream& b) {
  // Checked first so that the loop can index both arrays with one counter.
  if (a.size() != b.size()) {
    return ::testing::AssertionFailure() << a.size() << " entries vs " << b.size();
  }
  // The array is flat and each group's `size` says how much of what follows belongs to it, so
  // equal entries in equal order mean equal nesting, with no recursion. Spacing matters here:
  // `a::<b>` and `a:: <b>` have the same six entries and differ only in whether the second colon
  // is joint.
  for (size_t i = 0; i < a.size(); ++i) {
    const Token& x = a.tokens()[i];
    const Token& y = b.tokens()[i];
    if (x.kind != y.kind || x.delimiter != y.delimiter || x.spacing != y.spacing ||
        x.punct != y.punct || x.size != y.size || view(x) != view(y)) {
      return ::testing::AssertionFailure() << "entries differ at " << i;
    }
  }
  return ::testing::AssertionSuccess();
}

struct PrintCase {
  const char* input;
  const char* printed;
};

// The table fixes where spaces go. Tokens are separated by one space except after joint
// punctuation; parentheses and brackets hug their contents, while non-empty braces are padded. In
// `a::<b>()` the second colon is joint to `<`, giving `::<`, but `>` before a group is not joint
// and gets a space. `x.0.1` prints as `x . 0.1` because the lexer reads `0.1` as one number.
TEST(Printer, PrintsLexedText) {
  const PrintCase cases[] = {
      {"Box<Self>", "Box < Self >"},
      {"&'a mut [u8]", "& 'a mut [u8]"},
      {"f(x, y)", "f (x , y)"},
      {"::std::io::Read", ":: std :: io :: Read"},
      {"impl<R: Read> Read for E<R> { fn f(&mut self) -> u8 { 0 } }",
       "impl < R : Read > Read for E < R > { fn f (& mut self) -> u8 { 0 } }"},
      {"{}", "{}"},
      {"{ }", "{}"},
      {"( )", "()"},
      {"[ a ]", "[a]"},
      {"((a))", "((a))"},
      {"{{a}}", "{ { a } }"},
      {"a::<b>()", "a ::< b > ()"},
      {"a:: <b>", "a :: < b >"},
      {"x >>= 1", "x >>= 1"},
      {"x>>=1", "x >>= 1"},
      {"'a: loop {}", "'a : loop {}"},
      {"'r#a 'static", "'r#a 'static"},
      {"#[x]", "# [x]"},
      {"$x", "$ x"},
      {"-1", "- 1"},
      {"a/ /b", "a / / b"},
      {"x.0.1", "x . 0.1"},
      {"1 ..2", "1 .. 2"},
      {"1. .", "1. ."},
      {"r#match r\"x\"suf 1.5e3 b'x' c\"y\" 'c'", "r#match r\"x\"suf 1.5e3 b'x' c\"y\" 'c'"},
      {"/// doc\nx", "# [doc = \" doc\"] x"},
      {"//! in", "# ! [doc = \" in\"]"},
      {"/** \"q\"\n */", "# [doc = \" \\\"q\\\"\\n \"]"},
      {"", ""},
  };
  for (const PrintCase& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(print(lexed(c.input)), c.printed);
  }
}

// An invisible group adds neither delimiters nor spaces of its own. What it holds is spaced as if
// it stood directly in the parent.
TEST(Printer, InvisibleGroupsPrintOnlyTheirContents) {
  TokenStream s;
  s.push_ident("a");
  // `open_group` returns a handle that `close_group` needs to finish that same group.
  size_t g = s.open_group(IOFWD_NONE);
  s.push_ident("b");
  s.push_punct('+', IOFWD_JOINT);
  s.push_punct('=', IOFWD_ALONE);
  s.push_ident("c");
  s.close_group(g);
  s.push_ident("d");
  EXPECT_EQ(print(s), "a b += c d");

  TokenStream empty;
  empty.push_ident("a");
  // Opening and closing at once makes an empty group. It must not leave a second space between `a`
  // and `b`.
  empty.close_group(empty.open_group(IOFWD_NONE));
  empty.push_ident("b");
  EXPECT_EQ(print(empty), "a b");

  // A brace group whose only content prints nothing is printed empty.
  TokenStream braces;
  size_t outer = braces.open_group(IOFWD_BRACE);
  braces.close_group(braces.open_group(IOFWD_NONE));
  braces.close_group(outer);
  EXPECT_EQ(print(braces), "{}");

  // Covers invisible groups directly inside each other and one that comes first inside
  // parentheses, where a stray space would show as `( y)`.
  TokenStream nested;
  size_t n1 = nested.open_group(IOFWD_NONE);
  size_t n2 = nested.open_group(IOFWD_NONE);
  nested.push_ident("x");
  nested.close_group(n2);
  nested.close_group(n1);
  size_t paren = nested.open_group(IOFWD_PARENTHESIS);
  size_t n3 = nested.open_group(IOFWD_NONE);
  nested.push_ident("y");
  nested.close_group(n3);
  nested.close_group(paren);
  EXPECT_EQ(print(nested), "x (y)");
}

// Spacing alone decides here, whatever follows. A joint `#` touches the bracket group and gives
// `#[]`, whereas `#[x]` from the lexer prints as `# [x]` because its `#` is not joint. The quote
// stays attached to `b` in the same way.
TEST(Printer, JointPunctuationTouchesWhatFollows) {
  TokenStream s;
  s.push_op("::");
  s.push_ident("a");
  s.push_punct('\'', IOFWD_JOINT);
  s.push_ident("b");
  s.push_op("->");
  s.push_punct('#', IOFWD_JOINT);
  size_t g = s.open_group(IOFWD_BRACKET);
  s.close_group(g);
  EXPECT_EQ(print(s), ":: a 'b -> #[]");
}

TEST(Printer, PrintsARangeOfTrees) {
  // Six entries: `a`, `b`, the group, `c`, `d`, `e`. `next_tree` on the group passes over `c` and
  // `d` and lands on `e`.
  TokenStream s = lexed("a b (c d) e");
  const Token* a = s.range().begin;
  const Token* b = next_tree(a);
  const Token* group = next_tree(b);
  const Token* e = next_tree(group);
  // A range excludes its end, so `e` is not printed.
  EXPECT_EQ(print(Range{b, e}), "b (c d)");
  EXPECT_EQ(print(Range{a, a}), "");
  EXPECT_EQ(print(inner_of(group)), "c d");

  std::string out = "x: ";
  // `print_to` appends to what the string already holds and puts no separator in between.
  print_to(out, Range{b, e});
  EXPECT_EQ(out, "x: b (c d)");
}

// A joint `#` `!` at the start would print as a shebang line; the printer
// keeps it apart so that it lexes back as the same two tokens.
TEST(Printer, KeepsALeadingHashBangFromBecomingAShebang) {
  // The leading space keeps `#!` from being the first two characters of the input, where it would
  // be read as a shebang line.
  TokenStream s = lexed(" #!x");
  std::string printed = print(s);
  EXPECT_TRUE(same_trees(lexed(printed), s)) << printed;
  // `#!` followed by `[` opens an inner attribute and is no shebang, so this text needs nothing in
  // front of it.
  EXPECT_EQ(print(lexed("#![a]")), "#! [a]");
}

TEST(Printer, PrintedTextLexesBackToTheSameTrees) {
  const char* inputs[] = {
      "pub enum E<'a, R: Read + ?Sized> where R: 'a { A(Box<R>), B { inner: &'a mut R } }",
      "#[derive(Read, Write)] #![no_std] /// doc \"quoted\"\n//! inner\n/** block\n */ x",
      ":: -> >>= a+=b => <- != ..= ... $x @y ~z ^ % ? ; , # &&& ||| !!",
      "'a 'static '_ 'r#a &'a mut <'a> 'a: loop { break 'a; }",
      "'a' '\\n' '\\'' '\\u{1F980}' '🦀' b'x' \"s\\\"\" r#\"a\"b\"# br\"x\" c\"y\" cr#\"z\"#",
      "0 1_000 0x1F 0o17 0b1010 1u8 1.5 1e10 1.5e-3f64 1. 1..2 1.foo() x.0.1 (1.)",
      "a/ /b +/**/+ +// c\n+ - -> - > <<= < < =",
      "f(x, y) [1; 2] { a } () [] {} ([{}]) {{}} {()}",
      "r#match café 变量 \"a\"suf 'a'suf",
      // A CR before a line end in the whitespace that an escaped newline skips.
      "\"a\\\n\r\r\nb\" b\"x\\\r\n\r\r\r\n\"suf",
  };
  for (const char* input : inputs) {
    SCOPED_TRACE(input);
    TokenStream first = lexed(input);
    std::string printed = print(first);
    TokenStream second = lexed(printed);
    EXPECT_TRUE(same_trees(first, second)) << printed;
    EXPECT_EQ(print(second), printed);
  }
}

TEST(Printer, WritesALiteralsCrLfSoThatItLexesBack) {
  // The lexer reads CR LF as LF once, so CR CR LF leaves CR LF in the literal.
  TokenStream s = lexed("\"a\\\n\r\r\nb\"");
  ASSERT_EQ(s.tokens().size(), 1u);
  // The source has CR CR LF after the escaped newline. The lexer turns the final CR LF into LF,
  // which leaves CR LF in the token.
  ASSERT_EQ(view(s.tokens()[0]), "\"a\\\n\r\nb\"");
  // The printer writes that CR LF as CR CR LF again. Written as it stands, it would lex back as a
  // bare LF and the literal would change.
  EXPECT_EQ(print(s), "\"a\\\n\r\r\nb\"");
  std::string lone_cr;
  // Neither CR here is directly before an LF, so both are copied without doubling.
  append_literal_source(lone_cr, "\"a\\\n\r \rb\"");
  EXPECT_EQ(lone_cr, "\"a\\\n\r \rb\"");
}

// At 100000 levels, a function calling itself once per level could exhaust the stack, so the lexer
// and printer both have to cope with depth in another way.
TEST(Printer, DeepNestingNeedsNoRecursion) {
  constexpr size_t kDepth = 100000;
  const std::string parens = std::string(kDepth, '(') + "x" + std::string(kDepth, ')');
  EXPECT_EQ(print(lexed(parens)), parens);

  std::string braces;
  for (size_t i = 0; i < kDepth; ++i) braces += '{';
  for (size_t i = 0; i < kDepth; ++i) braces += '}';
  std::string printed = print(lexed(braces));
  std::string expected;
  // The innermost pair is empty and prints as `{}`; the other kDepth - 1 pairs are padded. Three
  // levels would give `{ { {} } }`.
  for (size_t i = 0; i + 1 < kDepth; ++i) expected += "{ ";
  expected += "{}";
  for (size_t i = 0; i + 1 < kDepth; ++i) expected += " }";
  EXPECT_EQ(printed, expected);

  TokenStream invisible;
  std::vector<size_t> open;
  for (size_t i = 0; i < kDepth; ++i) open.push_back(invisible.open_group(IOFWD_NONE));
  invisible.push_ident("y");
  // Handles come off the back of the vector, so the groups are closed innermost first.
  while (!open.empty()) {
    invisible.close_group(open.back());
    open.pop_back();
  }
  EXPECT_EQ(print(invisible), "y");
}

// Token-shaped fragments glued at random: whatever lexes must print to text
// that lexes to the same trees and prints the same again.
TEST(Printer, RoundTripsRandomTokenSequences) {
  const char* fragments[] = {
      "a",    "r#a",    "_",       "é",      "'a",      "'a'",     "'\\n'",    "\"s\"", "r#\"x\"#",
      "b'a'", "c\"x\"", "1",       "1.",     "1.5",     "0x1f",    "1e5",      "1u8",   ".",
      "..",   ":",      "::",      "-",      ">",       "=",       "#",        "!",     "$",
      "&",    "/",      "*",       "(",      ")",       "[",       "]",        "{",     "}",
      " ",    "\n",     "/* c */", "// c\n", "/// d\n", "//! d\n", "/** d */", "'_",    "?",
      ";",    ",",      "@",       "~",      "^",       "%",       "|",        "+",     "<"};
  // The fixed seed repeats the same inputs on each run with one standard library. The
  // distributions' results may differ between libraries.
  std::mt19937 rng(2024);
  // Both bounds are inclusive, hence the `- 1`.
  std::uniform_int_distribution<size_t> pick(0, std::size(fragments) - 1);
  std::uniform_int_distribution<size_t> length(1, 30);
  // Rounds whose text lexed. The check at the end wants more than 5000, a tenth of all rounds.
  int lexed_ok = 0;
  for (int round = 0; round < 50000; ++round) {
    std::string text;
    for (size_t n = length(rng); n > 0; --n) text += fragments[pick(rng)];
    auto first = lex(text);
    // Random fragments often leave a delimiter or quote unmatched. Such text has no trees to
    // compare and is skipped.
    if (!first.ok()) continue;
    ++lexed_ok;
    SCOPED_TRACE("input: " + text);
    std::string printed = print(*first);
    auto second = lex(printed);
    // Text made by the printer has no such excuse and must lex. The fatal assertions end the test
    // at the first bad round, with its input in the trace.
    ASSERT_TRUE(second.ok()) << "printed: " << printed;
    ASSERT_TRUE(same_trees(*first, *second)) << "printed: " << printed;
    ASSERT_EQ(print(*second), printed);
  }
  // The generator must keep producing text that lexes, or this tests nothing.
  EXPECT_GT(lexed_ok, 5000);
}

}  // namespace
}  // namespace iofwd::text
