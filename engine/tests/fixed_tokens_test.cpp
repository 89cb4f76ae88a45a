// Tables tokenised at compile time must hold exactly what the lexer makes of
// the same text: kinds, texts, group sizes and spacing, all on the call site.
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "io_trait_definitions.h"
#include "support/result.h"
#include "test_support.h"
#include "tokens/fixed.h"
#include "tokens/lexer.h"
#include "tokens/printer.h"

namespace iofwd {
namespace {

using tokens::TokenStream;

struct Case {
  std::string_view text;
  TokenStream built;
};

#define FIXED_CASE(text) \
  Case { text, tokens::build(IOFWD_FIXED_TOKENS(text)) }

TEST(FixedTokens, MatchTheLexer) {
  const std::vector<Case> cases = {
      // What the derives hand to the engine.
      FIXED_CASE(io_traits::kReadPath),
      FIXED_CASE(io_traits::kReadDefinition),
      FIXED_CASE(io_traits::kWritePath),
      FIXED_CASE(io_traits::kWriteDefinition),
      FIXED_CASE(io_traits::kSeekPath),
      FIXED_CASE(io_traits::kSeekDefinition),
      FIXED_CASE(io_traits::kBufReadPath),
      FIXED_CASE(io_traits::kBufReadDefinition),
      // Templates with holes, in the engine's style.
      FIXED_CASE("$0 :: $1 (x) => < $2 as $3 > :: $4 (x $5) ,"),
      FIXED_CASE("type $0 = < $1 as $2 > :: $0 ;"),
      FIXED_CASE("#[automatically_derived]"),
      // Spacing: touching punctuation is joint, a lifetime or a space ends it.
      FIXED_CASE("a::b->c=>d..=e += f"),
      FIXED_CASE("&'a mut self, &'_ T, <'static>"),
      FIXED_CASE("x<y>>=z;"),
      // Groups nested, empty and trailing; integers.
      FIXED_CASE("{ [ ( ) ] } () f(a, b,) [u8; 16] $9"),
      FIXED_CASE(""),
  };
  for (const Case& c : cases) {
    Result<TokenStream> lexed = tokens::lex(c.text);
    ASSERT_TRUE(lexed) << c.text;
    EXPECT_TRUE(*lexed == c.built) << "text:  " << c.text << "\nlexed: " << tokens::print(*lexed)
                                   << "\ntable: " << tokens::print(c.built);
  }
}

// A table is a constant, so text outside the subset fails to compile; the same
// function run on such text at run time aborts instead of guessing.
TEST(FixedTokens, RejectTextOutsideTheSubset) {
  for (std::string_view text :
       {"// comment", "/* c */", "\"s\"", "'c'", "1.5", "1u8", "(", ")", "(]", "caf\xC3\xA9"}) {
    EXPECT_THROW(tokens::fixed_count(text), detail::Abort) << text;
  }
  EXPECT_EQ(tokens::fixed_count("a(b)c"), 4u);
}

}  // namespace
}  // namespace iofwd
