// Tables tokenised at compile time must hold exactly what the lexer makes of
// the same text: kinds, texts, group sizes and spacing, all on the call site.
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "core/async_traits.h"
#include "core/fixed.h"
#include "core/io_traits.h"
#include "text/lexer.h"
#include "text/printer.h"

namespace iofwd::fixed {

// The tokeniser calls this on text outside its subset. The engine leaves it
// undefined, so that such a table fails to compile; run at run time here, on
// purpose, it throws instead.
struct UnsupportedText {};
void unsupported_text() { throw UnsupportedText{}; }

namespace {

using text::TokenStream;

struct Case {
  std::string_view text;
  TokenStream built;
};

template <size_t N>
TokenStream stream_of(const Tokens<N>& table) {
  TokenStream s;
  s.append(range(table));
  return s;
}

#define FIXED_CASE(text) \
  Case { text, stream_of(IOFWD_FIXED_TOKENS(text)) }

TEST(FixedTokens, MatchTheLexer) {
  const std::vector<Case> cases = {
  // What the derives hand to the engine.
#define IOFWD_DERIVE(id, name, fn, family, cfg, path, value, definition)   \
  FIXED_CASE(path), FIXED_CASE(definition), FIXED_CASE("#[cfg(" cfg ")]"), \
      FIXED_CASE("#[cfg(not(" cfg "))]"),
#include "io_forward/derives.def"
#undef IOFWD_DERIVE
      // The impl writer's templates (enum_impl.cpp), holes and all, and the
      // async step's (async_traits.cpp).
      FIXED_CASE("#[automatically_derived]"),
      FIXED_CASE("$0 : $1"),
      FIXED_CASE("$0 : $1 + $2"),
      FIXED_CASE("$0 = < $1 as $2 > :: $0"),
      FIXED_CASE("$0 : $1 < $2 >"),
      FIXED_CASE("type $0 = < $1 as $2 > :: $0 ;"),
      FIXED_CASE("$0 :: $1 (x) => < $2 as $3 >"),
      FIXED_CASE(":: $0 (x $1) ,"),
      FIXED_CASE(":: $0 (:: core :: pin :: Pin :: new (x) $1) ,"),
      FIXED_CASE(":: core :: pin :: Pin :: get_mut (self)"),
      FIXED_CASE("Self :: __io_forward_project (self)"),
      FIXED_CASE("::tokio"),
      FIXED_CASE("::futures_io"),
      FIXED_CASE("::std::marker::Unpin"),
      // Spacing: touching punctuation is joint, a lifetime or a space ends it.
      FIXED_CASE("a::b->c=>d..=e += f"),
      FIXED_CASE("&'a mut self, &'_ T, <'static>"),
      FIXED_CASE("x<y>>=z;"),
      // Groups nested, empty and trailing; integers.
      FIXED_CASE("{ [ ( ) ] } () f(a, b,) [u8; 16] $9"),
      FIXED_CASE(""),
  };
  for (const Case& c : cases) {
    text::Result<TokenStream> lexed = text::lex(c.text);
    ASSERT_TRUE(lexed) << c.text;
    EXPECT_TRUE(*lexed == c.built) << "text:  " << c.text << "\nlexed: " << text::print(*lexed)
                                   << "\ntable: " << text::print(c.built);
  }
}

// A table is a constant, so text outside the subset fails to compile; the same
// tokeniser run on such text at run time stops instead of guessing.
TEST(FixedTokens, RejectTextOutsideTheSubset) {
  for (const char* text :
       {"// comment", "/* c */", "\"s\"", "'c'", "1.5", "1u8", "(", ")", "(]", "caf\xC3\xA9"}) {
    EXPECT_THROW(count(text), UnsupportedText) << text;
  }
  EXPECT_EQ(count("a(b)c"), 4u);
}

}  // namespace
}  // namespace iofwd::fixed
