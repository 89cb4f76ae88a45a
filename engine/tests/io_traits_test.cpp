// Expansion snapshots of the four I/O derives, through the same C entry points
// the proc macro calls: an enum lexed from text goes in as a host's array,
// the printed impl comes out and is compared with the expected text. The Seek
// and BufRead examples of the derives' documentation are here verbatim.
//
// The comparison is on text with the spacing taken out: the printed output
// and the expected text are each lexed and printed with every punctuation
// character joined to what follows, so `>::` and `> ::` compare equal. Whether
// `::`, `=>` and `->` come out joined is the compiler's to judge: the UI and
// runtime tests under derives/tests compile these impls with rustc.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/derives.h"
#include "io_forward/abi.h"
#include "test_support.h"

namespace iofwd {
namespace {

using testing::canonical;
using testing::Expansion;
using text::TokenStream;

// A lexed enum is already a host's array: one entry per token, groups
// followed by their contents. Span handles are the lexer's, so that the
// output can be traced back to the input text.
Expansion expand(uint32_t derive, const testing::Lexed& input) {
  iofwd_output out{};
  iofwd_derive(derive, input.stream.tokens().data(), input.stream.size(), &out);
  return testing::take_output(&out);
}

// The derive's printed output, canonical, or "abort: message".
std::string printed(uint32_t derive, std::string_view enum_text) {
  Expansion e = expand(derive, testing::lex_ok(enum_text));
  if (e.aborted) return "abort: " + e.abort;
  return canonical(text::print(e.stream));
}

struct Snapshot {
  const char* name;
  uint32_t derive;
  const char* enum_text;
  const char* expected;
};

const Snapshot kSnapshots[] = {
    {"Seek: a generic and a concrete variant", IOFWD_DERIVE_SEEK, "enum E<S> { A(File), B(S) }",
     "#[automatically_derived] impl<S> ::std::io::Seek for E<S> where S: ::std::io::Seek {"
     " #[inline] fn seek(&mut self, pos: ::std::io::SeekFrom) -> ::std::io::Result<u64> {"
     " match self { E::A(x) => <File as ::std::io::Seek>::seek(x, pos),"
     " E::B(x) => <S as ::std::io::Seek>::seek(x, pos), } } }"},
    // `consume` returns nothing: each arm is the forwarded call alone.
    {"BufRead: a method without return type", IOFWD_DERIVE_BUF_READ,
     "enum E<R> { A(R), B(std::io::Empty) }",
     "#[automatically_derived] impl<R> ::std::io::BufRead for E<R> where R: ::std::io::BufRead {"
     " #[inline] fn fill_buf(&mut self) -> ::std::io::Result<&[u8]> { match self {"
     " E::A(x) => <R as ::std::io::BufRead>::fill_buf(x),"
     " E::B(x) => <std::io::Empty as ::std::io::BufRead>::fill_buf(x), } }"
     " #[inline] fn consume(&mut self, amt: usize) { match self {"
     " E::A(x) => <R as ::std::io::BufRead>::consume(x, amt),"
     " E::B(x) => <std::io::Empty as ::std::io::BufRead>::consume(x, amt), } }"
     " #[inline] fn read_until(&mut self, byte: u8, buf: &mut ::std::vec::Vec<u8>,)"
     " -> ::std::io::Result<usize> { match self {"
     " E::A(x) => <R as ::std::io::BufRead>::read_until(x, byte, buf),"
     " E::B(x) => <std::io::Empty as ::std::io::BufRead>::read_until(x, byte, buf), } }"
     " #[inline] fn read_line(&mut self, buf: &mut ::std::string::String)"
     " -> ::std::io::Result<usize> { match self {"
     " E::A(x) => <R as ::std::io::BufRead>::read_line(x, buf),"
     " E::B(x) => <std::io::Empty as ::std::io::BufRead>::read_line(x, buf), } } }"},
    // The Overview's example: `File` gets no bound, `R` does.
    {"Read: the Overview's example", IOFWD_DERIVE_READ,
     "enum Source<R> { File(std::fs::File), Other(R) }",
     "#[automatically_derived] impl<R> ::std::io::Read for Source<R> where R: ::std::io::Read {"
     " #[inline] fn read(&mut self, buf: &mut [u8]) -> ::std::io::Result<usize> { match self {"
     " Source::File(x) => <std::fs::File as ::std::io::Read>::read(x, buf),"
     " Source::Other(x) => <R as ::std::io::Read>::read(x, buf), } }"
     " #[inline] fn read_vectored(&mut self, bufs: &mut [::std::io::IoSliceMut<'_>],)"
     " -> ::std::io::Result<usize> { match self {"
     " Source::File(x) => <std::fs::File as ::std::io::Read>::read_vectored(x, bufs),"
     " Source::Other(x) => <R as ::std::io::Read>::read_vectored(x, bufs), } }"
     " #[inline] fn read_to_end(&mut self, buf: &mut ::std::vec::Vec<u8>)"
     " -> ::std::io::Result<usize> { match self {"
     " Source::File(x) => <std::fs::File as ::std::io::Read>::read_to_end(x, buf),"
     " Source::Other(x) => <R as ::std::io::Read>::read_to_end(x, buf), } }"
     " #[inline] fn read_to_string(&mut self, buf: &mut ::std::string::String,)"
     " -> ::std::io::Result<usize> { match self {"
     " Source::File(x) => <std::fs::File as ::std::io::Read>::read_to_string(x, buf),"
     " Source::Other(x) => <R as ::std::io::Read>::read_to_string(x, buf), } }"
     " #[inline] fn read_exact(&mut self, buf: &mut [u8]) -> ::std::io::Result<()> {"
     " match self { Source::File(x) => <std::fs::File as ::std::io::Read>::read_exact(x, buf),"
     " Source::Other(x) => <R as ::std::io::Read>::read_exact(x, buf), } } }"},
    // A single variant: every method, each a match with one arm; no
    // parameter, so no where clause.
    {"Write: a single variant", IOFWD_DERIVE_WRITE, "pub enum Out { Only(Vec<u8>) }",
     "#[automatically_derived] impl ::std::io::Write for Out {"
     " #[inline] fn write(&mut self, buf: &[u8]) -> ::std::io::Result<usize> {"
     " match self { Out::Only(x) => <Vec<u8> as ::std::io::Write>::write(x, buf), } }"
     " #[inline] fn write_vectored(&mut self, bufs: &[::std::io::IoSlice<'_>],)"
     " -> ::std::io::Result<usize> {"
     " match self { Out::Only(x) => <Vec<u8> as ::std::io::Write>::write_vectored(x, bufs), } }"
     " #[inline] fn flush(&mut self) -> ::std::io::Result<()> {"
     " match self { Out::Only(x) => <Vec<u8> as ::std::io::Write>::flush(x), } }"
     " #[inline] fn write_all(&mut self, buf: &[u8]) -> ::std::io::Result<()> {"
     " match self { Out::Only(x) => <Vec<u8> as ::std::io::Write>::write_all(x, buf), } }"
     " #[inline] fn write_fmt(&mut self, fmt: ::std::fmt::Arguments<'_>)"
     " -> ::std::io::Result<()> {"
     " match self { Out::Only(x) => <Vec<u8> as ::std::io::Write>::write_fmt(x, fmt), } } }"},
    // Lifetimes first, inline bounds kept, defaults dropped, the enum's own
    // predicates before the added bounds; the first type mentions no type
    // parameter (N is a const) and gets none, `T` and `Box<T>` do, and the
    // second `T` adds nothing.
    {"Seek: lifetimes, consts, defaults and a where clause", IOFWD_DERIVE_SEEK,
     "#[doc = \"docs\"] pub(crate) enum E<'a, T: Send = File, const N: usize = 4>"
     " where T: Clone { A(&'a mut Cursor<[u8; N]>), B(T), C(Box<T>), D(T) }",
     "#[automatically_derived] impl<'a, T: Send, const N: usize> ::std::io::Seek for E<'a, T, N>"
     " where T: Clone, T: ::std::io::Seek, Box<T>: ::std::io::Seek {"
     " #[inline] fn seek(&mut self, pos: ::std::io::SeekFrom) -> ::std::io::Result<u64> {"
     " match self { E::A(x) => <&'a mut Cursor<[u8; N]> as ::std::io::Seek>::seek(x, pos),"
     " E::B(x) => <T as ::std::io::Seek>::seek(x, pos),"
     " E::C(x) => <Box<T> as ::std::io::Seek>::seek(x, pos),"
     " E::D(x) => <T as ::std::io::Seek>::seek(x, pos), } } }"},
    // Unfit input: the compile-error form instead of an impl.
    {"Read: a discriminant", IOFWD_DERIVE_READ, "enum E { A(u8) = 1 }",
     "::std::compile_error! { \"may not be used on enums with discriminants\" }"},
    {"Write: not an enum", IOFWD_DERIVE_WRITE, "struct S(Vec<u8>);",
     "::std::compile_error! { \"expected `enum`\" }"},
};

TEST(IoTraits, ExpansionSnapshots) {
  for (const Snapshot& s : kSnapshots) {
    SCOPED_TRACE(s.name);
    EXPECT_EQ(printed(s.derive, s.enum_text), canonical(s.expected));
  }
}

// Each derive implements its own trait and nothing else, and lists exactly
// the methods of its table, in order: a fault in the table's rows, in the
// entry point's choice of row or in the writer shows here. An async trait's
// path is its crate's default one.
TEST(IoTraits, EachDeriveForwardsExactlyItsTable) {
  for (uint32_t which = 0; which < IOFWD_DERIVE_COUNT; ++which) {
    const derives::Row& row = derives::kRows[which];
    SCOPED_TRACE(row.name);
    std::vector<std::string> methods;
    for (uint32_t m = 0; m < row.trait.n_methods; ++m)
      methods.emplace_back(text::view(row.trait.tokens[row.trait.methods[m].ident]));
    std::string path = row.path;
    if (path.rfind("$0", 0) == 0)
      path.replace(0, 2, row.family == derives::kTokio ? "::tokio" : "::futures_io");

    Expansion e = expand(which, testing::lex_ok("enum E { A(Inner) }"));
    ASSERT_FALSE(e.aborted) << e.abort;
    std::vector<std::string> fns;
    const std::vector<Token>& t = e.stream.tokens();
    for (size_t i = 0; i + 1 < t.size(); ++i) {
      if (is_ident(t[i], "fn")) fns.emplace_back(text::view(t[i + 1]));
    }
    EXPECT_FALSE(methods.empty());
    EXPECT_EQ(fns, methods);
    const std::string text = canonical(text::print(e.stream));
    EXPECT_NE(text.find(canonical("impl " + path + " for E")), std::string::npos) << text;
    // One impl, so one `impl` keyword.
    size_t impls = 0;
    for (const Token& tok : t) impls += is_ident(tok, "impl") ? 1 : 0;
    EXPECT_EQ(impls, 1u);
  }
}

// The copied tokens keep the user's spans: that is what makes rustc report a
// wrapped type without the trait at the type in the enum. Everything the
// derive writes itself (the trait's signatures included) is on the call site.
TEST(IoTraits, CopiedTokensKeepTheirSpans) {
  const testing::Lexed input = testing::lex_ok("enum E<R> { A(R), B(u8) }");
  Expansion e = expand(IOFWD_DERIVE_READ, input);
  ASSERT_FALSE(e.aborted) << e.abort;
  size_t u8_in_arms = 0;
  for (const Token& t : e.stream.tokens()) {
    if (is_ident(t, "u8") && t.span != 0) {
      // Every `u8` with a span is the user's, at column 21.
      EXPECT_EQ(testing::position(input.map, t.span, false), "1:21");
      ++u8_in_arms;
    }
    if (is_ident(t, "read") || is_ident(t, "buf") || is_ident(t, "match") || is_ident(t, "Read")) {
      EXPECT_EQ(t.span, 0u) << text::view(t);
    }
  }
  // One `<u8 as ::std::io::Read>` per method; the `u8`s of the signatures
  // (`&mut [u8]`, `Vec<u8>`) are the definition's, on the call site.
  EXPECT_EQ(u8_in_arms, 5u);
}

// An error's tokens carry the span of the offending syntax: the compile_error
// path on the discriminant's start, the message's group on its end.
TEST(IoTraits, ErrorsPointAtTheOffendingSyntax) {
  const testing::Lexed input = testing::lex_ok("enum E { A(u8) = 1 + 2 }");
  Expansion e = expand(IOFWD_DERIVE_SEEK, input);
  ASSERT_FALSE(e.aborted) << e.abort;
  const std::vector<Token>& t = e.stream.tokens();
  ASSERT_EQ(t.size(), 9u);  // eight trees, the group's literal inside
  // `1` starts at column 18; `2` ends before column 23.
  EXPECT_EQ(testing::position(input.map, t[0].span, false), "1:18");
  EXPECT_EQ(testing::position(input.map, t[7].span, true), "1:23");
}

// Nothing is kept between invocations: the same input gives the same output,
// whatever ran in between.
TEST(IoTraits, InvocationsAreIndependent) {
  const char* text = "enum E<T> { A(T), B(Vec<u8>) }";
  std::string first = printed(IOFWD_DERIVE_WRITE, text);
  printed(IOFWD_DERIVE_READ, "enum Other<'a> { X(&'a [u8]) }");
  printed(IOFWD_DERIVE_WRITE, "enum Bad { A }");
  EXPECT_EQ(printed(IOFWD_DERIVE_WRITE, text), first);
}

}  // namespace
}  // namespace iofwd
