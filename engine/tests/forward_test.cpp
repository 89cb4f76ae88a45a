// Trait forwarding through its three C entry points: what the attribute
// writes (the trait, the macro that carries its definition, the `use` that
// names it), what the derive writes (one call of each trait's macro), and
// the impl `__forward` writes from a definition, with the forms the writer
// takes from it (receivers, renamed inputs, overrides, awaited calls).
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "io_forward/abi.h"
#include "test_support.h"

namespace iofwd {
namespace {

using testing::canonical;
using testing::Expansion;

std::string printed(const Expansion& e) {
  if (e.aborted) return "abort: " + e.abort;
  return canonical(text::print(e.stream));
}

Expansion attribute(std::string_view args, std::string_view item) {
  const size_t args_len = testing::lex_ok(args).stream.size();
  testing::Lexed all = testing::lex_ok(std::string(args) + " " + std::string(item));
  iofwd_output out{};
  iofwd_attribute_forwardable(all.stream.tokens().data(), args_len, all.stream.size(), &out);
  return testing::take_output(&out);
}

Expansion call(void (*entry)(const iofwd_token*, size_t, iofwd_output*), std::string_view input) {
  testing::Lexed lexed = testing::lex_ok(input);
  iofwd_output out{};
  entry(lexed.stream.tokens().data(), lexed.stream.size(), &out);
  return testing::take_output(&out);
}

// The name the attribute gives a trait's macro: the prefix, the trait's
// name and a hash of the definition, which the tests do not pin down.
std::string macro_name(const std::string& printed_output) {
  const size_t at = printed_output.find("__io_forward_trait_");
  if (at == std::string::npos) return "";
  const size_t end = printed_output.find_first_of(" {", at);
  return printed_output.substr(at, end - at);
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); !from.empty() && at != std::string::npos;
       at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

struct Case {
  const char* name;
  const char* args;
  const char* item;
  const char* expected;  // `NAME` stands for the macro's name
};

const Case kAttribute[] = {
    {"a pub trait: exported, bodies and docs dropped, crate paths through $crate", "",
     "/// Docs.\npub trait Shape { #[doc = \"a\"] #[cfg(unix)] fn area(&self, _: u8) -> "
     "crate::Area { 0 } }",
     "/// Docs.\npub trait Shape { #[doc = \"a\"] #[cfg(unix)] fn area(&self, _: u8) -> "
     "crate::Area { 0 } }"
     " #[doc(hidden)] #[macro_export] #[allow(unused_macros)] macro_rules! NAME {"
     " (($($c:tt)*) $($t:tt)*) => { $($c)*::__forward! {"
     " [trait Shape { #[cfg(unix)] fn area(&self, _: u8) -> $crate::Area; }] [] $($t)* } }; }"
     " #[doc(hidden)] #[allow(unused_imports)] pub use NAME as Shape;"},
    {"a private trait stays in its module", "",
     "trait Hidden: Clone where Self: Sized { type Item; fn get(&mut self) -> Self::Item; }",
     "trait Hidden: Clone where Self: Sized { type Item; fn get(&mut self) -> Self::Item; }"
     " #[doc(hidden)] #[allow(unused_macros)] macro_rules! NAME {"
     " (($($c:tt)*) $($t:tt)*) => { $($c)*::__forward! {"
     " [trait Hidden: Clone where Self: Sized { type Item; fn get(&mut self) -> Self::Item; }]"
     " [] $($t)* } }; }"
     " #[doc(hidden)] #[allow(unused_imports)] use NAME as Hidden;"},
    {"a remote restatement writes only the macro", "remote = ::std::fmt::Display",
     "pub(crate) trait Display { fn fmt(&self, f: &mut Formatter) -> Result; }",
     "#[doc(hidden)] #[allow(unused_macros)] macro_rules! NAME {"
     " (($($c:tt)*) $($t:tt)*) => { $($c)*::__forward! {"
     " [trait Display { fn fmt(&self, f: &mut Formatter) -> Result; }] [::std::fmt::Display]"
     " $($t)* } }; }"
     " #[doc(hidden)] #[allow(unused_imports)] pub(crate) use NAME as Display;"},
    {"a trait it cannot forward: the item, the error, and a macro that writes nothing", "",
     "pub trait New { fn new() -> Self; }",
     "pub trait New { fn new() -> Self; }"
     " compile_error! { \"a function without a `self` receiver cannot be forwarded: there is no "
     "value of the enum to match on; take `&self`, or move the function to a trait of its own\" }"
     " #[doc(hidden)] #[macro_export] #[allow(unused_macros)] macro_rules! NAME {"
     " ($($t:tt)*) => { }; } #[doc(hidden)] #[allow(unused_imports)] pub use NAME as New;"},
};

TEST(Forwardable, WritesTheTraitItsMacroAndTheUse) {
  for (const Case& c : kAttribute) {
    SCOPED_TRACE(c.name);
    const std::string out = printed(attribute(c.args, c.item));
    const std::string name = macro_name(out);
    EXPECT_FALSE(name.empty());
    EXPECT_EQ(out, canonical(replaced(c.expected, "NAME", name)));
  }
}

TEST(Forwardable, NamesTheMacroAfterATraitOfAnyLength) {
  // A name of any length is an identifier rustc takes; the macro's name
  // holds all of it, and a raw one without its `r#`.
  const std::string long_name(300, 'L');
  for (const std::string& name : {long_name, std::string("r#") + long_name}) {
    const std::string out = printed(attribute("", "pub trait " + name + " { fn f(&self); }"));
    EXPECT_EQ(macro_name(out).rfind("__io_forward_trait_" + long_name + "_", 0), 0u) << out;
  }
}

TEST(Forwardable, NamesTellTraitsOfOneNameApart) {
  const std::string a = macro_name(printed(attribute("", "pub trait T { fn f(&self); }")));
  const std::string b = macro_name(printed(attribute("", "pub trait T { fn g(&self); }")));
  EXPECT_NE(a, b);
  EXPECT_EQ(a.rfind("__io_forward_trait_T_", 0), 0u);
}

TEST(ForwardDerive, CallsEachTraitsMacroWithTheEnum) {
  // A path of two segments through the import that `__forward` stands
  // behind; a single name directly.
  EXPECT_EQ(
      printed(call(iofwd_derive_forward,
                   "#[forward(a::Shape, Debug2)] enum E { #[forward(Debug2, with = m)] A(u8) }")),
      canonical("const _: () = {"
                " #[allow(unused_imports)] use ::io_forward::__forward as __IoForwardTrait;"
                " const _: () = { #[allow(unused_imports)] use a::Shape as __IoForwardTrait;"
                " __IoForwardTrait! { (::io_forward) (a::Shape)"
                " #[forward(a::Shape, Debug2)] enum E { #[forward(Debug2, with = m)] A(u8) } }"
                " }; };"
                " Debug2! { (::io_forward) (Debug2)"
                " #[forward(a::Shape, Debug2)] enum E { #[forward(Debug2, with = m)] A(u8) } }"));
}

// The import's names are read as the call site reads them, unless the path
// starts from a root, which means the same in every edition; the rename is
// on the path's last location, read as the call site reads it too: the
// tokens that carry IOFWD_SPAN_NAMES_AT_CALL_SITE, by text, each still on
// the user's location. A single name is called as it is, with no import.
TEST(ForwardDerive, ImportsRelativePathsAsTheCallSiteReadsThem) {
  struct PathCase {
    const char* path;
    const char* marked;  // the marked tokens' texts, run together
  } const kCases[] = {
      {"a::b::Shape", "a::b::Shapeas__IoForwardTrait"},
      {"r#a::Shape", "r#a::Shapeas__IoForwardTrait"},
      {"::a::Shape", "as__IoForwardTrait"},
      {"crate::Shape", "as__IoForwardTrait"},
      {"self::Shape", "as__IoForwardTrait"},
      {"super::super::Shape", "as__IoForwardTrait"},
      {"Shape", ""},
  };
  for (const PathCase& c : kCases) {
    SCOPED_TRACE(c.path);
    const Expansion e =
        call(iofwd_derive_forward, std::string("#[forward(") + c.path + ")] enum E { A(u8) }");
    ASSERT_FALSE(e.aborted);
    std::string marked;
    for (const iofwd_token& t : e.stream.tokens()) {
      if ((t.span & IOFWD_SPAN_NAMES_AT_CALL_SITE) == 0) continue;
      marked += t.kind == IOFWD_PUNCT ? std::string(1, static_cast<char>(t.punct))
                                      : std::string(t.text, t.text_len);
      EXPECT_NE(t.span & ~IOFWD_SPAN_NAMES_AT_CALL_SITE, 0u);
      EXPECT_EQ(t.source, 0u);
    }
    EXPECT_EQ(marked, c.marked);
  }
}

// A `$p:path` fragment arrives in an invisible group for each macro it
// passed through: the path is the innermost contents, however deep, and a
// group around anything else is not a path.
TEST(ForwardDerive, ReadsAPathThroughInvisibleGroups) {
  for (size_t depth : {size_t{1}, size_t{3}, size_t{200000}}) {
    SCOPED_TRACE(depth);
    testing::WithInvisible in =
        testing::with_invisible("#[forward(@, Other)] enum E { A(u8) }", "a::Shape", depth);
    iofwd_output out{};
    iofwd_derive_forward(in.stream.tokens().data(), in.stream.size(), &out);
    const Expansion e = testing::take_output(&out);
    ASSERT_FALSE(e.aborted);
    std::string marked;
    for (const iofwd_token& t : e.stream.tokens())
      if ((t.span & IOFWD_SPAN_NAMES_AT_CALL_SITE) != 0)
        marked += t.kind == IOFWD_PUNCT ? std::string(1, static_cast<char>(t.punct))
                                        : std::string(t.text, t.text_len);
    EXPECT_EQ(marked, "a::Shapeas__IoForwardTrait");
  }
  testing::WithInvisible in =
      testing::with_invisible("#[forward(@)] enum E { A(u8) }", "a::Shape + Send", 2);
  iofwd_output out{};
  iofwd_derive_forward(in.stream.tokens().data(), in.stream.size(), &out);
  const std::string text = printed(testing::take_output(&out));
  EXPECT_EQ(text, canonical("compile_error! { \"unexpected token\" }")) << text;
}

TEST(Forward, SaysHowToMakeAPathForwardableWhereItsMacroIsMissing) {
  // What the derive's call hands on when the import found no macro: the
  // error, on the path given, and nothing else.
  testing::Lexed lexed = testing::lex_ok("(::io_forward) (a::b::Display) enum E { A(u8) }");
  iofwd_output out{};
  iofwd_forward(lexed.stream.tokens().data(), lexed.stream.size(), &out);
  const Expansion e = testing::take_output(&out);
  ASSERT_FALSE(e.aborted);
  EXPECT_EQ(printed(e),
            canonical("compile_error! { \"this path names no forwardable trait: make the trait "
                      "forwardable with `#[io_forward::forwardable]` on its definition, or, for a "
                      "trait of another crate, restate it once under "
                      "`#[io_forward::forwardable(remote = path::to::Trait)]` and name the "
                      "restatement here\" }"));
  // The error's name starts at the path's first token, its group at the last.
  const std::vector<iofwd_token>& in = lexed.stream.tokens();
  const std::vector<iofwd_token>& t = e.stream.tokens();
  ASSERT_EQ(t.size(), 4u);
  EXPECT_EQ(t[0].span, in[5].span);   // `a`
  EXPECT_EQ(t[2].span, in[11].span);  // `Display`
}

TEST(Forward, WritesTheImplFromTheDefinition) {
  // Inputs that are not one binding are renamed; `mut self` is `self`; an
  // `async fn`'s calls are awaited; the variant with `with` calls the path.
  EXPECT_EQ(
      printed(call(iofwd_forward,
                   "[trait Tr { fn f(mut self, (a, b): (u8, u8), n: u8) -> u8;"
                   " async fn g(&self) -> u8; }] [] (Tr)"
                   " enum E<T> { A(T), #[forward(Tr, with = m)] B(u8) }")),
      canonical("#[automatically_derived] impl<T> Tr for E<T> where T: Tr {"
                " #[inline] fn f(self, __io_forward_arg0: (u8, u8), n: u8) -> u8 {"
                " match self { E::A(x) => <T as Tr>::f(x, __io_forward_arg0, n),"
                " E::B(x) => m::f(x, __io_forward_arg0, n), } }"
                " #[inline] async fn g(&self) -> u8 {"
                " match self { E::A(x) => <T as Tr>::g(x).await, E::B(x) => m::g(x).await, } } }"));
  // A remote path names the trait; `bound(…)` replaces the bounds; a pinned
  // receiver bounds every type by `Unpin`.
  EXPECT_EQ(printed(call(iofwd_forward,
                         "[trait S { fn p(self: Pin<&mut Self>); }] [::x::S] (r::S)"
                         " #[forward(r::S, bound(T: Send))] enum E<T> { A(T) }")),
            canonical("#[automatically_derived] impl<T> ::x::S for E<T> where T: Send {"
                      " #[inline] fn p(self: Pin<&mut Self>) {"
                      " match ::core::pin::Pin::get_mut(self) {"
                      " E::A(x) => <T as ::x::S>::p(::core::pin::Pin::new(x)), } } }"));
}

TEST(Forward, AbortsOnInputNoMacroWrites) {
  const Expansion e = call(iofwd_forward, "enum E { A(u8) }");
  EXPECT_TRUE(e.aborted);
}

}  // namespace
}  // namespace iofwd
