// Expansion snapshots of the four I/O derives, through the same C entry points
// the proc macro calls (derives/src/io_traits.h): an enum lexed from text goes
// in as a host's flattened stream, the printed impl comes out and is compared
// with the expected text. The Seek and BufRead examples of the derives'
// documentation are here verbatim.
//
// The comparison is on text with the spacing taken out: the printed output
// and the expected text are each lexed and printed with every punctuation
// character joined to what follows, so `>::` and `> ::` compare equal. Whether
// `::`, `=>` and `->` come out joined is the compiler's to judge: the UI and
// runtime tests under derives/tests compile these impls with rustc.
#include "io_traits.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "io_forward/bridge.h"
#include "test_support.h"

namespace iofwd {
namespace {

using tokens::TokenStream;

using DeriveFn = void (*)(const iofwd_stream*, iofwd_output*);

// A lexed enum flattened the way the Rust bridge flattens the compiler's
// tokens: the engine's own layout, one entry per token, groups followed by
// their contents. Span handles are the lexer's, so that the output can be
// traced back to the input text.
struct HostInput {
  testing::Lexed lexed;
  std::vector<iofwd_token> tokens;
  std::string text;

  explicit HostInput(std::string_view source) : lexed(testing::lex_ok(source)) {
    for (const tokens::Token& t : lexed.stream.tokens()) {
      iofwd_token h{};
      h.kind = static_cast<uint8_t>(t.kind);
      h.span = t.span.id;
      if (t.is_group()) {
        h.delimiter = static_cast<uint8_t>(t.delimiter);
        h.size = static_cast<uint32_t>(t.size);
      } else if (t.is_punct()) {
        h.punct = static_cast<uint8_t>(t.punct);
        h.spacing = static_cast<uint8_t>(t.spacing);
      } else {
        h.text_start = static_cast<uint32_t>(text.size());
        h.text_len = static_cast<uint32_t>(t.text.size());
        text += t.text;
      }
      tokens.push_back(h);
    }
  }

