// Unit tests of the expander's parts: which items are found and the exact
// input each derive gets, the built-in printer's layout and that it keeps
// the tokens, the command line, and string literal values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "find_items.h"
#include "options.h"
#include "pretty.h"
#include "run_derive.h"
#include "text/lexer.h"
#include "text/printer.h"
#include "token_compare.h"

namespace iofwd::expand {
namespace {

// Checks find_items, pretty_print, parse_options and string_value, mostly against tables of small
// inputs, so a new case is usually a new row. Source text enters through lex_ok, which marks the
// test as failed on a lexer error but still returns an empty stream, since gtest's ASSERT macros
// need a void function. The item table is compared as strings: found builds them from the real
// result, normalized from the expected input. Printer results are either lexed again and compared
// token by token, or held against an exact layout.
text::TokenStream lex_ok(const std::string& source) {
  text::Result<text::TokenStream> r = text::lex(source);
  EXPECT_TRUE(r.ok()) << source;
  return r ? std::move(r).value() : text::TokenStream();
}

// "Trait Name: input" per derive, the input printed and lexed again so that
// spacing does not matter.
std::vector<std::string> found(const std::string& source) {
  std::vector<std::string> out;
  for (const Item& item : find_items(lex_ok(source), CfgSet::host())) {
    for (const DeriveCall& call : item.derives) {
      // The name is printed as the item carries it, so `r#E` keeps its prefix. One item with three
      // derives gives three strings, in the order of its derives.
      out.push_back(std::string(trait_name(call.trait)) + " " + item.name + ": " +
                    text::print(call.input));
    }
  }
  return out;
}

// Expected inputs take the same way through lexer and printer as the real ones, so a row may be
// spaced freely.
std::string normalized(const std::string& source) { return text::print(lex_ok(source)); }

struct FindCase {
  const char* name;
  const char* source;
  // An empty list means that no derive may be found in the source.
  std::vector<std::pair<const char*, const char*>> expected;  // "Trait Name", input text
};

// The inputs in the rows marked "compiler" are what a derive that prints its
// input was handed by rustc 1.95 for the same source.
const FindCase kFindCases[] = {
    {"compiler: attributes before and after the derive, later derives kept",
     "/// Doc one.\n#[allow(dead_code)]\n#[derive(io_forward::Read, Debug)]\n#[repr(u8)]\n"
     "#[derive(Clone, io_forward::Write)]\nenum E { A(u8) }",
     {{"Read E",
       "/// Doc one.\n#[allow(dead_code)] #[repr(u8)] #[derive(Clone, io_forward::Write)]"
       " enum E { A(u8) }"},
      {"Write E", "/// Doc one.\n#[allow(dead_code)] #[repr(u8)] enum E { A(u8) }"}}},
    {"bare names and paths, in the order written; other derives ignored",
     "#[derive(Read, ::io_forward::BufRead, Debug, io_forward::Seek)] pub(crate) enum E { A(u8) }",
     {{"Read E", "pub(crate) enum E { A(u8) }"},
      {"BufRead E", "pub(crate) enum E { A(u8) }"},
      {"Seek E", "pub(crate) enum E { A(u8) }"}}},
    {"a raw identifier names the same derive",
     "#[derive(r#Write)] enum r#E { A(u8) }",
     {{"Write r#E", "enum r#E { A(u8) }"}}},
    {"generics, where clause and braces inside angle brackets",
     "#[derive(Read)] enum E<T: Tr<{ 1 }>, F> where F: Fn() -> u8 { A(T) } fn after() {}",
     {{"Read E", "enum E<T: Tr<{ 1 }>, F> where F: Fn() -> u8 { A(T) }"}}},
    {"in nested modules and function bodies, in source order",
     "mod a { mod b { #[derive(Read)] enum B { X(u8) } } } "
     "fn f() { #[derive(Write)] enum F { X(u8) } } #[derive(Seek)] enum C { X(u8) }",
     {{"Read B", "enum B { X(u8) }"},
      {"Write F", "enum F { X(u8) }"},
      {"Seek C", "enum C { X(u8) }"}}},
    {"structs and unions too, for their errors",
     "#[derive(Read)] struct S(u8); #[derive(Write)] struct U; #[derive(Seek)] union V { a: u8 }",
     {{"Read S", "struct S(u8);"}, {"Write U", "struct U;"}, {"Seek V", "union V { a: u8 }"}}},
    {"macro bodies and attribute contents are no items",
     "macro_rules! m { () => { #[derive(Read)] enum A { X(u8) } } } "
     "m! { #[derive(Read)] enum B { X(u8) } } "
     "#[doc = stringify!(#[derive(Read)] enum C { X(u8) })] fn f() {}",
     {}},
    {"a derive on something else, or not a plain path, is skipped",
     "#[derive(Read)] fn f() {} #[derive(Read)] impl X {} #[derive(a::Read::)] enum E { A(u8) } "
     "#[derive = Read] enum G { A(u8) }",
     {}},
    {"an enum that never ends is skipped", "#[derive(Read)] enum E;", {}},
    {"inner attributes are not the item's",
     "#![allow(unused)] #[derive(Read)] enum E { A(u8) }",
     {{"Read E", "enum E { A(u8) }"}}},
};

TEST(FindItems, FindsTheItemsAndTheirInputs) {
  for (const FindCase& c : kFindCases) {
    // Names the row in a failure, as all rows share one EXPECT.
    SCOPED_TRACE(c.name);
    std::vector<std::string> expected;
    for (const auto& [which, input] : c.expected)
      expected.push_back(std::string(which) + ": " + normalized(input));
    // Whole lists are compared, so a missing, extra or reordered derive fails the row.
    EXPECT_EQ(found(c.source), expected);
  }
}

// Looks up span handles in the map the lexer filled, to show that they still lead to the places in
// the source after find_items has cut the input out.
TEST(FindItems, InputKeepsTheSourceSpans) {
  text::SourceMap map;
  text::Result<text::TokenStream> file = text::lex("#[derive(Read)]\nenum E { A(u8) }", &map);
  ASSERT_TRUE(file.ok());
  std::vector<Item> items = find_items(*file, CfgSet::host());
  // Must be fatal, as the next line indexes the list.
  ASSERT_EQ(items.size(), 1u);
  const DeriveCall& call = items[0].derives[0];
  const text::SpanData* first = map.lookup(call.input.tokens()[0].span);
  ASSERT_NE(first, nullptr);
  // The derive attribute is not part of the input, so its first token is `enum`, at the start of
  // the second line.
  EXPECT_EQ(first->start, (text::LineColumn{2, 1}));
  const text::SpanData* path = map.lookup(call.path_start);
  ASSERT_NE(path, nullptr);
  // Columns count from 1: `#[derive(` takes up nine, so `Read` starts at column 10.
  EXPECT_EQ(path->start, (text::LineColumn{1, 10}));
}

// Inputs whose layout must keep every token, spacing aside.
const char* const kRoundTrips[] = {
    "#[automatically_derived] impl<'a, T: ?Sized + 'a> ::std::io::Read for E<'a, T> where T: X,"
    " &'a T: Y { #[inline] fn f(&mut self, b: &mut [u8; 3],) -> R<()> { match self {"
    " E::A(x) => <T as ::std::io::Read>::f(x, b), E::B(x) => {} } } }",
    "a / / b; a / * b; x * / y; - - 1; ! ! x; & & x; a < - b; 1 . 0; 'a: loop { break 'a; }",
    "f(a)(b)[c]; m!(x); m![y]; m! { z } r#type; b'x'; b\"y\"; 1u8 .. 2; x?.y?; a::<B>::c",
    "#![inner] #[outer] mod m { #[a] #[b] fn f() {} } pub(crate) struct S { a: u8, b: (u8, u8), }",
};

// Prints each source, lexes the result and compares it with the original tokens. Many rows hold
// tokens that would merge if printed without a space: `/ /` would become a comment and swallow
// what follows, and `1 . 0` would become one literal.
TEST(Pretty, KeepsEveryToken) {
  for (const char* source : kRoundTrips) {
    SCOPED_TRACE(source);
    text::TokenStream in = lex_ok(source);
    std::string laid_out = pretty_print(in);
    // Default options allow no liberties, so even a trailing comma that the printer added or
    // dropped is a difference.
    TokenDifference d = compare_tokens(in, lex_ok(laid_out), CompareOptions{});
    EXPECT_TRUE(d.same) << laid_out << "\nparts at: " << d.left << "\n      vs: " << d.right;
  }
}

// Compares exact text, newlines and indentation included. The rows show that a filled brace group
// is broken over lines while `{}` stays on its line, that the `;` inside `[0u8; 4]` does not end
// the line, and that `else` follows the closing brace. A deliberate change of layout has to be
// made here as well.
TEST(Pretty, LaysOutLikeRust) {
  const struct {
    const char* in;
    const char* out;
  } kCases[] = {
      {"#[automatically_derived] impl<R> ::std::io::Read for S<R> where R: ::std::io::Read {"
       " #[inline] fn read(&mut self, buf: &mut [u8]) -> ::std::io::Result<usize> {"
       " match self { S::A(x) => <R as ::std::io::Read>::read(x, buf), } } }",
       "#[automatically_derived]\n"
       "impl<R> ::std::io::Read for S<R> where R: ::std::io::Read {\n"
       "    #[inline]\n"
       "    fn read(&mut self, buf: &mut [u8]) -> ::std::io::Result<usize> {\n"
       "        match self {\n"
       "            S::A(x) => <R as ::std::io::Read>::read(x, buf),\n"
       "        }\n"
       "    }\n"
       "}\n"},
      {"fn f<A, B>(a: A) where A: Fn(u8, u16) -> B, {} struct S;",
       "fn f<A, B>(a: A) where A: Fn(u8, u16) -> B, {}\nstruct S;\n"},
      {"fn g() { let v = [0u8; 4]; if a { b } else { c }; h(x?, -1, !y) }",
       "fn g() {\n    let v = [0u8; 4];\n    if a {\n        b\n    } else {\n        c\n    };\n"
       "    h(x?, -1, !y)\n}\n"},
  };
  for (const auto& c : kCases) EXPECT_EQ(pretty_print(lex_ok(c.in)), c.out) << c.in;
}

// Covers both ways to give a value, as the next argument or after `=`; repeated options add up in
// the order written. After `--`, an argument that starts with a dash is taken as the input file.
TEST(Options, ParsesTheCommandLine) {
  ParsedOptions p = parse_options({"--derive", "Read", "--derive=BufRead", "--item", "A",
                                   "--item=B", "--no-rustfmt", "--", "-file.rs"});
  // Stops here on a parse error, since the checks below would only add noise.
  ASSERT_EQ(p.error, "");
  EXPECT_EQ(p.options.derives, (std::vector<Trait>{Trait::Read, Trait::BufRead}));
  EXPECT_EQ(p.options.items, (std::vector<std::string>{"A", "B"}));
  EXPECT_FALSE(p.options.rustfmt);
  EXPECT_EQ(p.options.input, "-file.rs");
  // With no file named, the input is `-`.
  EXPECT_EQ(parse_options({}).options.input, "-");
  EXPECT_TRUE(parse_options({"-h"}).options.help);
  EXPECT_TRUE(parse_options({"-V"}).options.version);
}

// Each row is one command line that must be refused. Among them, `read` shows that derive names
// are case-sensitive, `--no-rustfmt=1` that a flag takes no value, and the pair `a.rs`, `-` that a
// dash counts as an input file.
TEST(Options, RejectsBadCommandLines) {
  const struct {
    // At least one argument per row, because the failure message prints the first.
    std::vector<std::string> args;
    const char* error;
  } kCases[] = {
      {{"--derive"}, "`--derive` needs a value"},
      {{"--derive", "Debug"}, "unknown derive `Debug`"},
      {{"--derive=read"}, "unknown derive `read`"},
      {{"--item="}, "`--item` needs a name"},
      {{"-x"}, "unknown option `-x`"},
      {{"--no-rustfmt=1"}, "unknown option `--no-rustfmt=1`"},
      {{"a.rs", "-"}, "more than one input file"},
      {{"--cfg", "feature=never"}, "malformed `--cfg feature=never`"},
      {{"--cfg="}, "malformed `--cfg `"},
  };
  for (const auto& c : kCases) {
    std::string error = parse_options(c.args).error;
    // Looks for the expected text inside the error, so the parser may put more words around it.
    EXPECT_NE(error.find(c.error), std::string::npos) << c.args[0] << ": " << error;
  }
}

// The literals are given as Rust source, quotes included, so the escapes must reach string_value
// unresolved by C++. A backslash at a line's end drops the newline and the indentation after it
// but keeps the space before it, giving `line continued`. `\x41` becomes `A`, and the raw literal
// comes back unchanged, with its `r` and quotes.
TEST(StringValue, ResolvesEscapes) {
  const struct {
    const char* literal;
    const char* value;
  } kCases[] = {
      {R"("plain")", "plain"},
      {R"("a\"b\\c\n\t")", "a\"b\\c\n\t"},
      {R"("\x41\u{e9}\u{1F600}")", "A\u00e9\U0001F600"},
      {"\"line \\\n    continued\"", "line continued"},
      {"r\"raw\"", "r\"raw\""},
  };
  for (const auto& c : kCases) EXPECT_EQ(string_value(c.literal), c.value) << c.literal;
}

}  // namespace
}  // namespace iofwd::expand
