// Judging the user's enum: what is accepted, and for what is not, the message
// and the exact region the compiler will underline.
#include "core/enum_data.h"

#include <gtest/gtest.h>

#include <string_view>
#include <utility>
#include <vector>

#include "core/derive.h"
#include "test_support.h"

namespace iofwd {
namespace {

using testing::Expansion;
using testing::lex_ok;
using testing::region;
using text::TokenStream;

// Whether the expansion step ran.
struct Ran {
  // Mutable because the core hands its context on as a pointer to const: `judge` keeps a const
  // `Ran`, and `note_run` can still set the flag through it.
  mutable bool ran = false;
};

// Stands in for a real expansion step. It leaves the `Derive` and the enum alone, so whatever ends
// up in the output was written by the core itself.
void note_run(Derive*, const ast::EnumData&, const void* context) {
  static_cast<const Ran*>(context)->ran = true;
}

// The core's pipeline on `input` with a step that writes nothing: the
// compile error for an unfit enum, or nothing at all.
Expansion judge(const TokenStream& input, bool* ran) {
  // A fresh flag for each call, so a run on one input cannot leak into the next. It outlives
  // `run_derive`, which passes its address on to `note_run`.
  const Ran flag;
  iofwd_output out{};
  detail::run_derive(input.tokens().data(), input.size(), note_run, &flag, &out);
  *ran = flag.ran;
  return testing::take_output(&out);
}

// Parses the whole of `input` as one enum.
struct Parsed {
  bool ok;
  // Kept apart from `ok` because parsing an enum can succeed with tokens left behind it. `enum E {
  // A(u8) } struct S;` is such an input, and through `judge` it ends in `unexpected token`.
  bool at_end;
  std::string message;
  // Span handles of the error's first and last token, to be turned into a region with the lexer's
  // map. They mean something only when `ok` is false.
  uint32_t start;
  uint32_t end;
  // Its field types point into the tokens of the input, so the stream must outlive this value, and
  // the caller's arena must not be freed before the last read of it.
  ast::EnumData data;
};

// Calls the enum parser directly, without `run_derive`, so that a test sees the parsed data or the
// bare error instead of a rendered `compile_error!`. The caller owns `arena` and frees it once
// done with the result.
Parsed parse(const TokenStream& input, Arena* arena) {
  Error error{Str{"", 0}, 0, 0};
  Parser p = parser_of(input.range(), arena, &error);
  Parsed out{};
  out.ok = ast::EnumData::parse(&p, &out.data);
  // Asked after the parse, when `p` stands behind the last token the enum took.
  out.at_end = at_end(p);
  // Copied by pointer and length, so nothing depends on a terminating null, and the result does
  // not refer back to the local `error`.
  out.message.assign(error.message.ptr, error.message.len);
  out.start = error.start;
  out.end = error.end;
  return out;
}

// The message as the text of a string literal token, quotes included. Nothing is escaped, so it
// fits only messages without quotes or backslashes; those in the tables use backticks.
std::string literal(const std::string& message) { return "\"" + message + "\""; }

struct Rejected {
  const char* input;
  const char* message;
  // Lines and columns count from 1 and the end is exclusive: `struct` at the start of the text is
  // `1:1-1:7`.
  const char* region;  // start of the start span to end of the end span
};

// Some rows fix which complaint wins. `A = 1` has no fields either, yet the discriminant is
// reported; `A { x: u8, y: u8 }` counts as multiple fields, not as named ones; and in `A, B = 1`
// the fault of `A`, the earlier variant, is the one shown. The rows with commas inside a
// discriminant check that the region runs to the end of the whole expression: `f::<u8, u16>()`
// starts at column 18 and ends before 32.
const Rejected kRejected[] = {
    {"struct S(u8);", "expected `enum`", "1:1-1:7"},
    {"union U { a: u8 }", "expected `enum`", "1:1-1:6"},
    {"pub struct S;", "expected `enum`", "1:5-1:11"},
    {"#[repr(C)] struct S;", "expected `enum`", "1:12-1:18"},
    {"enum E {}", "may not be used on enums without variants", "1:1-1:10"},
    {"#[derive(Debug)]\npub enum E {\n}", "may not be used on enums without variants", "1:1-3:2"},
    {"/// Doc.\nenum E<T> where T: Send {}", "may not be used on enums without variants",
     "1:1-2:27"},
    {"pub(crate) enum E {}", "may not be used on enums without variants", "1:1-1:21"},
    {"enum E { A(u8) = 1 }", "may not be used on enums with discriminants", "1:18-1:19"},
    {"enum E { A = 1 }", "may not be used on enums with discriminants", "1:14-1:15"},
    {"enum E { A(u8) = 1 + 2 * 3, }", "may not be used on enums with discriminants", "1:18-1:27"},
    {"enum E { A(u8) = f::<u8, u16>(), B(u8) }", "may not be used on enums with discriminants",
     "1:18-1:32"},
    {"enum E { A(u8), B(u8) = <T as Tr<u8, u16>>::N }",
     "may not be used on enums with discriminants", "1:25-1:46"},
    // Commas between a closure's parameters.
    {"enum E { A(u8) = |a, b| a + b, B(u8) }", "may not be used on enums with discriminants",
     "1:18-1:30"},
    {"enum E { A(u8) = 1 + move |a, (b, c)| a, B }", "may not be used on enums with discriminants",
     "1:18-1:40"},
    {"enum E { A }", "may not be used on enums with variants with zero fields", "1:10-1:11"},
    {"enum E { A() }", "may not be used on enums with variants with zero fields", "1:10-1:13"},
    {"enum E { A {} }", "may not be used on enums with variants with zero fields", "1:10-1:14"},
    {"enum E { A(u8), B }", "may not be used on enums with variants with zero fields", "1:17-1:18"},
    {"enum E { A, B = 1 }", "may not be used on enums with variants with zero fields", "1:10-1:11"},
    {"enum E { A(u8), #[doc(hidden)] B }",
     "may not be used on enums with variants with zero fields", "1:17-1:33"},
    {"enum E {\n    /// Doc.\n    B,\n}", "may not be used on enums with variants with zero fields",
     "2:5-3:6"},
    {"enum E { A(u8, u8) }", "may not be used on enums with variants with multiple fields",
     "1:10-1:19"},
    {"enum E { A { x: u8, y: u8 } }", "may not be used on enums with variants with multiple fields",
     "1:10-1:28"},
    {"enum E { A { x: u8 } }", "may not be used on enums with variants with named fields",
     "1:10-1:21"},
    {"enum E { A(u8), pub B }", "may not be used on enums with variants with zero fields",
     "1:21-1:22"},
    {"enum E { pub(crate) A(u8, u8) }",
     "may not be used on enums with variants with multiple fields", "1:21-1:30"},
    {"enum E { A(u8) } struct S;", "unexpected token", "1:18-1:24"},
};

TEST(EnumData, RejectsUnfitEnumsAtTheirSpan) {
  for (const Rejected& c : kRejected) {
    SCOPED_TRACE(c.input);
    testing::Lexed in = lex_ok(c.input);
    bool ran = false;
    Expansion out = judge(in.stream, &ran);
    // An unfit enum must be turned down before the expansion step, which may then rely on one
    // unnamed field per variant.
    EXPECT_FALSE(ran);
    // The compile-error form: the literal holds the message, the first token
    // the start span, the group the end span.
    ASSERT_EQ(out.stream.size(), 9u);
    // A group's entry comes directly before its contents in the flat array, hence the group at 7
    // and the message at 8. The size assertion above keeps these indices in range.
    const auto& t = out.stream.tokens();
    EXPECT_EQ(text::view(t[8]), literal(c.message));
    EXPECT_EQ(region(in.map, t[0].span, t[7].span), c.region);
  }
}

struct Accepted {
  const char* input;
  // One text per variant, in source order, without the field's attributes or visibility:
  // `B(pub(crate) u8)` gives `u8`.
  std::vector<const char*> types;
};

// Mostly places where a `>`, a comma or a brace could be taken for the end of something too early:
// `>>` closing two lists at once, the `>` of `->`, a block as a const default, a macro call with
// braces inside a bound.
const Accepted kAccepted[] = {
    {"enum E { A(u8), }", {"u8"}},
    {"pub enum E { A(std::fs::File), B(Vec<u8>) }", {"std::fs::File", "Vec<u8>"}},
    {"enum E<R: Read> where R: Clone { A(R), B(Box<R>) }", {"R", "Box<R>"}},
    {"enum E { A(u8), B(u8) }", {"u8", "u8"}},
    {"enum E { A(#[doc(hidden)] u8) }", {"u8"}},
    {"enum E<K, V> { A(HashMap<K, V>), B(Vec<Vec<u8>>) }", {"HashMap<K, V>", "Vec<Vec<u8>>"}},
    {"enum E<T = Vec<Vec<u8>>> { A(T) }", {"T"}},
    {"enum E { A(fn(u8, u16) -> Vec<u8>), B(*const u8) }", {"fn(u8, u16) -> Vec<u8>", "*const u8"}},
    {"enum E<'a> { A(Box<dyn Fn(&[u8]) -> io::Result<()> + Send + 'a>) }",
     {"Box<dyn Fn(&[u8]) -> io::Result<()> + Send + 'a>"}},
    {"enum E<'a, const N: usize> { A(&'a mut [u8; N]), B([u8; { N + 1 }]) }",
     {"&'a mut [u8; N]", "[u8; { N + 1 }]"}},
    // A lifetime named like a keyword is rustc's to reject; its name does not
    // end the type.
    {"enum E<'where> { A(&'where u8), B(S<'where>) }", {"&'where u8", "S<'where>"}},
    {"enum E<T: Iterator> { A((u8, u16)), B(<T as Iterator>::Item) }",
     {"(u8, u16)", "<T as Iterator>::Item"}},
    {"enum E<T, U> { A(m!(T, U)), B(Box<dyn for<'b> Fn(&'b u8)>) }",
     {"m!(T, U)", "Box<dyn for<'b> Fn(&'b u8)>"}},
    {"enum E<T: ?Sized + Send, F> where for<'b> F: Fn(&'b u8) { A(Box<T>), B(F) }",
     {"Box<T>", "F"}},
    {"enum E<const N: usize = { 4 }> { A([u8; N]) }", {"[u8; N]"}},
    {"enum E<'a: 'b + 'static, 'b, T: 'a> { r#A(&'a T), B(pub(crate) u8) }", {"&'a T", "u8"}},
    {"enum E<T> where m! { T }: Send { A(m! { T }), B(Box<n! { T }>) }",
     {"m! { T }", "Box<n! { T }>"}},
};

TEST(EnumData, AcceptsEveryShapeAndCopiesTheFieldTypes) {
  for (const Accepted& c : kAccepted) {
    SCOPED_TRACE(c.input);
    testing::Lexed in = lex_ok(c.input);
    Arena arena;
    Parsed r = parse(in.stream, &arena);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_TRUE(r.at_end);
    // Fatal on a mismatch, since the loop below indexes the parsed types by the expected count.
    ASSERT_EQ(r.data.n_variants, c.types.size());
    const Range all = in.stream.range();
    for (size_t i = 0; i < c.types.size(); ++i) {
      const Range ty = r.data.field_types()[i];
      // The expected text is normalised first, so that the comparison is about tokens and not
      // about how the table spaces them.
      EXPECT_EQ(text::print(ty), testing::normalized(c.types[i]));
      // The type is a view of the input itself, spans and all.
      EXPECT_TRUE(ty.begin >= all.begin && ty.end <= all.end);
      EXPECT_NE(r.data.variant_ident(static_cast<uint32_t>(i)), nullptr);
    }
    // Freed here because `r.data` is not read again; `judge` starts over from the token stream.
    arena_free(&arena);
    // A fitting enum reaches the expansion step, and nothing is written for it.
    bool ran = false;
    Expansion out = judge(in.stream, &ran);
    EXPECT_TRUE(ran);
    EXPECT_FALSE(out.aborted) << out.abort;
    EXPECT_TRUE(out.stream.empty());
  }
}

TEST(EnumData, CopiedTypesKeepTheirSpans) {
  testing::Lexed in = lex_ok("enum E<T> {\n  A(Vec<T>),\n}");
  Arena arena;
  Parsed r = parse(in.stream, &arena);
  ASSERT_TRUE(r.ok) << r.message;
  const Range ty = r.data.field_types()[0];
  // `end` is one past the last token, so the closing `>` is at `end - 1`. For a type ending in a
  // group that entry would be the last token inside it, as a group has no closing entry of its
  // own.
  EXPECT_EQ(testing::region(in.map, ty.begin->span, (ty.end - 1)->span), "2:5-2:11");
  EXPECT_EQ(testing::region(in.map, r.data.variant_ident(0)->span, r.data.variant_ident(0)->span),
            "2:3-2:4");
  arena_free(&arena);
}

// Where input runs out inside a group, the region is that whole group: `{ A(u8) = }` gives
// `1:8-1:19`. At the top level there is no group to point at, so `enum E` falls back to the call
// site.
TEST(EnumData, GrammarErrorsPointAtTheOffendingToken) {
  struct Case {
    const char* input;
    const char* message;
    const char* region;
  } cases[] = {
      {"enum {}", "expected identifier", "1:6-1:8"},
      {"enum E", "unexpected end of input, expected `{`", "call-site-call-site"},
      {"enum E { A(u8) B(u8) }", "expected `,`", "1:16-1:17"},
      {"enum E<T { A(T) }", "expected `,` or `>`", "1:10-1:18"},
      {"enum E { A(u8) = }", "unexpected end of input, expected expression", "1:8-1:19"},
      {"enum E { A(,) }", "expected type", "1:12-1:13"},
      // Types cut short inside angle brackets: the engine would repeat them in
      // code that cannot parse.
      {"enum E { A(Vec<u8) }", "unexpected end of input, expected `>`", "1:11-1:19"},
      {"enum E<T> { A(<T as I where F: X>::Item) }", "expected `>`", "1:23-1:28"},
      {"enum E<T> { A(Vec<T; 4>) }", "expected `>`", "1:20-1:21"},
      {"enum E<T> where for<'a; 'b> T: X { A(T) }", "expected `>`", "1:23-1:24"},
      {"enum E<T> { A('a + Tr<T>) }", "expected type", "1:15-1:16"},
      // Keywords and `_` cannot name what the generated patterns repeat.
      {"enum fn { A(u8) }", "expected identifier", "1:6-1:8"},
      {"enum _ { A(u8) }", "expected identifier", "1:6-1:7"},
      {"enum E { A(u8), ref(u16) }", "expected identifier", "1:17-1:20"},
      {"enum E { Self(u8) }", "expected identifier", "1:10-1:14"},
      {"enum E<T, where> { A(T) }", "expected one of: lifetime, identifier, `const`, `>`",
       "1:11-1:16"},
      {"enum E<const fn: usize> { A([u8; 1]) }", "expected identifier", "1:14-1:16"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    testing::Lexed in = lex_ok(c.input);
    Arena arena;
    Parsed r = parse(in.stream, &arena);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, c.message);
    EXPECT_EQ(region(in.map, r.start, r.end), c.region);
    arena_free(&arena);
  }
}

// The two shapes nest differently: `Box<` is a flat run of punctuation whose depth the parser must
// count, while `(` makes groups within groups. The fieldless `B` at the end proves the point,
// since its error can be reported only after all of `A`'s type has been passed.
TEST(EnumData, DeepNestingNeedsNoDeepRecursion) {
  for (const char* shape : {"Box<", "("}) {
    SCOPED_TRACE(shape);
    std::string open, close;
    bool angle = shape[0] == 'B';
    for (int i = 0; i < 100000; ++i) {
      open += shape;
      close += angle ? ">" : ")";
    }
    std::string text = "enum E { A(" + open + "u8" + close + "), B }";
    testing::Lexed in = lex_ok(text);
    bool ran = false;
    Expansion out = judge(in.stream, &ran);
    ASSERT_EQ(out.stream.size(), 9u);
    EXPECT_EQ(text::view(out.stream[8]),
              literal("may not be used on enums with variants with zero fields"));
  }
}

// `@` marks where `pub` goes, wrapped in 200000 invisible groups: before the enum, a variant and a
// field in turn. The types must still come out as plain `u8`, with no trace of the wrapping.
TEST(EnumData, NestedInvisibleVisibilityNeedsNoDeepRecursion) {
  for (const char* text :
       {"@ enum E { A(u8) }", "enum E { A(u8), @ B(u8) }", "enum E { A(@ u8) }"}) {
    SCOPED_TRACE(text);
    testing::WithInvisible in = testing::with_invisible(text, "pub", 200000);
    Arena arena;
    Parsed r = parse(in.stream, &arena);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_TRUE(r.at_end);
    for (uint32_t i = 0; i < r.data.n_variants; ++i)
      EXPECT_EQ(text::print(r.data.field_types()[i]), "u8");
    arena_free(&arena);
  }
}

// A variant's region starts at its attributes or its name, never at a
// visibility, which rustc lets through to the derive; an enum's at its
// attributes, its visibility or `enum`, and an empty `$v:vis` has no token.
TEST(EnumData, ErrorRegionsLeaveOutEmptyAndVariantVisibilities) {
  struct Case {
    const char* text;
    // What the invisible group at `@` holds; empty for a `$v:vis` that matched nothing.
    const char* vis;
    const char* message;
    // Columns are those of `text` with the `@` in place, whatever `vis` is. That is why the empty
    // and the `pub(crate)` rows both expect `B` at `1:19`.
    const char* region;
  } cases[] = {
      {"@ enum E {}", "", "may not be used on enums without variants", "1:3-1:12"},
      {"@ enum E {}", "pub", "may not be used on enums without variants", "call-site-1:12"},
      {"enum E { A(u8), @ B }", "", "may not be used on enums with variants with zero fields",
       "1:19-1:20"},
      {"enum E { A(u8), @ B }", "pub(crate)",
       "may not be used on enums with variants with zero fields", "1:19-1:20"},
      {"enum E { A(u8), @ B { x: u8 } }", "pub",
       "may not be used on enums with variants with named fields", "1:19-1:30"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " with " + c.vis);
    testing::WithInvisible in = testing::with_invisible(c.text, c.vis, 1);
    bool ran = false;
    Expansion out = judge(in.stream, &ran);
    EXPECT_FALSE(ran);
    ASSERT_EQ(out.stream.size(), 9u);
    EXPECT_EQ(text::view(out.stream[8]), literal(c.message));
    EXPECT_EQ(region(in.in.map, out.stream[0].span, out.stream[7].span), c.region);
  }
}

}  // namespace
}  // namespace iofwd
