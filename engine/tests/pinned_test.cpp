// `#[io_forward::pinned]` through its C entry point, and the async derives on
// the enum it marks: the marker the attribute writes and the errors it gives,
// the projection and guards that the derive the marker names writes, the
// checks every reader of the marker makes, and when a derive stays silent.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "io_forward/abi.h"
#include "test_support.h"

namespace iofwd {
namespace {

using testing::canonical;
using testing::Expansion;

struct Attributed {
  Expansion expansion;
  testing::Lexed all;
};

// The attribute with arguments `args` on `item`: one array, the arguments'
// entries first.
Attributed attribute(std::string_view args, std::string_view item) {
  const size_t args_len = testing::lex_ok(args).stream.size();
  Attributed a;
  a.all = testing::lex_ok(std::string(args) + " " + std::string(item));
  iofwd_output out{};
  iofwd_attribute_pinned(a.all.stream.tokens().data(), args_len, a.all.stream.size(), &out);
  a.expansion = testing::take_output(&out);
  return a;
}

// An abort comes back as text, so a comparison against expected source fails and shows the abort's
// message. Both sides of a comparison go through `canonical`, so the expected strings in the
// tables need not follow the printer's spacing.
std::string printed(const Expansion& e) {
  if (e.aborted) return "abort: " + e.abort;
  return canonical(text::print(e.stream));
}

// A compile error's message and underlined region, when `e` ends in one:
// `::std::compile_error! { "…" }`, seven tokens on the start span, then the
// brace group and its literal on the end span.
struct Reported {
  std::string message;
  std::string region;
};

Reported reported(const Expansion& e, const text::SourceMap& map) {
  const size_t n = e.stream.size();
  if (n < 9 || !is_ident(e.stream[n - 4], "compile_error")) return {};
  const iofwd_token& literal = e.stream[n - 1];
  const std::string text(literal.text, literal.text_len);
  return {text.substr(1, text.size() - 2),
          testing::region(map, e.stream[n - 9].span, literal.span)};
}

constexpr char kMarker[] = "#[io_forward(__pinned(AsyncRead))]";
constexpr char kRefused[] = "#[doc = \"`#[io_forward::pinned]` refused this item\"]";
constexpr char kNoDerive[] =
    "`#[io_forward::pinned]` goes above a `#[derive]` of one of io-forward's async derives "
    "(`AsyncRead`, `FuturesAsyncRead`, …), named by its own name";

struct AttributeCase {
  const char* name;
  const char* args;
  const char* item;
  const char* expected_item;  // what comes back, before any error
  const char* message;        // the error, or empty
  const char* region;         // where it is underlined, the item one column on
};

// The attribute judges only its arguments, where it stands and whether it
// came twice; the marker names the first derive that reads it, by the last
// segment of its path.
const AttributeCase kAttribute[] = {
    {"marks after every attribute", "",
     "/// doc\n#[derive(Debug, io_forward::AsyncRead, AsyncWrite)] #[repr(C)] pub enum E { A(u8) }",
     "/// doc\n#[derive(Debug, io_forward::AsyncRead, AsyncWrite)] #[repr(C)] "
     "#[io_forward(__pinned(AsyncRead))] pub enum E { A(u8) }",
     "", ""},
    {"the first reader of several lists", "",
     "#[derive(Clone)] #[derive(FuturesAsyncWrite)] #[derive(AsyncRead)] enum E { A(u8) }",
     "#[derive(Clone)] #[derive(FuturesAsyncWrite)] #[derive(AsyncRead)] "
     "#[io_forward(__pinned(FuturesAsyncWrite))] enum E { A(u8) }",
     "", ""},
    {"an enum the derives refuse is theirs to judge", "",
     "#[derive(AsyncRead)] enum E { A(u8), #[cfg(any())] B }",
     "#[derive(AsyncRead)] #[io_forward(__pinned(AsyncRead))] enum E { A(u8), #[cfg(any())] B }",
     "", ""},
    {"arguments: the marker all the same", "unsafe, x", "#[derive(AsyncRead)] enum E { A(u8) }",
     "#[derive(AsyncRead)] #[io_forward(__pinned(AsyncRead))] enum E { A(u8) }",
     "`#[io_forward::pinned]` takes no arguments", "1:1-1:10"},
    {"a lone literal is rustc's `= \"x\"`, which rustc reports", "\"x\"",
     "#[derive(AsyncRead)] enum E { A(u8) }",
     "#[derive(AsyncRead)] #[io_forward(__pinned(AsyncRead))] enum E { A(u8) }", "", ""},
    {"no derive", "", "enum E { A(u8) }", "enum E { A(u8) }", kNoDerive, "call-site-call-site"},
    {"only std derives: the note silences a derive of ours renamed", "",
     "#[derive(Read, Clone, Reader)] enum E { A(u8) }",
     "#[derive(Read, Clone, Reader)] #[doc = \"`#[io_forward::pinned]` refused this item\"] enum E "
     "{ A(u8) }",
     kNoDerive, "call-site-call-site"},
    {"given twice", "", "#[derive(AsyncRead)] #[io_forward(__pinned(AsyncRead))] enum E { A(u8) }",
     "#[derive(AsyncRead)] #[io_forward(__pinned(AsyncRead))] enum E { A(u8) }",
     "`#[io_forward::pinned]` given twice", "call-site-call-site"},
};

TEST(Pinned, TheAttributeMarksTheEnumOrGivesItsOneError) {
  for (const AttributeCase& c : kAttribute) {
    SCOPED_TRACE(c.name);
    Attributed a = attribute(c.args, c.item);
    ASSERT_FALSE(a.expansion.aborted) << a.expansion.abort;
    const std::string text = printed(a.expansion);
    const std::string item = canonical(c.expected_item);
    EXPECT_EQ(text.substr(0, item.size()), item);
    const Reported r = reported(a.expansion, a.all.map);
    EXPECT_EQ(r.message, c.message);
    EXPECT_EQ(r.region, c.region);
    if (*c.message == '\0') {
      EXPECT_EQ(text, item);
    }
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
  // A null output is left alone; an empty array is an item without a derive.
  iofwd_attribute_pinned(tokens, 0, all.stream.size(), nullptr);
  iofwd_attribute_pinned(nullptr, 0, 0, &out);
  Expansion empty = testing::take_output(&out);
  // Empty input is reported as a compile error in the output, unlike the two bad lengths above,
  // which abort.
  EXPECT_FALSE(empty.aborted);
  EXPECT_NE(text::print(empty.stream).find("compile_error"), std::string::npos);
}

struct Derived {
  Expansion expansion;
  testing::Lexed input;
};

Derived derived(uint32_t which, std::string_view item) {
  Derived d;
  d.input = testing::lex_ok(item);
  iofwd_output out{};
  iofwd_derive(which, d.input.stream.tokens().data(), d.input.stream.size(), &out);
  d.expansion = testing::take_output(&out);
  return d;
}

std::string derived_text(uint32_t which, std::string_view item) {
  return printed(derived(which, item).expansion);
}

// What the derive the marker names writes before its impl, for each shape
// of generics: the projection's lifetime comes first among the parameters
// and the arguments alike, and every item reads the enum's tokens beside it.
struct ProjectionCase {
  const char* name;
  // Source of the enum below the attribute, lexed behind empty arguments.
  const char* item;
  // The whole output in order: the enum with its marker after the other attributes, the projection
  // enum, the impl with the projecting function, then the `const _` block. The text is compared in
  // full, so any change to what the attribute writes has to be made here too.
  const char* expected;
};

const ProjectionCase kProjection[] = {
    {"no generics", "#[io_forward(__pinned(AsyncRead))] enum E { A(File), B(Tcp) }",
     "#[doc(hidden)] #[allow(dead_code, non_camel_case_types)]"
     " enum __IoForwardProjectionE<'__pin> {"
     " A(::std::pin::Pin<&'__pin mut File>), B(::std::pin::Pin<&'__pin mut Tcp>), }"
     " impl E { #[doc(hidden)] #[inline] #[allow(dead_code)]"
     " fn __io_forward_project<'__pin>(self: ::std::pin::Pin<&'__pin mut Self>)"
     " -> __IoForwardProjectionE<'__pin> {"
     " match unsafe { ::std::pin::Pin::get_unchecked_mut(self) } {"
     " Self::A(x) => { let x = unsafe { ::std::pin::Pin::new_unchecked(x) }; "
     "__IoForwardProjectionE::A(x) },"
     " Self::B(x) => { let x = unsafe { ::std::pin::Pin::new_unchecked(x) }; "
     "__IoForwardProjectionE::B(x) },"
     " } } }"
     " impl<'__pin> ::std::marker::Unpin for E"
     " where (::std::marker::PhantomData<&'__pin ()>, File, Tcp,): ::std::marker::Unpin {}"
     " #[doc(hidden)] #[allow(dead_code, non_camel_case_types)] trait __IoForwardDropGuardE {}"
     " #[allow(drop_bounds)] impl<T: ::std::ops::Drop> __IoForwardDropGuardE for T {}"
     " impl __IoForwardDropGuardE for E {}"},
    {"lifetimes, bounds, a const, a default, a where clause, a raw name, the lifetime taken",
     "#[io_forward(__pinned(AsyncRead))] pub enum r#E<'a, '__pin, R: Send + 'a, const N: usize, "
     "W = Vec<u8>> where W: Sync { A(&'a mut R), B(&'__pin W), C([u8; N]) }",
     "#[doc(hidden)] #[allow(dead_code, non_camel_case_types)]"
     " enum __IoForwardProjectionE<'__pin1, 'a, '__pin, R: Send + 'a, const N: usize, W>"
     " where W: Sync {"
     " A(::std::pin::Pin<&'__pin1 mut &'a mut R>), B(::std::pin::Pin<&'__pin1 mut &'__pin W>),"
     " C(::std::pin::Pin<&'__pin1 mut [u8; N]>), }"
     " impl<'a, '__pin, R: Send + 'a, const N: usize, W> r#E<'a, '__pin, R, N, W> where W: Sync {"
     " #[doc(hidden)] #[inline] #[allow(dead_code)]"
     " fn __io_forward_project<'__pin1>(self: ::std::pin::Pin<&'__pin1 mut Self>)"
     " -> __IoForwardProjectionE<'__pin1, 'a, '__pin, R, N, W> {"
     " match unsafe { ::std::pin::Pin::get_unchecked_mut(self) } {"
     " Self::A(x) => { let x = unsafe { ::std::pin::Pin::new_unchecked(x) }; "
     "__IoForwardProjectionE::A(x) },"
     " Self::B(x) => { let x = unsafe { ::std::pin::Pin::new_unchecked(x) }; "
     "__IoForwardProjectionE::B(x) },"
     " Self::C(x) => { let x = unsafe { ::std::pin::Pin::new_unchecked(x) }; "
     "__IoForwardProjectionE::C(x) },"
     " } } }"
     " impl<'__pin1, 'a, '__pin, R: Send + 'a, const N: usize, W> ::std::marker::Unpin"
     " for r#E<'a, '__pin, R, N, W> where W: Sync,"
     " (::std::marker::PhantomData<&'__pin1 ()>, &'a mut R, &'__pin W, [u8; N],):"
     " ::std::marker::Unpin {}"
     " #[doc(hidden)] #[allow(dead_code, non_camel_case_types)] trait __IoForwardDropGuardE {}"
     " #[allow(drop_bounds)] impl<T: ::std::ops::Drop> __IoForwardDropGuardE for T {}"
     " impl<'a, '__pin, R: Send + 'a, const N: usize, W> __IoForwardDropGuardE"
     " for r#E<'a, '__pin, R, N, W> where W: Sync {}"},
};

TEST(Pinned, TheDerivePassedTheMarkerWritesTheProjectionAndTheGuards) {
  for (const ProjectionCase& c : kProjection) {
    SCOPED_TRACE(c.name);
    const std::string text = derived_text(IOFWD_DERIVE_TOKIO_ASYNC_READ, c.item);
    const std::string expected = canonical(c.expected);
    EXPECT_EQ(text.substr(0, expected.size()), expected);
    // Then the derive's own impl, through the projection.
    EXPECT_EQ(text.find(canonical("#[automatically_derived]")), expected.size() + 1) << text;
  }
}

TEST(Pinned, EveryReaderForwardsThroughTheProjectionWhichOneWrites) {
  const char* marked = "#[io_forward(__pinned(AsyncRead))] enum E<A> { L(A), R(File) }";
  // Another reader writes its impl alone.
  EXPECT_EQ(derived_text(IOFWD_DERIVE_FUTURES_ASYNC_SEEK, marked),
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
  const std::string write = derived_text(IOFWD_DERIVE_TOKIO_ASYNC_WRITE,
                                         "#[io_forward(tokio = \"rt::tokio\")]"
                                         " #[io_forward(__pinned(AsyncWrite))]"
                                         " enum E<A> { L(A), R(File) }");
  auto count = [&](std::string_view fragment) {
    const std::string needle = canonical(fragment);
    size_t n = 0;
    for (size_t at = write.find(needle); at != std::string::npos; at = write.find(needle, at + 1))
      ++n;
    return n;
  };
  EXPECT_EQ(count("fn __io_forward_project"), 1u) << write;
  EXPECT_EQ(count("match Self::__io_forward_project(self)"), 4u) << write;
  EXPECT_EQ(count("__IoForwardProjectionE::L(x) => <A as rt::tokio::io::AsyncWrite>"), 4u);
  EXPECT_EQ(count("E::L(x) => <A as rt::tokio::io::AsyncWrite>::is_write_vectored(x),"), 1u);
  EXPECT_EQ(count("A: rt::tokio::io::AsyncWrite + ::std::marker::Unpin"), 0u) << write;
  EXPECT_EQ(write.find("get_mut"), std::string::npos) << write;
  // Unmarked, the same enum is unpinned and bounded as before.
  const std::string plain =
      derived_text(IOFWD_DERIVE_TOKIO_ASYNC_WRITE, "enum E<A> { L(A), R(File) }");
  EXPECT_NE(plain.find(canonical("A: ::tokio::io::AsyncWrite + ::std::marker::Unpin")),
            std::string::npos);
  EXPECT_EQ(plain.find("__io_forward_project"), std::string::npos);
}

struct DeriveCase {
  const char* name;
  const char* item;
  const char* message;  // empty: the derive writes nothing at all
  const char* region;
};

// What every reader of the marker refuses, at the same place whichever
// derive it is, so that rustc shows it once; and when a derive writes
// nothing because the attribute reports, or says itself that the attribute
// stands below it.
const DeriveCase kChecked[] = {
    {"packed", "#[repr(C, packed(2))] #[io_forward(__pinned(AsyncRead))] enum E { A(u8) }",
     "`#[io_forward::pinned]` cannot project the values of a packed enum", "1:11-1:17"},
    {"Self in a type", "#[io_forward(__pinned(AsyncRead))] enum E { A(u8), B(Box<Option<Self>>) }",
     "`Self` cannot be projected by `#[io_forward::pinned]`: name the enum instead", "1:65-1:69"},
    {"Self in the where clause",
     "#[io_forward(__pinned(AsyncRead))] enum E<A> where A: From<Self> { A(A) }",
     "`Self` cannot be projected by `#[io_forward::pinned]`: name the enum instead", "1:60-1:64"},
    {"a macro in a type",
     "#[io_forward(__pinned(AsyncRead))] enum E { A(u8), B(Box<io::reader!(u8)>) }",
     "`#[io_forward::pinned]` cannot project a type or a bound written by a macro, which each "
     "item that copies it would expand anew: name the type with a type alias",
     "1:62-1:73"},
    {"a macro in the where clause",
     "#[io_forward(__pinned(AsyncRead))] enum E<A> where A: From<m![]> { A(A) }",
     "`#[io_forward::pinned]` cannot project a type or a bound written by a macro, which each "
     "item that copies it would expand anew: name the type with a type alias",
     "1:60-1:64"},
    {"a hidden name in a type",
     "#[io_forward(__pinned(AsyncRead))] enum E { A(u8), B(Box<__IoForwardProjectionE<'static>>) }",
     "`#[io_forward::pinned]` writes an item of this name beside the enum: rename this one",
     "1:58-1:80"},
    {"a hidden name in a bound, raw",
     "#[io_forward(__pinned(AsyncRead))] enum E<A> where A: r#__IoForwardDropGuardE { A(A) }",
     "`#[io_forward::pinned]` writes an item of this name beside the enum: rename this one",
     "1:55-1:78"},
    {"the marker written by the attribute's first form", "#[io_forward(pinned)] enum E { A(u8) }",
     "`pinned` is not a key of `#[io_forward]`: put `#[io_forward::pinned]` above the `#[derive]` "
     "instead",
     "1:1-1:22"},
    {"a marker naming no reader", "#[io_forward(__pinned(Read))] enum E { A(u8) }",
     "`__pinned` is written by `#[io_forward::pinned]`: put that attribute above the `#[derive]` "
     "instead",
     "1:1-1:30"},
    {"two markers",
     "#[io_forward(__pinned(AsyncRead))] #[io_forward(__pinned(AsyncWrite))] enum E { A(u8) }",
     "`#[io_forward::pinned]` given twice", "1:36-1:71"},
    {"the attribute below the derive", "#[io_forward::pinned] enum E { A(u8) }", "", ""},
    {"the attribute below the derive, above another it marks the item for",
     "#[io_forward::pinned] #[derive(Clone, FuturesAsyncWrite)] enum E { A(u8) }",
     "`#[io_forward::pinned]` goes above every `#[derive]` of io-forward's async derives",
     "1:1-1:22"},
    {"the attribute below the derive, imported", "#[pinned] enum E { A(PhantomPinned) }", "", ""},
    {"the attribute refused the item",
     "#[doc = \"`#[io_forward::pinned]` refused this item\"] enum E { A(u8) }", "", ""},
};

TEST(Pinned, EveryReaderChecksTheMarkedEnumAlike) {
  for (const DeriveCase& c : kChecked) {
    SCOPED_TRACE(c.name);
    for (uint32_t which : {IOFWD_DERIVE_TOKIO_ASYNC_READ, IOFWD_DERIVE_FUTURES_ASYNC_WRITE}) {
      Derived d = derived(which, c.item);
      ASSERT_FALSE(d.expansion.aborted) << d.expansion.abort;
      const Reported r = reported(d.expansion, d.input.map);
      EXPECT_EQ(r.message, c.message);
      EXPECT_EQ(r.region, c.region);
      if (*c.message == '\0') {
        EXPECT_EQ(d.expansion.stream.size(), 0u);
      }
    }
  }
  // A path of another crate's attribute named `pinned` is not this one.
  EXPECT_NE(
      derived_text(IOFWD_DERIVE_TOKIO_ASYNC_READ, "#[other::pinned] enum E { A(u8) }").find("impl"),
      std::string::npos);
}

}  // namespace
}  // namespace iofwd
