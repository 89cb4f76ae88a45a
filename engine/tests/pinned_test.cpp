// The `#[io_forward::pinned]` attribute through its C entry point, and the
// async derives on the enum it marks: what it writes for an enum of each
// kind of generics, what it refuses (the item kept, one error), the split
// of the array between arguments and item, and the derives' projected form.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "io_forward/abi.h"
#include "test_support.h"

namespace iofwd {
namespace {

using testing::canonical;
using testing::Expansion;
using text::TokenStream;

// The attribute with arguments `args` on `item`: one array, the arguments'
// entries first.
Expansion attribute(std::string_view args, std::string_view item) {
  // The arguments are lexed alone just to count their entries. A group counts as one entry plus
  // one for each entry inside it, since the array is flat, so `(a)` gives 2.
  const size_t args_len = testing::lex_ok(args).stream.size();
  // Arguments and item are lexed as one text so that their spans share one map. The space keeps
  // the last argument from gluing to the item's first token, which would make `args_len` wrong. It
  // also moves the item one column right even when `args` is empty.
  testing::Lexed all = testing::lex_ok(std::string(args) + " " + std::string(item));
  iofwd_output out{};
  iofwd_attribute_pinned(all.stream.tokens().data(), args_len, all.stream.size(), &out);
  return testing::take_output(&out);
}

// An abort comes back as text, so a comparison against expected source fails and shows the abort's
// message. Both sides of a comparison go through `canonical`, so the expected strings in the
// tables need not follow the printer's spacing.
std::string printed(const Expansion& e) {
  if (e.aborted) return "abort: " + e.abort;
  return canonical(text::print(e.stream));
}

constexpr const char* kGuardsHead = "const _: () = {";

struct Case {
  const char* name;
  // Source of the enum below the attribute, lexed behind empty arguments.
  const char* item;
  // The whole output in order: the enum with its marker after the other attributes, the projection
  // enum, the impl with the projecting function, then the `const _` block. The text is compared in
  // full, so any change to what the attribute writes has to be made here too.
  const char* expected;
};

// Each shape of generics: the projection's `'__pin` comes first in the
// parameters and in the arguments alike, whatever the enum declares.
const Case kWritten[] = {
    {"no generics", "#[derive(AsyncRead)] enum E { A(File), B(Tcp) }",
     "#[derive(AsyncRead)] #[io_forward(pinned)] enum E { A(File), B(Tcp) }"
     " #[doc(hidden)] #[allow(dead_code, non_camel_case_types)]"
     " enum __IoForwardProjectionE<'__pin> {"
     " A(::core::pin::Pin<&'__pin mut File>), B(::core::pin::Pin<&'__pin mut Tcp>), }"
     " impl E { #[doc(hidden)] #[inline] #[allow(dead_code)]"
     " fn __io_forward_project<'__pin>(self: ::core::pin::Pin<&'__pin mut Self>)"
     " -> __IoForwardProjectionE<'__pin> {"
     " match unsafe { ::core::pin::Pin::get_unchecked_mut(self) } {"
     " E::A(x) => __IoForwardProjectionE::A(unsafe { ::core::pin::Pin::new_unchecked(x) }),"
     " E::B(x) => __IoForwardProjectionE::B(unsafe { ::core::pin::Pin::new_unchecked(x) }),"
     " } } }"
     " const _: () = { #[allow(dead_code)] struct IoForwardFields<'__pin>"
     "(::core::marker::PhantomData<&'__pin ()>, File, Tcp);"
     " impl<'__pin> ::core::marker::Unpin for E"
     " where IoForwardFields<'__pin>: ::core::marker::Unpin {}"
     " trait IoForwardPinnedMustNotImplementDrop {} #[allow(drop_bounds)]"
     " impl<T: ::core::ops::Drop> IoForwardPinnedMustNotImplementDrop for T {}"
     " impl IoForwardPinnedMustNotImplementDrop for E {} };"},
    {"lifetimes, bounds, a const, a default, a where clause, a cfg'd variant",
     "#[derive(io_forward::FuturesAsyncRead)] pub enum r#E<'a, R: Send + 'a, const N: usize, "
     "W = Vec<u8>> where W: Sync { A(&'a mut R), #[cfg(unix)] #[doc = \"w\"] B(W), C([u8; N]) }",
     "#[derive(io_forward::FuturesAsyncRead)] #[io_forward(pinned)] pub enum r#E<'a, R: Send + "
     "'a, const N: usize, W = Vec<u8>> where W: Sync { A(&'a mut R), #[cfg(unix)] #[doc = \"w\"] "
     "B(W), C([u8; N]) }"
     " #[doc(hidden)] #[allow(dead_code, non_camel_case_types)]"
     " enum __IoForwardProjectionE<'__pin, 'a, R: Send + 'a, const N: usize, W> where W: Sync {"
     " A(::core::pin::Pin<&'__pin mut &'a mut R>), #[cfg(unix)] B(::core::pin::Pin<&'__pin mut "
     "W>), C(::core::pin::Pin<&'__pin mut [u8; N]>), }"
     " impl<'a, R: Send + 'a, const N: usize, W> r#E<'a, R, N, W> where W: Sync {"
     " #[doc(hidden)] #[inline] #[allow(dead_code)]"
     " fn __io_forward_project<'__pin>(self: ::core::pin::Pin<&'__pin mut Self>)"
     " -> __IoForwardProjectionE<'__pin, 'a, R, N, W> {"
     " match unsafe { ::core::pin::Pin::get_unchecked_mut(self) } {"
     " r#E::A(x) => __IoForwardProjectionE::A(unsafe { ::core::pin::Pin::new_unchecked(x) }),"
     " #[cfg(unix)] r#E::B(x) => __IoForwardProjectionE::B(unsafe {"
     " ::core::pin::Pin::new_unchecked(x) }),"
     " r#E::C(x) => __IoForwardProjectionE::C(unsafe { ::core::pin::Pin::new_unchecked(x) }),"
     " } } }"
     " const _: () = { #[allow(dead_code)]"
     " struct IoForwardFields<'__pin, 'a, R: Send + 'a, const N: usize, W>"
     "(::core::marker::PhantomData<&'__pin ()>, &'a mut R, #[cfg(unix)] W, [u8; N]) where W: Sync;"
     " impl<'__pin, 'a, R: Send + 'a, const N: usize, W> ::core::marker::Unpin for r#E<'a, R, N, "
     "W> where W: Sync, IoForwardFields<'__pin, 'a, R, N, W>: ::core::marker::Unpin {}"
     " trait IoForwardPinnedMustNotImplementDrop {} #[allow(drop_bounds)]"
     " impl<T: ::core::ops::Drop> IoForwardPinnedMustNotImplementDrop for T {}"
     " impl<'a, R: Send + 'a, const N: usize, W> IoForwardPinnedMustNotImplementDrop for r#E<'a, "
     "R, N, W> where W: Sync {} };"},
};

// The second case shows what is carried over. `W = Vec<u8>` keeps its default on the enum itself
// but is plain `W` in everything generated, and `r#E` loses its `r#` inside
// `__IoForwardProjectionE`. `#[cfg(unix)]` is repeated on the projected variant, the match arm and
// the tuple field, because an arm naming a variant that is configured out would not compile. The
// `#[doc]` attribute is not copied.
TEST(Pinned, WritesTheMarkedEnumTheProjectionAndTheGuards) {
  for (const Case& c : kWritten) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(printed(attribute("", c.item)), canonical(c.expected));
  }
}

// One input that must be refused. The outcome is checked in three parts: the item's text at the
// front, the message in the last entry, and the source region that the error's spans cover.
struct Refused {
  const char* name;
  // Lexed in front of the item. When empty, `args_len` is 0 and the item starts at column 2.
  const char* args;
  const char* item;
  // The text without the quotes that surround it in the output's literal. The test adds them.
  const char* message;
  const char* region;  // where the error is underlined, the item one column on
};

// The item comes back unchanged, without the marker, then the one error.
const Refused kRefused[] = {
    {"arguments", "unsafe, x", "#[derive(AsyncRead)] enum E { A(u8) }",
     "`#[io_forward::pinned]` takes no arguments", "1:1-1:10"},
    {"no derive", "", "enum E { A(u8) }",
     "`#[io_forward::pinned]` goes above a `#[derive]` of one of io-forward's async derives "
     "(`AsyncRead`, `FuturesAsyncRead`, …), named by its own name",
     "call-site-call-site"},
    {"only std derives", "", "#[derive(Read, Clone)] enum E { A(u8) }",
     "`#[io_forward::pinned]` goes above a `#[derive]` of one of io-forward's async derives "
     "(`AsyncRead`, `FuturesAsyncRead`, …), named by its own name",
     "call-site-call-site"},
    {"Self in a type", "", "#[derive(AsyncSeek)] enum E { A(u8), B(Box<Option<Self>>) }",
     "`Self` in a variant's type cannot be projected by `#[io_forward::pinned]`: name the enum "
     "instead",
     "1:52-1:56"},
    {"unfit enum", "", "#[derive(AsyncRead)] enum E { A(u8), B }",
     "may not be used on enums with variants with zero fields", "1:39-1:40"},
    {"not an enum", "", "#[derive(AsyncRead)] struct S(u8);", "expected `enum`", "1:23-1:29"},
    {"packed", "", "#[derive(AsyncRead)] #[repr(C, packed(2))] enum E { A(u8) }",
     "`#[io_forward::pinned]` cannot project the values of a packed enum", "1:33-1:39"},
};

// The call is spelled out here instead of going through `attribute`, because the region check at
// the end needs `all.map`, which that helper drops on return.
TEST(Pinned, RefusesWhatItCannotProjectAndKeepsTheItem) {
  for (const Refused& c : kRefused) {
    SCOPED_TRACE(c.name);
    const size_t args_len = testing::lex_ok(c.args).stream.size();
    testing::Lexed all = testing::lex_ok(std::string(c.args) + " " + c.item);
    iofwd_output out{};
    iofwd_attribute_pinned(all.stream.tokens().data(), args_len, all.stream.size(), &out);
    Expansion e = testing::take_output(&out);
    // A refusal is ordinary output holding a `compile_error!`, not an abort. Without this stop,
    // the indexing below would run on a stream that is not the expected one.
    ASSERT_FALSE(e.aborted) << e.abort;
    const std::string text = printed(e);
    const std::string item = canonical(c.item);
    // Only the front is compared, since the error follows the item in the same stream.
    EXPECT_EQ(text.substr(0, item.size()), item);
    EXPECT_EQ(text.find("io_forward(pinned)"), std::string::npos);
    // The error: `::core::compile_error! { "…" }` after the item.
    const size_t n = e.stream.size();
    ASSERT_GE(n, 3u);
    // A group's contents follow the group's own entry, so the literal inside the closing brace
    // group is the last entry of the whole array.
    const iofwd_token& literal = e.stream[n - 1];
    std::string expected = std::string("\"") + c.message + "\"";
    // The entry holds the literal as written in source, quotes included, and gives its length
    // separately.
    EXPECT_EQ(std::string(literal.text, literal.text_len), expected);
    // The error's start is on the first of its seven tokens, before the
    // brace group and its literal.
    const iofwd_token& first = e.stream[n - 9];
    // Counting back from the literal at n - 1: the brace group is n - 2, `!` is n - 3,
    // `compile_error` is n - 4, two colons are n - 5 and n - 6, `core` is n - 7, and the leading
    // colons are n - 8 and n - 9. Each colon is an entry of its own.
    EXPECT_TRUE(is_ident(e.stream[n - 4], "compile_error"));
    // The region runs from the first token's span to the end of the literal's. For `Self` in a
    // type, the word starts at column 51 of the item, hence 52 with the leading space, and its
    // four letters put the end at 56, one past the last.
    EXPECT_EQ(testing::region(all.map, first.span, literal.span), c.region);
  }
}

TEST(Pinned, TheArgumentsMustEndOnAWholeTree) {
  // Entry 0 is the parenthesis group, 1 is `a` and 2 is `#`. A length of 2 would end on a whole
  // tree, while 1 cuts between the group and its content.
  testing::Lexed all = testing::lex_ok("(a) #[derive(AsyncRead)] enum E { A(u8) }");
  const iofwd_token* tokens = all.stream.tokens().data();
  iofwd_output out{};
  // Inside the first group, and past the end.
  iofwd_attribute_pinned(tokens, 1, all.stream.size(), &out);
  // The result is taken before `out` is handed to the next call, as the calls share the one
  // struct.
  Expansion inside = testing::take_output(&out);
  EXPECT_EQ(inside.abort, "io-forward: the attribute's arguments end inside a group");
  iofwd_attribute_pinned(tokens, all.stream.size() + 1, all.stream.size(), &out);
  Expansion past = testing::take_output(&out);
  EXPECT_EQ(past.abort, "io-forward: the attribute's arguments are longer than the input");
  // A null output is left alone; an empty array is an enum missing.
  iofwd_attribute_pinned(tokens, 0, all.stream.size(), nullptr);
  iofwd_attribute_pinned(nullptr, 0, 0, &out);
  Expansion empty = testing::take_output(&out);
  // Empty input is reported as a compile error in the output, unlike the two bad lengths above,
  // which abort.
  EXPECT_FALSE(empty.aborted);
  EXPECT_NE(text::print(empty.stream).find("compile_error"), std::string::npos);
}

// Runs the derive chosen by `which`, one of the `IOFWD_DERIVE_` constants, on `item` and returns
// its canonical text, or the abort's message.
std::string derived(uint32_t which, std::string_view item) {
  testing::Lexed input = testing::lex_ok(item);
  iofwd_output out{};
  iofwd_derive(which, input.stream.tokens().data(), input.stream.size(), &out);
  return printed(testing::take_output(&out));
}

TEST(Pinned, TheAsyncDerivesCallTheProjectionOfAMarkedEnum) {
  // What the derive sees once the attribute has run: the marker after the
  // other attributes.
  const char* marked = "#[io_forward(pinned)] enum E<A> { L(A), R(File) }";
  // The projection already yields pinned values, so `x` is passed on as it is and `A` is bounded
  // by the trait alone. `File` is a concrete type and gets no bound.
  EXPECT_EQ(derived(IOFWD_DERIVE_FUTURES_ASYNC_SEEK, marked),
            canonical("#[automatically_derived] impl<A> ::futures_io::AsyncSeek for E<A>"
                      " where A: ::futures_io::AsyncSeek {"
                      " #[inline] fn poll_seek(self: ::std::pin::Pin<&mut Self>,"
                      " cx: &mut ::std::task::Context<'_>, pos: ::std::io::SeekFrom)"
                      " -> ::std::task::Poll<::std::io::Result<u64>> {"
                      " match Self::__io_forward_project(self) {"
                      " __IoForwardProjectionE::L(x) => <A as ::futures_io::AsyncSeek>"
                      "::poll_seek(x, cx, pos),"
                      " __IoForwardProjectionE::R(x) => <File as ::futures_io::AsyncSeek>"
                      "::poll_seek(x, cx, pos), } } }"));
  // A method on `&self` still matches on the enum; the projected ones share
  // their heads with each other only.
  const std::string write = derived(IOFWD_DERIVE_TOKIO_ASYNC_WRITE,
                                    "#[io_forward(tokio = \"rt::tokio\")] #[io_forward(pinned)]"
                                    " enum E<A> { L(A), R(File) }");
  // Counts the places where `fragment` occurs in `write`. The fragment is made canonical first, or
  // its spacing would not match. The search resumes one character after each hit, so overlapping
  // hits would count too.
  auto count = [&](std::string_view fragment) {
    const std::string needle = canonical(fragment);
    size_t n = 0;
    for (size_t at = write.find(needle); at != std::string::npos; at = write.find(needle, at + 1))
      ++n;
    return n;
  };
  // Four methods of tokio's `AsyncWrite` take a pinned `self`: the two writes, flush and shutdown.
  // `is_write_vectored` takes `&self` and so has no projection to call.
  EXPECT_EQ(count("match Self::__io_forward_project(self)"), 4u) << write;
  // The trait path starts with `rt::tokio`, taken from the other `io_forward` attribute, so the
  // marker does not displace that setting.
  EXPECT_EQ(count("__IoForwardProjectionE::L(x) => <A as rt::tokio::io::AsyncWrite>"), 4u);
  // `E::L(x)` is also the tail of `__IoForwardProjectionE::L(x)`. The method name at the end is
  // what keeps the four projected arms out of this count.
  EXPECT_EQ(count("E::L(x) => <A as rt::tokio::io::AsyncWrite>::is_write_vectored(x),"), 1u);
  // A leftover `Unpin` bound would shut out the very types that pinning the enum is meant to
  // admit.
  EXPECT_EQ(write.find("Unpin"), std::string::npos) << write;
  // `Pin::get_mut` requires `Unpin`, which the marked form does not ask for, so a call to it would
  // not compile for every `A`.
  EXPECT_EQ(write.find("get_mut"), std::string::npos) << write;
  // Unmarked, the same enum is unpinned and bounded as before.
  const std::string plain = derived(IOFWD_DERIVE_TOKIO_ASYNC_WRITE, "enum E<A> { L(A), R(File) }");
  // With no `tokio = …` setting the path is the default `::tokio`, and the type parameter carries
  // the extra `Unpin` bound.
  EXPECT_NE(plain.find(canonical("A: ::tokio::io::AsyncWrite + ::std::marker::Unpin")),
            std::string::npos);
  // The attribute is what writes `__io_forward_project`, so a derive on an unmarked enum would be
  // calling a function that does not exist.
  EXPECT_EQ(plain.find("__io_forward_project"), std::string::npos);
}

}  // namespace
}  // namespace iofwd
