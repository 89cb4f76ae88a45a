// The text entry point end to end: an enum and a trait definition as Rust
// text in, the impl's tokens (or the abort message) out.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "io_forward/abi.h"
#include "test_support.h"

namespace iofwd {
namespace {

using testing::Expansion;

// Every token separated by one space: the engine's own punctuation is spaced
// differently from the expected text's, which does not matter to the compiler.
std::string flat(Range r) {
  // A group's token is followed directly by the tokens inside it, so this plain loop enters groups
  // without recursion. Nothing is printed where a group closes. The size printed after the opening
  // delimiter takes that role, so `(a) b` and `(a b)` give different strings although their leaf
  // tokens are the same.
  std::string out;
  for (const Token* t = r.begin; t != r.end; ++t) {
    if (!out.empty()) out += ' ';
    if (is_group(*t)) {
      out += t->delimiter == IOFWD_PARENTHESIS ? "(" : t->delimiter == IOFWD_BRACKET ? "[" : "{";
      out += std::to_string(t->size);
    } else if (is_punct(*t)) {
      // Only the character is printed, not whether the next punctuation touches it, so `&&` and `&
      // &` flatten alike.
      out += static_cast<char>(t->punct);
    } else {
      out += text::view(*t);
    }
  }
  return out;
}

// Expected texts go through the same lexer and printer as the engine's output, so their line
// breaks and spacing are free. The result is a string of its own and does not need the lexed
// tokens once this returns.
std::string flat(const std::string& text) {
  testing::Lexed in = testing::lex_ok(text);
  return flat(in.stream.range());
}

// Calls the text entry point on `input`.
Expansion run(const text::TokenStream& input, std::string_view path, std::string_view trait_text,
              const std::vector<std::string>& assoc) {
  // The entry point takes the names as two parallel arrays, pointers and lengths. The pointers
  // refer to the strings in `assoc`, which must stay alive and unchanged until the call returns.
  // Lengths are passed explicitly, so nothing depends on a terminating zero. With no names both
  // vectors are empty and the count is 0.
  std::vector<const char*> names;
  std::vector<size_t> lens;
  for (const std::string& a : assoc) {
    names.push_back(a.data());
    lens.push_back(a.size());
  }
  iofwd_output out{};
  iofwd_derive_trait(input.tokens().data(), input.size(), path.data(), path.size(),
                     trait_text.data(), trait_text.size(), names.data(), lens.data(), names.size(),
                     &out);
  return testing::take_output(&out);
}

// Runs the whole pipeline; returns the output's tokens, or "abort: message".
std::string derive(const std::string& enum_text, const std::string& trait_text,
                   const std::string& path = "Tr", const std::vector<std::string>& assoc = {}) {
  // The lexed enum stays alive in this scope until the output has been turned into a string,
  // because `flat` reads the tokens copied from it only after the call.
  testing::Lexed in = testing::lex_ok(enum_text);
  Expansion e = run(in.stream, path, trait_text, assoc);
  // Three outcomes share one string, so a test needs a single comparison. An expansion starts with
  // `# [`, an abort with `abort: `, and a rejected enum comes back as ordinary `compile_error!`
  // tokens with `aborted` unset.
  if (e.aborted) return "abort: " + e.abort;
  return flat(e.stream.range());
}

// One row holds the inputs of `derive` and the impl they must give. The path and the trait's own
// name are separate inputs, and the impl is written with the path: several rows define `trait Tr`
// but pass `R`, and their impls say `R`.
struct Golden {
  const char* name;
  const char* enum_text;
  const char* trait_text;
  const char* path;
  // Names of associated types that belong to the first supertrait. Those the trait declares itself
  // with `type` are found in its text and are not listed here.
  std::vector<std::string> assoc;
  // Lexed before the comparison, so only the tokens count. A trailing comma is a token too:
  // `impl<'x, T,>` and `impl<'x, T>` differ.
  const char* expected;
};

// The method has an argument besides the receiver and a return type, so its row shows both that
// `buf` is forwarded by name and that the signature is copied together with its `#[inline]`.
const char* const kRead =
    "trait Read { #[inline] fn read(&mut self, buf: &mut [u8]) -> ::std::io::Result<usize>; }";
// Having a method matters for the bounds: with this trait a field of type `File` gets none, while
// with an empty trait the same field gives `where File: Tr`.
const char* const kNext = "trait Tr { fn f(&self); }";

// The rows fix which field types get a bound. If the trait has a method, a type is bounded when it
// mentions a type parameter, once per printed text, but not when it names the enum or `Self`:
// `E<T> { A(File), B(Box<T>) }` gives only `Box<T>: R`. Without a method each distinct type is
// bounded. An associated type comes from the first variant and later bounds must agree with it:
// `X(A), Y(B)` gives `A: Tr, B: Tr<Item = <A as Tr>::Item>`. The enum's predicates come first,
// then these bounds, then the trait's predicates.
const Golden kGolden[] = {
    {"read through a generic and a concrete type",
     "enum Source<R> { File(std::fs::File), Other(R) }",
     kRead,
     "::std::io::Read",
     {},
     "#[automatically_derived] impl<R> ::std::io::Read for Source<R> where R: ::std::io::Read {"
     " #[inline] fn read(&mut self, buf: &mut [u8]) -> ::std::io::Result<usize> {"
     " match self { Source::File(x) => <std::fs::File as ::std::io::Read>::read(x, buf),"
     " Source::Other(x) => <R as ::std::io::Read>::read(x, buf), } } }"},
    {"seek",
     "enum E<S> { A(File), B(S) }",
     "trait Seek { #[inline] fn seek(&mut self, pos: ::std::io::SeekFrom) -> "
     "::std::io::Result<u64>; }",
     "::std::io::Seek",
     {},
     "#[automatically_derived] impl<S> ::std::io::Seek for E<S> where S: ::std::io::Seek {"
     " #[inline] fn seek(&mut self, pos: ::std::io::SeekFrom) -> ::std::io::Result<u64> {"
     " match self { E::A(x) => <File as ::std::io::Seek>::seek(x, pos),"
     " E::B(x) => <S as ::std::io::Seek>::seek(x, pos), } } }"},
    {"a method without return type or further arguments",
     "enum E<R> { A(R), B(std::io::Empty) }",
     "trait BufRead { #[inline] fn consume(&mut self, amt: usize); fn flush(&mut self); }",
     "::std::io::BufRead",
     {},
     "#[automatically_derived] impl<R> ::std::io::BufRead for E<R> where R: ::std::io::BufRead {"
     " #[inline] fn consume(&mut self, amt: usize) { match self {"
     " E::A(x) => <R as ::std::io::BufRead>::consume(x, amt),"
     " E::B(x) => <std::io::Empty as ::std::io::BufRead>::consume(x, amt), } }"
     " fn flush(&mut self) { match self { E::A(x) => <R as ::std::io::BufRead>::flush(x),"
     " E::B(x) => <std::io::Empty as ::std::io::BufRead>::flush(x), } } }"},
    {"no type parameter: no where clause",
     "enum E { A(File), B(&'static [u8]) }",
     kNext,
     "R",
     {},
     "#[automatically_derived] impl R for E { fn f(&self) { match self {"
     " E::A(x) => <File as R>::f(x), E::B(x) => <&'static [u8] as R>::f(x), } } }"},
    {"a later type rendered like the first adds nothing",
     "enum E<T> { A(T), B(T) }",
     kNext,
     "R",
     {},
     "#[automatically_derived] impl<T> R for E<T> where T: R { fn f(&self) { match self {"
     " E::A(x) => <T as R>::f(x), E::B(x) => <T as R>::f(x), } } }"},
    {"a later type rendered like an earlier later one adds nothing",
     "enum E<T, U> { A(T), B(U), C(U), D(fn(&U)), E(fn(&U)), F(fn(& U)) }",
     "trait Tr {}",
     "R",
     {},
     "#[automatically_derived] impl<T, U> R for E<T, U> where T: R, U: R, fn(&U): R {}"},
    // The impl being written is what makes them hold: a bound would make
    // the impl require itself.
    {"a wrapped type that names the enum itself gets no bound",
     "enum Src<R> { Leaf(R), Boxed(Box<Src<R>>), Me(Box<Self>), Both(Vec<(R, Src<R>)>) }",
     "trait Tr { fn f(&self); }",
     "Tr",
     {},
     "#[automatically_derived] impl<R> Tr for Src<R> where R: Tr { fn f(&self) { match self {"
     " Src::Leaf(x) => <R as Tr>::f(x), Src::Boxed(x) => <Box<Src<R>> as Tr>::f(x),"
     " Src::Me(x) => <Box<Self> as Tr>::f(x), Src::Both(x) => <Vec<(R, Src<R>)> as Tr>::f(x),"
     " } } }"},
    {"a first type without parameter gets no bound",
     "enum E<T> { A(File), B(Box<T>) }",
     "trait Tr { fn f(self); }",
     "R",
     {},
     "#[automatically_derived] impl<T> R for E<T> where Box<T>: R { fn f(self) { match self {"
     " E::A(x) => <File as R>::f(x), E::B(x) => <Box<T> as R>::f(x), } } }"},
    {"lifetimes and consts do not count",
     "enum E<'a, const N: usize> { A(&'a mut [u8; N]) }",
     "trait Tr { fn f(&mut self); }",
     "R",
     {},
     "#[automatically_derived] impl<'a, const N: usize> R for E<'a, N> { fn f(&mut self) {"
     " match self { E::A(x) => <&'a mut [u8; N] as R>::f(x), } } }"},
    {"bounds follow the enum's own predicates",
     "enum E<T> where T: Send { A(T), B(Vec<u8>) }",
     "trait Tr { fn f(&self); }",
     "R",
     {},
     "#[automatically_derived] impl<T> R for E<T> where T: Send, T: R { fn f(&self) {"
     " match self { E::A(x) => <T as R>::f(x), E::B(x) => <Vec<u8> as R>::f(x), } } }"},
    {"an enum where clause with a trailing comma",
     "enum E<T> where T: Send, { A(T) }",
     "trait Tr {}",
     "R",
     {},
     "#[automatically_derived] impl<T> R for E<T> where T: Send, T: R {}"},
    {"rendered text decides, not meaning",
     "enum E<T> { A(Vec<T>), B(Vec<T>), C(::std::vec::Vec<T>) }",
     "trait Tr {}",
     "R",
     {},
     "#[automatically_derived] impl<T> R for E<T> where Vec<T>: R, ::std::vec::Vec<T>: R {}"},
    {"parameters inside macros, qualified paths and lifetimes' names",
     "enum E<T> { A(u8), B(m!(T)), C(<T as Tr>::X), D(&'T u8), E(other::T) }",
     "trait Tr { fn f(&self); }",
     "R",
     {},
     "#[automatically_derived] impl<T> R for E<T> where m!(T): R, <T as Tr>::X: R, &'T u8: R,"
     " other::T: R { fn f(&self) { match self { E::A(x) => <u8 as R>::f(x),"
     " E::B(x) => <m!(T) as R>::f(x), E::C(x) => <<T as Tr>::X as R>::f(x),"
     " E::D(x) => <&'T u8 as R>::f(x), E::E(x) => <other::T as R>::f(x), } } }"},
    {"a type macro with braces",
     "enum E<T> { A(u8), B(m! { T }) }",
     "trait Tr { fn f(&self); }",
     "R",
     {},
     "#[automatically_derived] impl<T> R for E<T> where m! { T }: R { fn f(&self) {"
     " match self { E::A(x) => <u8 as R>::f(x), E::B(x) => <m! { T } as R>::f(x), } } }"},
    {"a higher-ranked fn pointer is bounded whole, not under a binder of the predicate",
     "enum E<T> { A(for<'a> fn(&'a T)), B(T), C(for<'b> unsafe fn(&'b T)) }",
     "trait Tr { type Out; fn f(&self); }",
     "Tr",
     {},
     "#[automatically_derived] impl<T> Tr for E<T> where (for<'a> fn(&'a T)): Tr,"
     " T: Tr<Out = <for<'a> fn(&'a T) as Tr>::Out>,"
     " (for<'b> unsafe fn(&'b T)): Tr<Out = <for<'a> fn(&'a T) as Tr>::Out> {"
     " type Out = <for<'a> fn(&'a T) as Tr>::Out; fn f(&self) { match self {"
     " E::A(x) => <for<'a> fn(&'a T) as Tr>::f(x), E::B(x) => <T as Tr>::f(x),"
     " E::C(x) => <for<'b> unsafe fn(&'b T) as Tr>::f(x), } } }"},
    {"no method: every distinct type is bounded, with the associated type agreed",
     "enum E { A(File), B(Vec<u8>), C(File) }",
     "trait Tr { type Item; }",
     "Tr",
     {},
     "#[automatically_derived] impl Tr for E where File: Tr,"
     " Vec<u8>: Tr<Item = <File as Tr>::Item> { type Item = <File as Tr>::Item; }"},
    {"the trait's own associated type",
     "enum E<A, B> { X(A), Y(B) }",
     "trait Tr { type Item; fn next(&mut self) -> Option<Self::Item>; }",
     "Tr",
     {},
     "#[automatically_derived] impl<A, B> Tr for E<A, B> where A: Tr,"
     " B: Tr<Item = <A as Tr>::Item> { type Item = <A as Tr>::Item;"
     " fn next(&mut self) -> Option<Self::Item> { match self {"
     " E::X(x) => <A as Tr>::next(x), E::Y(x) => <B as Tr>::next(x), } } }"},
    {"a generic trait with an associated type",
     "enum E<A, B> { X(A), Y(B) }",
     "trait Tr<'x, U> { type Out; fn f(&self); }",
     "Tr",
     {},
     "#[automatically_derived] impl<'x, A, B, U> Tr<'x, U> for E<A, B> where A: Tr<'x, U>,"
     " B: Tr<'x, U, Out = <A as Tr<'x, U>>::Out> { type Out = <A as Tr<'x, U>>::Out;"
     " fn f(&self) { match self { E::X(x) => <A as Tr<'x, U>>::f(x),"
     " E::Y(x) => <B as Tr<'x, U>>::f(x), } } }"},
    {"the first supertrait's associated types",
     "enum E<A, B> { X(A), Y(B) }",
     "trait DoubleEnded: Iterator { fn next_back(&mut self) -> Option<Self::Item>; }",
     "DoubleEnded",
     {"Item"},
     "#[automatically_derived] impl<A, B> DoubleEnded for E<A, B> where A: DoubleEnded,"
     " B: DoubleEnded<Item = <A as Iterator>::Item> {"
     " fn next_back(&mut self) -> Option<Self::Item> { match self {"
     " E::X(x) => <A as DoubleEnded>::next_back(x), E::Y(x) => <B as DoubleEnded>::next_back(x),"
     " } } }"},
    {"supertrait names are ignored without a trait bound first",
     "enum E<A, B> { X(A), Y(B) }",
     "trait Tr: 'static + Iterator {}",
     "Tr",
     {"Item"},
     "#[automatically_derived] impl<A, B> Tr for E<A, B> where A: Tr, B: Tr {}"},
    {"supertrait names are ignored without supertraits",
     "enum E<A, B> { X(A), Y(B) }",
     "trait Tr {}",
     "Tr",
     {"Item"},
     "#[automatically_derived] impl<A, B> Tr for E<A, B> where A: Tr, B: Tr {}"},
    {"the trait's parameters and predicates join the impl's",
     "enum E<T> where T: Send { A(T), B(u8) }",
     "trait Tr<'x, U> where U: Clone { fn f(&self); }",
     "Tr",
     {},
     "#[automatically_derived] impl<'x, T, U> Tr<'x, U> for E<T> where T: Send, T: Tr<'x, U>,"
     " U: Clone { fn f(&self) { match self { E::A(x) => <T as Tr<'x, U>>::f(x),"
     " E::B(x) => <u8 as Tr<'x, U>>::f(x), } } }"},
    {"the trait path lists the trait's lifetimes first",
     "enum E<T> { A(T) }",
     "trait Tr<U, 'x> { fn f(&self); }",
     "Tr",
     {},
     "#[automatically_derived] impl<'x, T, U,> Tr<'x, U> for E<T> where T: Tr<'x, U> {"
     " fn f(&self) { match self { E::A(x) => <T as Tr<'x, U>>::f(x), } } }"},
    {"a lifetime moved ahead keeps the type's comma",
     "enum E<T> { A(T) }",
     "trait Tr<'x> {}",
     "Tr",
     {},
     "#[automatically_derived] impl<'x, T,> Tr<'x> for E<T> where T: Tr<'x> {}"},
    {"unsafe traits",
     "enum E { A(File) }",
     "unsafe trait Tr { fn f(&self); }",
     "Tr",
     {},
     "#[automatically_derived] unsafe impl Tr for E { fn f(&self) { match self {"
     " E::A(x) => <File as Tr>::f(x), } } }"},
    {"defaults are dropped, inline bounds kept",
     "enum E<'a: 'static, T: Send = File, const N: usize = 4> { A(&'a [T; N]) }",
     "trait Tr { fn f(&self); }",
     "Tr",
     {},
     "#[automatically_derived] impl<'a: 'static, T: Send, const N: usize> Tr for E<'a, T, N>"
     " where &'a [T; N]: Tr { fn f(&self) { match self { E::A(x) => <&'a [T; N] as Tr>::f(x),"
     " } } }"},
    {"lifetimes are printed first",
     "enum E<T, 'a> { A(&'a T) }",
     "trait Tr {}",
     "Tr",
     {},
     "#[automatically_derived] impl<'a, T,> Tr for E<'a, T> where &'a T: Tr {}"},
    {"an empty where clause prints nothing",
     "enum E<'a> { A(&'a [u8]), B(File) }",
     kNext,
     "Tr",
     {},
     "#[automatically_derived] impl<'a> Tr for E<'a> { fn f(&self) { match self {"
     " E::A(x) => <&'a [u8] as Tr>::f(x), E::B(x) => <File as Tr>::f(x), } } }"},
    {"items keep their order; constants and macros vanish; method attributes stay",
     "enum E { A(File) }",
     "trait Tr { const C: u8 = { 1 }; /// Docs.\n #[inline] fn f(&self, a: u8, b: &[u8],)"
     " -> u8; m!(); n! { } #[doc(hidden)] type Item: Clone; unsafe fn g<T: Copy>(self, t: T)"
     " where T: Send; }",
     "Tr",
     {},
     "#[automatically_derived] impl Tr for E { #[doc = \" Docs.\"] #[inline]"
     " fn f(&self, a: u8, b: &[u8],) -> u8 { match self { E::A(x) => <File as Tr>::f(x, a, b),"
     " } } type Item = <File as Tr>::Item; unsafe fn g<T: Copy>(self, t: T) where T: Send {"
     " match self { E::A(x) => <File as Tr>::g(x, t), } } }"},
    {"inner attributes of the trait are dropped with it",
     "enum E { A(File) }",
     "trait Tr { #![allow(unused)] //! Docs.\n #[inline] fn f(&self); }",
     "Tr",
     {},
     "#[automatically_derived] impl Tr for E { #[inline] fn f(&self) { match self {"
     " E::A(x) => <File as Tr>::f(x), } } }"},
    {"patterns are passed on verbatim",
     "enum E { A(File), B(File) }",
     "trait Tr { fn f(&self, (a, b): (u8, u8), [c]: [u8; 1], _: u8); }",
     "Tr",
     {},
     "#[automatically_derived] impl Tr for E { fn f(&self, (a, b): (u8, u8), [c]: [u8; 1],"
     " _: u8) { match self { E::A(x) => <File as Tr>::f(x, (a, b), [c], _),"
     " E::B(x) => <File as Tr>::f(x, (a, b), [c], _), } } }"},
    {"a trait without items",
     "enum E { A(File) }",
     "trait Tr {}",
     "Tr",
     {},
     "#[automatically_derived] impl Tr for E where File: Tr {}"},
    {"keywords of the 2018 edition on, which rustc hands over only from 2015 crates",
     "enum dyn<async> { await(async), try(u8) }",
     "trait Tr { fn f(&self); }",
     "Tr",
     {},
     "#[automatically_derived] impl<async> Tr for dyn<async> where async: Tr { fn f(&self) {"
     " match self { dyn::await(x) => <async as Tr>::f(x), dyn::try(x) => <u8 as Tr>::f(x), } } }"},
    {"raw identifiers",
     "enum r#E<r#T> { r#A(r#T) }",
     "trait Tr { fn r#f(&self); }",
     "Tr",
     {},
     "#[automatically_derived] impl<r#T> Tr for r#E<r#T> where r#T: Tr { fn r#f(&self) {"
     " match self { r#E::r#A(x) => <r#T as Tr>::r#f(x), } } }"},
};

// An input that is turned down shows up as a string starting with `abort: ` or as `compile_error!`
// tokens, so a mismatch prints the engine's message next to the impl that was expected.
TEST(DeriveTrait, GoldenImpls) {
  for (const Golden& g : kGolden) {
    // All rows fail on the same source line, so the trace is what tells them apart.
    SCOPED_TRACE(g.name);
    EXPECT_EQ(derive(g.enum_text, g.trait_text, g.path, g.assoc), flat(g.expected));
  }
}

// The generated body is `match self` with patterns such as `E::A(x)`. Rust lets such a pattern
// look through a reference but not through `Box` or `Pin`, so the accepted types are `Self`,
// `&Self` and `&mut Self`, in short or typed form, the references with or without a lifetime.
// `&&Self` is turned down as well. Messages that quote a type print it in the engine's own token
// spacing.
TEST(DeriveTrait, ReceiversAcceptedAndRejected) {
  struct Case {
    // Put between the parentheses of `m` as it stands, so a row can be empty or hold several
    // arguments. The last rows use this for a missing or misplaced receiver.
    const char* receiver;
    const char* abort;  // nullptr when accepted
  } cases[] = {
      {"self", nullptr},
      {"mut self", nullptr},
      {"&self", nullptr},
      {"&mut self", nullptr},
      {"&'a self", nullptr},
      {"&'a mut self", nullptr},
      {"self: Self", nullptr},
      {"mut self: Self", nullptr},
      {"self: &Self", nullptr},
      {"self: &mut Self", nullptr},
      {"self: &'a Self", nullptr},
      {"self: &'a mut Self", nullptr},
      {"self: Box<Self>", "method `m` has unsupported receiver type: Box < Self >"},
      {"self: Pin<&mut Self>", "method `m` has unsupported receiver type: Pin <& mut Self >"},
      {"self: &Box<Self>", "method `m` has unsupported receiver type: & Box < Self >"},
      {"self: &&Self", "method `m` has unsupported receiver type: && Self"},
      {"self: <Self as Tr>::Out", "method `m` has unsupported receiver type: < Self as Tr >:: Out"},
      {"self: ::Self", "method `m` has unsupported receiver type: :: Self"},
      {"self: Self<T>", "method `m` has unsupported receiver type: Self < T >"},
      {"", "method `m` has no receiver"},
      {"a: u8", "method `m` has no receiver"},
      {"&self, a: u8, self: Self",
       "method `m` has a receiver in a position other than the first argument"},
      // The receiver is checked before the patterns of the later inputs.
      {"&self, mut a: u8, &self",
       "method `m` has a receiver in a position other than the first argument"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.receiver);
    // The method declares `'a` for the rows that use it: `&'a self` becomes `trait Tr { fn
    // m<'a>(&'a self); }`.
    std::string def = std::string("trait Tr { fn m<'a>(") + c.receiver + "); }";
    std::string out = derive("enum E { A(File) }", def);
    if (c.abort == nullptr) {
      // `rfind` with position 0 is a prefix test. An impl opens with `#[automatically_derived]`,
      // which `flat` prints as `# [` followed by the group's size, so the prefix stops before that
      // number.
      EXPECT_EQ(out.rfind("# [", 0), 0u) << out;
    } else {
      EXPECT_EQ(out, std::string("abort: ") + c.abort);
    }
  }
}

// The forwarded call passes each argument pattern on verbatim, so a pattern
// that is not also an expression would make a call that does not parse.
TEST(DeriveTrait, ArgumentPatternsMustBeExpressions) {
  // The check is about grammar only. `(a, b)`, `S { a }` and `&a` read both as patterns and as
  // expressions, while `mut a` does not, not even inside a tuple. `a @ _` fails with another
  // message because `a` alone is already a complete expression, so the parser next wants a comma
  // and finds `@`.
  struct Case {
    // Goes before `: u8`. The type is the same in each row and plays no part, even where it could
    // not match, as for `(a, b)`.
    const char* pattern;
    const char* abort;  // nullptr when accepted
  } cases[] = {
      {"a", nullptr},
      {"(a, b)", nullptr},
      {"[c]", nullptr},
      {"_", nullptr},
      {"S { a }", nullptr},
      {"&a", nullptr},
      {"mut a", "expected expression"},
      {"ref a", "expected expression"},
      {"(mut a, b)", "expected expression"},
      {"a @ _", "expected `,`"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    std::string def = std::string("trait Tr { fn m(&self, ") + c.pattern + ": u8); }";
    std::string out = derive("enum E { A(File) }", def);
    if (c.abort == nullptr) {
      // The binding `x` comes first in the forwarded call, then the pattern. The flattened group
      // starts with its size, so the search pins the whole argument list: a call with a further
      // argument after the pattern would not match.
      EXPECT_NE(out.find(flat(std::string("(x, ") + c.pattern + ")")), std::string::npos) << out;
    } else {
      EXPECT_EQ(out, std::string("abort: ") + c.abort);
    }
  }
}

// Methods are judged in the order they are written and the first fault ends the derive, so
// reordering the checks would show here as a different message.
TEST(DeriveTrait, FirstFailingMethodDecides) {
  // The body is reported before the receiver is looked at.
  EXPECT_EQ(derive("enum E { A(File) }", "trait Tr { fn m(self: Box<Self>) {} }"),
            "abort: method `m` has a body");
  // `a` passes, `b` lacks a receiver, and the body of `c` goes unreported because `b` comes before
  // it.
  EXPECT_EQ(derive("enum E { A(File) }", "trait Tr { fn a(&self); fn b(); fn c() {} }"),
            "abort: method `b` has no receiver");
}

// The traits of this entry point may belong to no_std crates, whose users
// have `core` but not `std`: their errors go through `::core`.
TEST(DeriveTrait, ErrorsNameCompileErrorThroughCore) {
  // A fault in the enum comes back as tokens for the compiler, not as an abort, so the expected
  // text has no `abort: ` prefix.
  EXPECT_EQ(derive("struct S(File);", "trait Tr { fn f(&self); }"),
            flat("::core::compile_error! { \"expected `enum`\" }"));
}

TEST(DeriveTrait, SupertraitAssociatedTypeNamesAreSingleIdentifiers) {
  // The names are spliced into the impl as given: anything but one identifier
  // would reach the compiler as tokens nobody wrote, or as text that is not
  // UTF-8.
  const char* def = "trait DoubleEnded: Iterator { }";
  // A raw identifier is one identifier even when the word behind `r#` is a keyword. Its text must
  // appear unchanged in both places that use the name: as the key of the binding and at the end of
  // the `<A as Iterator>` path.
  EXPECT_NE(derive("enum E<A, B> { X(A), Y(B) }", def, "DoubleEnded", {"r#type"})
                .find(flat("B: DoubleEnded<r#type = <A as Iterator>::r#type>")),
            std::string::npos);
  // These fail for different reasons: no token at all, blanks or a comment beside an identifier,
  // two identifiers, a `>` that would end the bound early, an incomplete raw identifier, words
  // that cannot name an associated type, literals, and bytes that are not UTF-8, since 0x91 can
  // continue a sequence but not start one.
  for (const char* name : {"", " Item", "Item ", "Item /* c */", "A B", "Item>", "r#", "_", "type",
                           "Self", "1", "\"x\"", "Op\x91\xc5on"}) {
    SCOPED_TRACE(name);
    // The enum has a single variant, so no later bound would repeat the name, and it is rejected
    // all the same. The message quotes the name as given, blanks included.
    EXPECT_EQ(derive("enum E { A(File) }", def, "DoubleEnded", {name}),
              std::string("abort: io-forward: `") + name + "` is not an associated type name");
  }
}

// The first supertrait names the associated types in `<A as Supertrait>::Item`,
// so with names to agree on it must be a trait's path; without names it is
// not used and may be anything the trait grammar lets through.
TEST(DeriveTrait, FirstSupertraitMustBeAPathWhenItsTypesAreNamed) {
  // Two variants of different types are needed, because the supertrait's path is written into the
  // bound of the later one, as in `B: Tr<Item = <A as Iterator>::Item>`.
  const char* const enum_text = "enum E<A, B> { X(A), Y(B) }";
  struct Case {
    const char* supertrait;
    // True when the supertrait can stand after `as` in a qualified path. Generic arguments may be
    // part of it; a stray `>`, a leading `?` or a `for<...>` binder may not.
    bool path;
  } cases[] = {
      {"Iterator", true},
      {"::core::iter::Iterator", true},
      {"Iterator<Item = u8>", true},
      {"::core>>iter::Iterator", false},
      {"Iterator>", false},
      {"?Sized", false},
      {"for<'a> Fn(&'a u8)", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.supertrait);
    const std::string def = std::string("trait Tr: ") + c.supertrait + " { fn f(&self); }";
    // The same definition runs twice, here with a name and at the end of the loop without one, so
    // the two results differ only through the list of names.
    const std::string named = derive(enum_text, def, "Tr", {"Item"});
    // The message prints the supertrait from its tokens, so the expected text has to be normalized
    // to the same spacing.
    if (c.path)
      EXPECT_EQ(named.rfind("# [", 0), 0u) << named;
    else
      EXPECT_EQ(named, std::string("abort: the first supertrait is not a trait's path: ") +
                           testing::normalized(c.supertrait));
    // Without names the rows rejected above expand too, since nothing is then written from the
    // supertrait.
    EXPECT_EQ(derive(enum_text, def, "Tr", {}).rfind("# [", 0), 0u);
  }
}

TEST(DeriveTrait, CreatedTokensOnTheCallSiteCopiedOnesKeepTheirSpans) {
  // Columns for the positions below: `E` is at 6, the declared `T` at 8, the field type `T` at 15,
  // `B` at 19 and `File` at 21.
  testing::Lexed in = testing::lex_ok("enum E<T> { A(T), B(File) }");
  Expansion out = run(in.stream, "R", "trait R { fn f(&self); }", {});
  // The lookups below need an impl to search, so the test stops here if there is none.
  ASSERT_FALSE(out.aborted) << out.abort;
  const std::vector<Token>& t = out.stream.tokens();
  // Finds the identifier `text` that has `nth` equal ones before it, so 0 means the first. `nth`
  // is this call's own copy and drops by one at each match: starting from 2, the matches compare
  // 2, 1 and 0, and the third is returned. With too few matches the result is null, and as the
  // checks below dereference it, they may ask only for tokens the impl has.
  auto where = [&](const char* text, size_t nth) -> const Token* {
    for (const Token& tok : t)
      if (is_ident(tok, text) && nth-- == 0) return &tok;
    return nullptr;
  };
  // `impl`, `for`, `match`, `self` and `x` are the engine's own.
  for (const char* created : {"automatically_derived", "impl", "for", "match", "x"})
    EXPECT_EQ(where(created, 0)->span, 0u) << created;
  // `T` in `impl<T>`, in `E<T>`, in the bound and in the arm: all from the enum.
  EXPECT_EQ(testing::position(in.map, where("T", 0)->span, false), "1:8");
  // The second `T` is the argument in `E<T>`. It is repeated from the parameter's declaration, so
  // it has the same column as the first.
  EXPECT_EQ(testing::position(in.map, where("T", 1)->span, false), "1:8");
  // The third `T` is in the bound `T: R`. The bound copies the type of the field `A(T)`, so a
  // compiler error about it points at the field and not at the parameter.
  EXPECT_EQ(testing::position(in.map, where("T", 2)->span, false), "1:15");
  // `File` mentions no type parameter and gets no bound, so its first appearance is in the match
  // arm, `<File as R>::f(x)`.
  EXPECT_EQ(testing::position(in.map, where("File", 0)->span, false), "1:21");
  EXPECT_EQ(testing::position(in.map, where("E", 0)->span, false), "1:6");
  EXPECT_EQ(testing::position(in.map, where("B", 0)->span, false), "1:19");
  // The trait's tokens were lexed from the front end's text: the call site,
  // and no copies of the input.
  EXPECT_EQ(where("f", 0)->span, 0u);
  // This first `R` is the one after `impl<T>`, taken from the path argument.
  EXPECT_EQ(where("R", 0)->span, 0u);
  EXPECT_EQ(where("f", 0)->source, 0u);
  EXPECT_EQ(where("R", 0)->source, 0u);
}

// The output's tokens from the trait point at texts the derive copied: the
// front end's strings may be gone before the output is read.
TEST(DeriveTrait, OutputOutlivesTheTextsItWasGiven) {
  // The enum's tokens stay alive until the end of the test. Only the three strings below are
  // destroyed early.
  testing::Lexed in = testing::lex_ok("enum E<A, B> { X(A), Y(B) }");
  // Held on the heap so that each string can be released before the output is read, including a
  // short one whose characters may lie inside the string object. `run` does not fit here, because
  // it calls the entry point and reads the output in one go.
  auto path = std::make_unique<std::string>("crate::DoubleEnded");
  auto def = std::make_unique<std::string>(
      "trait DoubleEnded: ::core::iter::Iterator {"
      " #[doc = \"a long literal kept by the derive\"] fn back(&mut self, n: usize); }");
  auto name = std::make_unique<std::string>("Item");
  const char* names[] = {name->data()};
  const size_t lens[] = {name->size()};
  iofwd_output out{};
  iofwd_derive_trait(in.stream.tokens().data(), in.stream.size(), path->data(), path->size(),
                     def->data(), def->size(), names, lens, 1, &out);
  // Overwriting at the same length before freeing changes the bytes where they lie, so a token
  // still pointing there would print `?` and not happen to show the old text.
  for (std::string* s : {path.get(), def.get(), name.get()}) s->assign(s->size(), '?');
  path.reset();
  def.reset();
  name.reset();
  // Reading starts only here, after all three strings are gone.
  Expansion e = testing::take_output(&out);
  ASSERT_FALSE(e.aborted) << e.abort;
  // The expected impl has tokens from each of the strings: the path in the header, the bounds and
  // the arms, the method with its long literal from the definition, and `Item` from the list of
  // names.
  EXPECT_EQ(flat(e.stream.range()),
            flat("#[automatically_derived] impl<A, B> crate::DoubleEnded for E<A, B>"
                 " where A: crate::DoubleEnded,"
                 " B: crate::DoubleEnded<Item = <A as ::core::iter::Iterator>::Item> {"
                 " #[doc = \"a long literal kept by the derive\"] fn back(&mut self, n: usize) {"
                 " match self { E::X(x) => <A as crate::DoubleEnded>::back(x, n),"
                 " E::Y(x) => <B as crate::DoubleEnded>::back(x, n), } } }"));
}

}  // namespace
}  // namespace iofwd
