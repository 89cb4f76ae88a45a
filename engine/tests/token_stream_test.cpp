// TokenStream owns the texts of the tokens it makes, and shares them: a copy
// must outlive its original, and appending a whole stream must keep that
// stream's texts alive, however the streams are chained and destroyed (the
// sanitizer build runs these too).
#include "text/token_stream.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace iofwd::text {
namespace {

const std::vector<std::string> kTexts = {
    "read_to_string",  // short
    "\"a literal long enough to leave any small buffer\"",
    "r#type",
    std::string(1000, 'x'),
};

TokenStream make() {
  TokenStream s;
  for (size_t i = 0; i < kTexts.size(); ++i) {
    if (i % 2 == 0)
      s.push_ident(kTexts[i], static_cast<uint32_t>(i + 1));
    else
      s.push_literal(kTexts[i], static_cast<uint32_t>(i + 1));
    s.push_punct(',', IOFWD_ALONE);
  }
  return s;
}

// The texts of the stream's identifiers and literals, in order, repeated
// `times` times.
::testing::AssertionResult holds_texts(const TokenStream& s, size_t times) {
  std::vector<std::string> got;
  for (const Token& t : s.tokens())
    if (is_ident(t) || is_literal(t)) got.emplace_back(view(t));
  std::vector<std::string> expected;
  for (size_t i = 0; i < times; ++i) expected.insert(expected.end(), kTexts.begin(), kTexts.end());
  if (got == expected) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << got.size() << " texts, not the expected " << expected.size();
}

TEST(TokenStream, CopiesOutliveTheOriginal) {
  std::vector<TokenStream> copies;
  {
    TokenStream original = make();
    copies.push_back(original);
    TokenStream assigned;
    assigned.push_ident("replaced");
    assigned = original;
    copies.push_back(assigned);
    copies.push_back(std::move(original));
  }
  for (const TokenStream& c : copies) EXPECT_TRUE(holds_texts(c, 1));
}

TEST(TokenStream, AppendingAStreamKeepsItsTextsAlive) {
  struct Case {
    const char* name;
    size_t times;
    TokenStream (*build)();
  };
  const Case cases[] = {
      {"appended, then gone", 1,
       [] {
         TokenStream out;
         out.append(make());
         return out;
       }},
      {"appended twice", 2,
       [] {
         TokenStream out;
         {
           const TokenStream part = make();
           out.append(part);
           out.append(part);
         }
         return out;
       }},
      {"onto itself", 2,
       [] {
         TokenStream out = make();
         out.append(out);
         return out;
       }},
      {"through a chain of streams, all gone but the last", 2,
       [] {
         auto first = std::make_unique<TokenStream>(make());
         auto second = std::make_unique<TokenStream>();
         second->append(*first);
         first.reset();
         auto third = std::make_unique<TokenStream>(make());
         third->append(*second);
         second.reset();
         TokenStream out;
         out.append(*third);
         return out;
       }},
      {"a copy of a stream that holds an appended one", 1,
       [] {
         TokenStream holder;
         holder.append(make());
         const TokenStream copy = holder;
         holder = TokenStream();
         return copy;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(holds_texts(c.build(), c.times));
  }
}

// Appending a run of trees copies the entries only: their texts stay where
// they are, so the source must live as long as the copy is read.
TEST(TokenStream, AppendingARunPointsAtTheSourcesTexts) {
  const TokenStream source = make();
  TokenStream out;
  out.append(source.range());
  ASSERT_EQ(out.size(), source.size());
  for (size_t i = 0; i < out.size(); ++i) EXPECT_EQ(out[i].text, source[i].text);
  EXPECT_TRUE(out == source);
}

TEST(TokenStream, EqualityComparesEverythingButTextAddresses) {
  const TokenStream a = make();
  EXPECT_TRUE(make() == a);
  struct Change {
    const char* name;
    void (*apply)(TokenStream&);
  } changes[] = {
      {"span", [](TokenStream& s) { s.at(0).span = 99; }},
      {"spacing", [](TokenStream& s) { s.at(1).spacing = IOFWD_JOINT; }},
      {"punctuation", [](TokenStream& s) { s.at(1).punct = ';'; }},
      {"one more entry", [](TokenStream& s) { s.push_ident("x"); }},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.name);
    TokenStream b = make();
    c.apply(b);
    EXPECT_FALSE(b == a);
  }
  TokenStream text;
  text.push_ident("a");
  TokenStream other;
  other.push_ident("b");
  EXPECT_FALSE(text == other);
}

}  // namespace
}  // namespace iofwd::text
