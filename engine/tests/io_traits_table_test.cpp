// The derives hand the engine their traits as compile-time tables, made from
// the same text (the rows of derives::kRows) that the text entry point would
// parse. Here the tables are checked against the trait
// grammar: the same path, and for each method the same attributes,
// signature, name and argument patterns, the same kind of receiver, and no
// body.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/derives.h"
#include "io_forward/abi.h"
#include "test_support.h"
#include "text/derive_trait.h"
#include "text/item_trait.h"

namespace iofwd {
namespace {

using text::TokenStream;

// Same entries: kind, text, character, spacing, delimiter and size. Spans
// and sources are 0 on both sides.
::testing::AssertionResult same_run(Range table, Range parsed) {
  const size_t n = static_cast<size_t>(table.end - table.begin);
  if (n != static_cast<size_t>(parsed.end - parsed.begin))
    return ::testing::AssertionFailure()
           << "lengths differ: " << text::print(table) << " | " << text::print(parsed);
  for (size_t i = 0; i < n; ++i) {
    const Token& a = table.begin[i];
    const Token& b = parsed.begin[i];
    if (!text::same_token(a, b) || a.source != b.source)
      return ::testing::AssertionFailure()
             << "entry " << i << " differs: " << text::print(table) << " | " << text::print(parsed);
  }
  return ::testing::AssertionSuccess();
}

Range entries(const Token* tokens, uint32_t begin, uint32_t end) {
  return Range{tokens + begin, tokens + end};
}

TEST(IoTraitTables, MatchWhatTheTraitGrammarParses) {
  for (const derives::Row& t : derives::kRows) {
    SCOPED_TRACE(t.name);
    const parse::FixedTrait& table = t.trait;

    // `$0`, the async tables' hole for the crate's path, lexes as `$` and
    // `0`, as the tables hold it.
    text::Result<TokenStream> path = text::lex(t.path);
    ASSERT_TRUE(path) << path.error().first().text;
    EXPECT_TRUE(same_run(table.path, path->range()));

    text::Result<TokenStream> lexed = text::lex(t.definition);
    ASSERT_TRUE(lexed) << lexed.error().first().text;
    Arena arena;
    Error error{Str{"", 0}, 0, 0};
    Parser p = parser_of(lexed->range(), &arena, &error);
    syntax::ItemTrait trait;
    ASSERT_TRUE(syntax::parse_item_trait(&p, &trait))
        << std::string(error.message.ptr, error.message.len);
    EXPECT_TRUE(at_end(p));

    // The definitions hold methods only, and the table has each of them.
    ASSERT_EQ(trait.n_items, table.n_methods);
    for (uint32_t i = 0; i < trait.n_items; ++i) {
      const syntax::TraitItem& item = trait.items[i];
      const fixed::Method& m = table.methods[i];
      const std::string name = text::print(tree_of(item.sig.ident));
      SCOPED_TRACE(name);
      ASSERT_EQ(item.kind, syntax::kTraitFn);
      EXPECT_TRUE(same_run(entries(table.tokens, m.attrs_begin, m.attrs_end), item.attrs));
      EXPECT_TRUE(same_run(entries(table.tokens, m.sig_begin, m.sig_end), item.sig.tokens));
      EXPECT_TRUE(same_run(tree_of(table.tokens + m.ident), tree_of(item.sig.ident)));
      ASSERT_GE(item.sig.n_inputs, 1u);
      ASSERT_EQ(m.n_args, item.sig.n_inputs - 1);
      for (uint32_t a = 0; a < m.n_args; ++a)
        EXPECT_TRUE(same_run(entries(table.tokens, m.arg_begin[a], m.arg_end[a]),
                             item.sig.inputs[a + 1].pat));
      EXPECT_EQ(item.default_body, nullptr);
      // A receiver by `&self` or `&mut self` is forwarded as the text entry
      // point forwards it; `self: Pin<&mut Self>` only by the tables, which
      // the text entry point refuses.
      const syntax::FnArg& receiver = item.sig.inputs[0];
      ASSERT_TRUE(receiver.is_receiver);
      EXPECT_EQ(m.pinned, !is_empty(receiver.receiver_ty));
      if (m.pinned) {
        EXPECT_EQ(text::print(receiver.receiver_ty),
                  testing::normalized("::std::pin::Pin<&mut Self>"));
        EXPECT_EQ(syntax::forwarding_problem(item),
                  "method `" + name +
                      "` has unsupported receiver type: " + text::print(receiver.receiver_ty));
      } else {
        EXPECT_EQ(syntax::forwarding_problem(item), "");
      }
    }
    arena_free(&arena);
  }
}

// Given the same definition, the text entry point writes exactly the impl
// that the derive writes from its table: same tokens, spans and sources.
TEST(IoTraitTables, TheTextEntryPointWritesTheSameImpls) {
  // (the enum, whether it is unfit)
  const std::pair<const char*, bool> enums[] = {
      {"pub enum Out { Only(Vec<u8>) }", false},
      {"#[doc = \"d\"] enum E<'a, T: Send = File, const N: usize> where T: Clone"
       " { A(&'a mut [u8; N]), B(T), C(Box<T>), D(T) }",
       false},
      {"enum E { A(u8) = 1 }", true},
  };
  for (uint32_t which = 0; which < IOFWD_DERIVE_COUNT; ++which) {
    const derives::Row& row = derives::kRows[which];
    // The async traits' holes and pinned receivers are the tables' alone.
    if (row.family != derives::kStd) continue;
    for (const auto& [enum_text, unfit] : enums) {
      SCOPED_TRACE(std::string(row.name) + " on " + enum_text);
      const testing::Lexed in = testing::lex_ok(enum_text);
      iofwd_output out{};
      iofwd_derive(which, in.stream.tokens().data(), in.stream.size(), &out);
      const testing::Expansion fixed = testing::take_output(&out);
      const std::string path = row.path;
      const std::string definition = row.definition;
      iofwd_derive_trait(in.stream.tokens().data(), in.stream.size(), path.data(), path.size(),
                         definition.data(), definition.size(), nullptr, nullptr, 0, &out);
      const testing::Expansion from_text = testing::take_output(&out);
      ASSERT_FALSE(fixed.aborted) << fixed.abort;
      ASSERT_FALSE(from_text.aborted) << from_text.abort;
      if (unfit) {
        // The same error, through `::core` where the std derives say `::std`.
        const std::vector<Token>& f = fixed.stream.tokens();
        const std::vector<Token>& t = from_text.stream.tokens();
        ASSERT_EQ(f.size(), t.size());
        ASSERT_GT(f.size(), 2u);
        EXPECT_TRUE(is_ident(f[2], "std"));
        EXPECT_TRUE(is_ident(t[2], "core"));
        EXPECT_TRUE(same_run(Range{f.data(), f.data() + 2}, Range{t.data(), t.data() + 2}));
        EXPECT_TRUE(same_run(Range{f.data() + 3, f.data() + f.size()},
                             Range{t.data() + 3, t.data() + t.size()}))
            << text::print(fixed.stream) << "\n"
            << text::print(from_text.stream);
        continue;
      }
      // A derive of one platform holds the impl under `#[cfg(…)]`, followed
      // by an error for the other targets, which names the platform.
      Range impl = fixed.stream.range();
      if (row.cfg[0] != '\0') {
        const size_t then_len = static_cast<size_t>(row.cfg_then.end - row.cfg_then.begin);
        const size_t else_len = static_cast<size_t>(row.cfg_else.end - row.cfg_else.begin);
        constexpr size_t kErrorLen = 9;  // `:: std :: compile_error ! { "…" }`
        ASSERT_GT(fixed.stream.size(), then_len + else_len + kErrorLen);
        const Range tail{impl.end - else_len - kErrorLen, impl.end};
        EXPECT_TRUE(same_run(Range{impl.begin, impl.begin + then_len}, row.cfg_then));
        EXPECT_TRUE(same_run(Range{tail.begin, tail.begin + else_len}, row.cfg_else));
        const std::string error = text::print(Range{tail.begin + else_len, tail.end});
        EXPECT_EQ(error.rfind(":: std :: compile_error !", 0), 0u) << error;
        EXPECT_NE(error.find("`" + std::string(row.name) + "` can be derived only for `cfg(" +
                             row.cfg + ")` targets"),
                  std::string::npos)
            << error;
        impl = Range{impl.begin + then_len, tail.begin};
      }
      EXPECT_TRUE(same_run(impl, from_text.stream.range())) << text::print(fixed.stream) << "\n"
                                                            << text::print(from_text.stream);
    }
  }
}

}  // namespace
}  // namespace iofwd
