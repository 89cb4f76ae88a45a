// Reading a derive's output back: run markers give way to their contents, and
// an array that a host could not walk is refused with the reason.
#include "text/output.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "host_arrays.h"
#include "text/printer.h"

namespace iofwd {
namespace {

using testing::HostArrays;

// `a (b) a (b)`, the second `a (b)` a repeat of the first: entries 0 run,
// 1 a, 2 (, 3 b, 4 repeat, 5 a, 6 (, 7 b.
HostArrays repeated_run() {
  HostArrays h;
  h.ident("a").open_group(IOFWD_PARENTHESIS).ident("b").close_group();
  h.ident("a").open_group(IOFWD_PARENTHESIS).ident("b").close_group();
  for (size_t i = 0; i < 3; ++i) h.tokens[3 + i].span = h.tokens[i].span;
  iofwd_token run{};
  run.kind = IOFWD_RUN;
  run.size = 3;
  run.source = 1;
  h.tokens.insert(h.tokens.begin() + 3, run);
  run.source = 0;
  h.tokens.insert(h.tokens.begin(), run);
  return h;
}

TEST(ReadOutput, DropsRunMarkersAndKeepsTheTrees) {
  const HostArrays h = repeated_run();
  text::Result<text::TokenStream> read = text::read_output(h.data(), h.size());
  ASSERT_TRUE(read) << read.error().first().text;
  EXPECT_EQ(text::print(*read), "a (b) a (b)");
  ASSERT_EQ(read->size(), 6u);
  EXPECT_EQ((*read)[1].size, 1u);
  EXPECT_EQ((*read)[4].size, 1u);
  EXPECT_EQ((*read)[3].span, h.tokens[1].span);
  EXPECT_EQ((*read)[3].source, 0u);
}

TEST(ReadOutput, RefusesRunsAHostCouldNotBuild) {
  struct Case {
    const char* name;
    std::function<void(HostArrays&)> damage;
    const char* message;
  };
  const Case cases[] = {
      {"repeat of a later run", [](HostArrays& h) { h.tokens[4].source = 2; },
       "output entry 4 repeats a run not yet written"},
      {"repeat that differs", [](HostArrays& h) { h.tokens[7].span = 99; },
       "output entry 7 differs from the run it repeats"},
      {"repeat of another size",
       [](HostArrays& h) {
         h.tokens[4].size = 1;
         h.tokens[6].size = 0;
       },
       "output entry 4 repeats a run of another size"},
      {"run past the end", [](HostArrays& h) { h.tokens[4].size = 4; },
       "output entry 4 overruns its parent"},
      {"run inside a run",
       [](HostArrays& h) {
         h.tokens[0].size = 7;
         h.tokens[4].source = 0;
       },
       "output entry 4 is a run inside a run"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostArrays h = repeated_run();
    c.damage(h);
    text::Result<text::TokenStream> read = text::read_output(h.data(), h.size());
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().first().text, c.message);
  }
}

}  // namespace
}  // namespace iofwd
