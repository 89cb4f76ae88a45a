// A token's text: short ones inline, long ones shared by every copy; a copy
// must outlive its original and assignment must not leak or free twice (the
// sanitizer build runs these too).
#include "tokens/text.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace iofwd::tokens {
namespace {

TEST(Text, CopiesMovesAndAssignmentsKeepTheText) {
  const std::string short_text = "read_to_string";  // 14 bytes: inline
  const std::string edge = "exactly_15_byte";       // the longest inline text
  const std::string long_text = "\"a literal long enough to live on the heap\"";
  for (const std::string& s : {short_text, edge, long_text, std::string()}) {
    std::vector<Text> copies;
    {
      Text original(s);
      EXPECT_EQ(original, s);
      EXPECT_EQ(original.size(), s.size());
      for (int i = 0; i < 3; ++i) copies.push_back(original);
      Text moved(std::move(original));
      EXPECT_EQ(moved, s);
      EXPECT_TRUE(original.empty());  // NOLINT: moved-from is empty by design
      Text assigned("x");
      assigned = moved;
      const Text& same = assigned;
      assigned = same;  // onto itself
      EXPECT_EQ(assigned, s);
      assigned = Text("y");
      EXPECT_EQ(assigned, "y");
    }
    // Every owner above is gone; the copies still hold the text.
    for (const Text& c : copies) EXPECT_EQ(c.str(), s);
    copies.resize(1);
    EXPECT_EQ(copies.front(), s);
  }
}

}  // namespace
}  // namespace iofwd::tokens
