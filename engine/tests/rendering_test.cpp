// same_rendering and rendering_hash, which decide whether two wrapped types
// are written the same way, must agree with the printer: two runs render the
// same exactly when they print the same text, and equal renderings hash the
// same.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "core/tokens.h"
#include "text/printer.h"
#include "text/token_stream.h"

namespace iofwd {
namespace {

using text::TokenStream;

// A run from a line of items separated by spaces: `(` `)` `[` `]` `{` `}`
// open and close groups, `«` `»` an invisible one; a punctuation character
// is alone, or joint with a `^` after it (`'^` is a lifetime's quote); a word
// that starts with a digit or `"` is a literal, any other an identifier.
TokenStream run_of(std::string_view line) {
  TokenStream s;
  std::vector<size_t> open;
  while (!line.empty()) {
    const size_t space = line.find(' ');
    const std::string_view item = line.substr(0, space);
    line = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
    if (item.empty()) continue;
    if (item == "(" || item == "[" || item == "{" || item == "\xC2\xAB") {
      const iofwd_delimiter d = item == "("   ? IOFWD_PARENTHESIS
                                : item == "[" ? IOFWD_BRACKET
                                : item == "{" ? IOFWD_BRACE
                                              : IOFWD_NONE;
      open.push_back(s.open_group(d));
    } else if (item == ")" || item == "]" || item == "}" || item == "\xC2\xBB") {
      s.close_group(open.back());
      open.pop_back();
    } else if (item.size() <= 2 && (is_punct_char(item[0]) || item[0] == '\'') &&
               (item.size() == 1 || item[1] == '^')) {
      s.push_punct(item[0], item.size() == 2 ? IOFWD_JOINT : IOFWD_ALONE);
    } else if ((item[0] >= '0' && item[0] <= '9') || item[0] == '"') {
      s.push_literal(item);
    } else {
      s.push_ident(item);
    }
  }
  EXPECT_TRUE(open.empty()) << "unbalanced: " << line;
  return s;
}

// Checks one pair both ways; `printed_same` is what the printer says of it,
// so that the table is known to hold both outcomes.
void check_pair(const TokenStream& a, const TokenStream& b) {
  const bool printed_same = text::print(a) == text::print(b);
  EXPECT_EQ(same_rendering(a.range(), b.range()), printed_same)
      << "\"" << text::print(a) << "\" vs \"" << text::print(b) << "\"";
  EXPECT_EQ(same_rendering(b.range(), a.range()), printed_same);
  if (printed_same) {
    EXPECT_EQ(rendering_hash(a.range()), rendering_hash(b.range()));
  }
}

TEST(Rendering, AgreesWithThePrinter) {
  struct Pair {
    const char* a;
    const char* b;
    bool printed_same;
  };
  const Pair pairs[] = {
      {"a b", "a b", true},
      {"a b", "a c", false},
      {"a", "a b", false},
      {"a", "", false},
      {"", "", true},
      {"1", "1", true},
      {"\"x\"", "\"y\"", false},
      {"+", "-", false},
      // Invisible groups give way to their contents, empty ones to nothing.
      {"a \xC2\xAB b \xC2\xBB c", "a b c", true},
      {"a \xC2\xAB \xC2\xBB b", "a b", true},
      {"\xC2\xAB a b \xC2\xBB", "a \xC2\xAB b \xC2\xBB", true},
      {"\xC2\xAB \xC2\xAB a \xC2\xBB \xC2\xBB", "a", true},
      {"( a )", "\xC2\xAB a \xC2\xBB", false},
      {"{ \xC2\xAB \xC2\xBB }", "{ }", true},
      // Delimiters and nesting.
      {"( a )", "[ a ]", false},
      {"( a ) b", "( a b )", false},
      {"{ a }", "{ a }", true},
      {"( )", "( \xC2\xAB \xC2\xBB )", true},
      // Spacing decides only before a leaf or an opening delimiter.
      {"#^ [ x ]", "# [ x ]", false},
      {"+^ ( x )", "+^ \xC2\xAB \xC2\xBB ( x )", true},
      {"+ \xC2\xAB \xC2\xBB ( x )", "+^ ( x )", false},
      {"+^ \xC2\xAB a \xC2\xBB", "+ \xC2\xAB a \xC2\xBB", false},
      {"+^ -", "+ -", false},
      {"'^ a", "' a", false},
      {"a +^", "a +", true},
      {"( a +^ )", "( a + )", true},
      {"( a +^ \xC2\xAB \xC2\xBB )", "( a + )", true},
      {"a +^ \xC2\xAB \xC2\xBB", "a +", true},
      {"[ ( a :^ ) ] b", "[ ( a : ) ] b", true},
      {"a :^ : b", "a :^ :^ b", false},
  };
  for (const Pair& p : pairs) {
    SCOPED_TRACE(std::string(p.a) + " | " + p.b);
    const TokenStream a = run_of(p.a);
    const TokenStream b = run_of(p.b);
    EXPECT_EQ(text::print(a) == text::print(b), p.printed_same)
        << "\"" << text::print(a) << "\" vs \"" << text::print(b) << "\"";
    check_pair(a, b);
  }
}

// Short runs from a small alphabet, so that many pairs print alike: every
// pair of them must be judged as the printer judges it.
TEST(Rendering, AgreesWithThePrinterOnRandomRuns) {
  const char* const items[] = {"a",  "b",        "+",   "+^",  ":",
                               ":^", "'^ a",     "( )", "[ ]", "\xC2\xAB \xC2\xBB",
                               "(",  "\xC2\xAB", "{"};
  std::mt19937 rng(7);
  std::uniform_int_distribution<size_t> pick(0, std::size(items) - 1);
  std::uniform_int_distribution<size_t> length(0, 5);
  std::vector<TokenStream> runs;
  for (int i = 0; i < 400; ++i) {
    std::string line;
    std::vector<const char*> closers;
    for (size_t n = length(rng); n > 0; --n) {
      std::string item = items[pick(rng)];
      if (item == "(") closers.push_back(")");
      if (item == "{") closers.push_back("}");
      if (item == "\xC2\xAB") closers.push_back("\xC2\xBB");
      line += item + " ";
      // Close a group now and then, so that punctuation meets its end.
      if (!closers.empty() && pick(rng) % 3 == 0) {
        line += std::string(closers.back()) + " ";
        closers.pop_back();
      }
    }
    while (!closers.empty()) {
      line += std::string(closers.back()) + " ";
      closers.pop_back();
    }
    runs.push_back(run_of(line));
  }
  size_t same = 0;
  for (size_t i = 0; i < runs.size(); ++i)
    for (size_t j = i + 1; j < runs.size(); ++j) {
      check_pair(runs[i], runs[j]);
      if (text::print(runs[i]) == text::print(runs[j])) ++same;
    }
  // The alphabet must keep giving pairs that print alike, or half of the
  // property goes untested.
  EXPECT_GT(same, 100u);
}

}  // namespace
}  // namespace iofwd