  iofwd_stream view() const { return {tokens.data(), tokens.size(), text.data(), text.size()}; }
};

// What a derive returned: the impl's tokens, or the abort message.
struct Expansion {
  TokenStream stream;
  std::string abort;
};

Expansion expand(DeriveFn derive, const HostInput& input) {
  iofwd_stream in = input.view();
  iofwd_output out{};
  derive(&in, &out);
  Expansion e;
  if (out.abort_message != nullptr) {
    e.abort.assign(out.abort_message, out.abort_message_len);
  }
  for (size_t i = 0; i < out.stream.len; ++i) {
    const iofwd_token& h = out.stream.tokens[i];
    tokens::Token t;
    t.kind = static_cast<tokens::Kind>(h.kind);
    t.span = tokens::Span{h.span};
    if (t.is_group()) {
      t.delimiter = static_cast<tokens::Delimiter>(h.delimiter);
      t.size = h.size;
    } else if (t.is_punct()) {
      t.punct = static_cast<char>(h.punct);
      t.spacing = static_cast<tokens::Spacing>(h.spacing);
    } else {
      t.text = std::string_view(out.stream.text + h.text_start, h.text_len);
    }
    e.stream.push_raw(t);
  }
  iofwd_output_free(&out);
  return e;
}

// `text` lexed and printed again with every punctuation character joint:
// the same tokens give the same text however they were spaced.
std::string canonical(std::string_view text) {
  testing::Lexed lexed = testing::lex_ok(text);
  TokenStream joined;
  for (tokens::Token t : lexed.stream.tokens()) {
    if (t.is_punct()) t.spacing = tokens::Spacing::Joint;
    joined.push_raw(std::move(t));
  }
  return tokens::print(joined);
}

// The derive's printed output, canonical, or "abort: message".
std::string printed(DeriveFn derive, std::string_view enum_text) {
  HostInput input(enum_text);
  Expansion e = expand(derive, input);
  if (!e.abort.empty()) return "abort: " + e.abort;
  return canonical(tokens::print(e.stream));
}

struct Snapshot {
  const char* name;
  DeriveFn derive;
  const char* enum_text;
  const char* expected;
};

const Snapshot kSnapshots[] = {
    {"Seek: a generic and a concrete variant", iofwd_derive_seek, "enum E<S> { A(File), B(S) }",
     "#[automatically_derived] impl<S> ::std::io::Seek for E<S> where S: ::std::io::Seek {"
     " #[inline] fn seek(&mut self, pos: ::std::io::SeekFrom) -> ::std::io::Result<u64> {"
     " match self { E::A(x) => <File as ::std::io::Seek>::seek(x, pos),"
     " E::B(x) => <S as ::std::io::Seek>::seek(x, pos), } } }"},
    // `consume` returns nothing: each arm is the forwarded call alone.
    {"BufRead: a method without return type", iofwd_derive_buf_read,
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
    {"Read: the Overview's example", iofwd_derive_read,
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
    {"Write: a single variant", iofwd_derive_write, "pub enum Out { Only(Vec<u8>) }",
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
    {"Seek: lifetimes, consts, defaults and a where clause", iofwd_derive_seek,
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
    {"Read: a discriminant", iofwd_derive_read, "enum E { A(u8) = 1 }",
     "::core::compile_error! { \"may not be used on enums with discriminants\" }"},
    {"Write: not an enum", iofwd_derive_write, "struct S(Vec<u8>);",
     "::core::compile_error! { \"expected `enum`\" }"},
};

TEST(IoTraits, ExpansionSnapshots) {
  for (const Snapshot& s : kSnapshots) {
    SCOPED_TRACE(s.name);
    EXPECT_EQ(printed(s.derive, s.enum_text), canonical(s.expected));
  }
}

// Each derive implements its own trait and nothing else, and lists exactly
// the methods of its table, in order.
TEST(IoTraits, EachDeriveForwardsExactlyItsTable) {
  struct Case {
    DeriveFn derive;
    const char* trait_path;
    std::vector<std::string> methods;
  } cases[] = {
      {iofwd_derive_read,
       ":: std :: io :: Read",
       {"read", "read_vectored", "read_to_end", "read_to_string", "read_exact"}},
      {iofwd_derive_write,
       ":: std :: io :: Write",
       {"write", "write_vectored", "flush", "write_all", "write_fmt"}},
      {iofwd_derive_seek, ":: std :: io :: Seek", {"seek"}},
      {iofwd_derive_buf_read,
       ":: std :: io :: BufRead",
       {"fill_buf", "consume", "read_until", "read_line"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trait_path);
    HostInput input("enum E { A(Inner) }");
    Expansion e = expand(c.derive, input);
    ASSERT_TRUE(e.abort.empty()) << e.abort;
    std::vector<std::string> fns;
    const std::vector<tokens::Token>& t = e.stream.tokens();
    for (size_t i = 0; i + 1 < t.size(); ++i) {
      if (t[i].is_ident("fn")) fns.push_back(t[i + 1].text.str());
    }
    EXPECT_EQ(fns, c.methods);
    std::string text = tokens::print(e.stream);
    EXPECT_NE(text.find(std::string("impl ") + c.trait_path + " for E"), std::string::npos) << text;
    // One impl, so one `impl` keyword.
    size_t impls = 0;
    for (const tokens::Token& tok : t) impls += tok.is_ident("impl") ? 1 : 0;
    EXPECT_EQ(impls, 1u);
  }
}

// The copied tokens keep the user's spans: that is what makes rustc report a
// wrapped type without the trait at the type in the enum. Everything the
// derive writes itself (the trait's signatures included) is on the call site.
TEST(IoTraits, CopiedTokensKeepTheirSpans) {
  HostInput input("enum E<R> { A(R), B(u8) }");
  Expansion e = expand(iofwd_derive_read, input);
  ASSERT_TRUE(e.abort.empty()) << e.abort;
  size_t u8_in_arms = 0;
  for (const tokens::Token& t : e.stream.tokens()) {
    if (t.is_ident("u8") && !t.span.is_call_site()) {
      // Every `u8` with a span is the user's, at column 21.
      EXPECT_EQ(testing::position(input.lexed.map, t.span, false), "1:21");
      ++u8_in_arms;
    }
    if (t.is_ident("read") || t.is_ident("buf") || t.is_ident("match") || t.is_ident("Read")) {
      EXPECT_TRUE(t.span.is_call_site()) << t.text.view();
    }
  }
  // One `<u8 as ::std::io::Read>` per method; the `u8`s of the signatures
  // (`&mut [u8]`, `Vec<u8>`) are the definition's, on the call site.
  EXPECT_EQ(u8_in_arms, 5u);
}

// An error's tokens carry the span of the offending syntax: the compile_error
// path on the discriminant's start, the message's group on its end.
TEST(IoTraits, ErrorsPointAtTheOffendingSyntax) {
  HostInput input("enum E { A(u8) = 1 + 2 }");
  Expansion e = expand(iofwd_derive_seek, input);
  ASSERT_TRUE(e.abort.empty()) << e.abort;
  const std::vector<tokens::Token>& t = e.stream.tokens();
  ASSERT_EQ(t.size(), 9u);  // eight trees, the group's literal inside
  // `1` starts at column 18; `2` ends before column 23.
  EXPECT_EQ(testing::position(input.lexed.map, t[0].span, false), "1:18");
  EXPECT_EQ(testing::position(input.lexed.map, t[7].span, true), "1:23");
}

// Nothing is kept between invocations: the same input gives the same output,
// whatever ran in between.
TEST(IoTraits, InvocationsAreIndependent) {
  const char* text = "enum E<T> { A(T), B(Vec<u8>) }";
  std::string first = printed(iofwd_derive_write, text);
  printed(iofwd_derive_read, "enum Other<'a> { X(&'a [u8]) }");
  printed(iofwd_derive_write, "enum Bad { A }");
  EXPECT_EQ(printed(iofwd_derive_write, text), first);
}

}  // namespace
}  // namespace iofwd
