// Tests for parse_expr and parse_pat: tables of accepted and rejected text,
// where each parse stops, and inputs nested far past the limit.
//
// Tokens come from the lexer with their positions, so a test can say which
// token an error points at.
#include "text/expr.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "text/lexer.h"

namespace iofwd::syntax {
namespace {

using text::TokenStream;

// Each parse reads the tokens held here, and the ranges in Parsed are pointers into them, so a
// Built has to outlive every Parsed made from it.
struct Built {
  TokenStream stream;
  // For each span handle: the text of its token (a group's opening
  // delimiter) and which occurrence of that text it is, in reading order.
  std::map<uint32_t, std::pair<std::string, size_t>> names;
};

// Lexes the text, positions kept, and names every token for token_at.
Built build(std::string_view s) {
  Built b;
  // Needed only while the names are worked out: they are stored as strings of their own, so the
  // map can go when build returns.
  text::SourceMap map;
  text::Result<TokenStream> lexed = text::lex(s, &map);
  // ADD_FAILURE is used because a gtest ASSERT cannot return from a function with a result. The
  // caller still gets a Built, with a default stream and no names, and carries on with it after
  // the failure is recorded.
  if (!lexed) {
    ADD_FAILURE() << "does not lex: " << s << ": " << lexed.error().first().text;
    return b;
  }
  b.stream = std::move(lexed).value();
  std::map<std::string, size_t> seen;
  for (const Token& t : b.stream.tokens()) {
    const text::SpanData* d = map.lookup(t.span);
    // A token whose span is not in the map stays unnamed, and token_at then answers "?" for it.
    if (d == nullptr) continue;
    // A group's span starts at its opening delimiter, so one character is enough: `(a, b)` is
    // named "(". Other tokens take all the text from lo to hi.
    std::string text(s.substr(d->lo, is_group(t) ? 1 : d->hi - d->lo));
    // The count starts at zero and is raised before it is stored, so the first occurrence is 1. In
    // `a < b < c` the two `<` get 1 and 2, and the second is written "<@2" in the tables.
    // Punctuation is counted character by character: in `a..b..c` the second `..` begins at ".@3".
    b.names[t.span] = {text, ++seen[text]};
  }
  return b;
}

// Names the token a span belongs to: its text, with "@n" for the n-th
// occurrence of that text when n > 1; "end" for the call site.
std::string token_at(const Built& b, uint32_t span) {
  // Zero is tested before the lookup because it stands for the end of the input and not for a
  // token in the map.
  if (span == 0) return "end";
  auto it = b.names.find(span);
  // A row that expects a named token or "end" then fails its comparison and shows "?", so a span
  // that matches nothing in the text is noticed.
  if (it == b.names.end()) return "?";
  const auto& [text, n] = it->second;
  return n == 1 ? text : text + "@" + std::to_string(n);
}

// The trees of `r` as space-separated text, groups with delimiters.
std::string render(Range r) {
  std::string out;
  // The groups still open, innermost last: the token just past each group and the delimiter that
  // closes it. The tokens lie flat, a group's contents right after the group token, so nothing in
  // the sequence itself marks where a group ends.
  std::vector<std::pair<const Token*, char>> closes;
  for (const Token* t = r.begin; t != r.end; ++t) {
    // A loop, since several groups can end before the same token: in `((a)) b` both parentheses
    // close when `b` is reached. This has to come before the token is written, or the delimiters
    // would land after it.
    while (!closes.empty() && closes.back().first == t) {
      out += closes.back().second;
      out += ' ';
      closes.pop_back();
    }
    // The walk moves on by one token and so enters the group. next_tree gives the token after the
    // whole group, which is where the closing delimiter is due; for an empty group that is the
    // very next token.
    if (is_group(*t)) {
      bool paren = t->delimiter == IOFWD_PARENTHESIS;
      bool bracket = t->delimiter == IOFWD_BRACKET;
      out += paren ? "( " : bracket ? "[ " : "{ ";
      closes.emplace_back(next_tree(t), paren ? ')' : bracket ? ']' : '}');
    } else if (is_punct(*t)) {
      // Each punctuation character is followed by a space, so `=>` comes out as "= > ". Spacing in
      // the source has no effect on a comparison of two rendered ranges.
      out += static_cast<char>(t->punct);
      out += ' ';
    } else {
      out += std::string(text::view(*t)) + ' ';
    }
  }
  // Groups that reach the end of the range are closed here, because the loop above stops before it
  // visits r.end. For `f(a)` this adds the final ")".
  while (!closes.empty()) {
    out += closes.back().second;
    out += ' ';
    closes.pop_back();
  }
  return out;
}

// Picks the entry point that parse() calls. List is a comma-separated run of expressions, as in a
// call's arguments.
enum class What { Expr, Pat, List };

// One parse of the whole of `b` as `what`: the verdict, the error, and where
// the parser stopped.
struct Parsed {
  // True means that a parse succeeded from the start, not that it used all the input; `left` tells
  // how much remains.
  bool ok;
  // A copy, so it stays readable after parse() has freed the arena.
  std::string message;
  // Span handles of the first and last token of the error, to be named with token_at.
  uint32_t start;
  uint32_t end;
  Range consumed;  // from the start to where the parser stopped
  Range left;      // from there to the end
};

Parsed parse(What what, const Built& b) {
  Arena arena;
  // Starts with an empty message and zero spans, so the fields copied below have defined values
  // even when the parser reports nothing.
  Error error{Str{"", 0}, 0, 0};
  Parser p = parser_of(b.stream.range(), &arena, &error);
  const bool ok = what == What::Expr  ? parse_expr(&p)
                  : what == What::Pat ? parse_pat(&p)
                                      : parse_expr_list(&p);
  // Built before the arena is released: the message is copied into a std::string, and the two
  // ranges refer to tokens owned by `b`. Nothing in the result depends on the arena afterwards.
  Parsed out{ok,
             std::string(error.message.ptr, error.message.len),
             error.start,
             error.end,
             Range{b.stream.range().begin, p.pos},
             rest(p)};
  arena_free(&arena);
  return out;
}

// Every accepted row must consume the whole input.
void expect_accepted(What what, std::string_view text) {
  // Adds the row's text to each failure reported below, which is how a failing row is found in a
  // long table.
  SCOPED_TRACE(std::string(text));
  Built b = build(text);
  Parsed r = parse(what, b);
  // A failed ASSERT returns from this helper only, so the loop over the table goes on to the next
  // row.
  ASSERT_TRUE(r.ok) << r.message << " at " << token_at(b, r.start);
  // Success alone is not enough, since parse_expr also succeeds when it stops early: `a, b` is
  // accepted with `, b` left over.
  EXPECT_TRUE(is_empty(r.left)) << "left: " << render(r.left);
}

struct Rejected {
  // The whole input, lexed as it stands. It has to lex, or build() records a failure of its own.
  const char* text;
  // Compared in full, so a change to the parser's wording has to be made here too.
  const char* message;
  const char* at;  // see token_at
};

void expect_rejected(What what, const Rejected& row) {
  SCOPED_TRACE(row.text);
  Built b = build(row.text);
  Parsed r = parse(what, b);
  // When the text is wrongly accepted, the part that was consumed shows how far the parser got.
  ASSERT_FALSE(r.ok) << "accepted: " << render(r.consumed);
  EXPECT_EQ(r.message, row.message);
  // Start and end are held to the same name, so an error must point at one token. For `a == b !=
  // c` that is the "!" alone, not the pair `!=`.
  EXPECT_EQ(token_at(b, r.start), row.at);
  EXPECT_EQ(token_at(b, r.end), row.at);
}

// Rows check that the text is accepted whole, not the shape of the result. Precedence shows only
// where it decides acceptance: `a < b && c > d` passes because `&&` separates the comparisons, and
// `(a < b) < c` because of the parentheses, while `a < b < c` is in the table of rejected text.
// Some rows go in pairs: `{ match x {} - 1 }` starts a new statement after the match, while `if a
// { 1 } else { 2 } + 1` is a single expression.
TEST(Expr, AcceptsRustExpressions) {
  const char* const rows[] = {
      // Literals and paths.
      "1",
      "-1",
      "-1.5",
      "\"s\"",
      "'c'",
      "b'x'",
      "true",
      "x",
      "r#match",
      "a::b::c",
      "::std::io::Read",
      "f::<u8, u16>()",
      "Vec::<u8>::new()",
      "<T as Tr>::f",
      "<T>::C",
      "<Vec<u8>>::new()",
      "<F as ::std::io::Read>::read(x, buf)",
      "<T as Tr<A, B>>::f::<C>()",
      "self",
      "self.x",
      "Self",
      "Self::new()",
      "super::f()",
      "crate::m::X",
      "_",
      // Macros.
      "m!(a b c)",
      "m![1, 2]",
      "m!{ x }",
      "a::m!(x)",
      "vec![1, 2, 3]",
      "format!(\"{}\", x)",
      // Groups.
      "()",
      "(x)",
      "(x,)",
      "(a, b, c)",
      "(a, b, c,)",
      "[]",
      "[a]",
      "[a, b,]",
      "[x; n]",
      "[0u8; 4 * N]",
      "f(#[cfg(a)] x)",
      // Blocks and statements.
      "{}",
      "{ x }",
      "{ ;; }",
      "{ a; b; }",
      "{ let x = 1; x }",
      "{ let x: u8; }",
      "{ let (a, b): (u8, u8) = t; }",
      "{ let Some(x) = y else { return; }; x }",
      "{ let mut v: Vec<u8> = Vec::new(); v.push(1); v }",
      ("{ fn g() -> u8 { 1 } struct S; struct T { a: u8 } use a::{b, c}; const C: u8 = { 1 }; "
       "impl X for Y {} pub(crate) enum E { A } macro_rules! m { () => {} } g() }"),
      "{ #![allow(x)] #[cfg(y)] f(); }",
      "{ if a {} b }",
      "{ match x {} - 1 }",
      "{ loop {} for x in y {} while a {} x }",
      "{ {}.len() }",
      "{ if a { 1 } else { 2 }.f() }",
      "{ m! { } x }",
      "{ m!(x); }",
      "{ unsafe { f() } const { 1 } }",
      "{ 'a: { break 'a; } }",
      "unsafe { f() }",
      "async { x.await }",
      "async move { 1 }",
      "const { 1 + 1 }",
      "'a: { break 'a 1 }",
      // Prefix operators.
      "-x",
      "!x",
      "*x",
      "&x",
      "&mut x",
      "&&x",
      "&&mut x",
      "&raw const x",
      "&raw mut x",
      "- - -x",
      "!*&x",
      "-x.f()",
      // Binary operators, assignment and casts.
      "a + b * c - d / e % f",
      "a << b >> c",
      "a & b | c ^ d",
      "a && b || c",
      "a == b && c != d",
      "a < b && c > d",
      "a <= b || c >= d",
      "(a < b) < c",
      "a < (b < c)",
      "a = b",
      "a += 1",
      "a -= 1",
      "a *= 2",
      "a /= 2",
      "a %= 2",
      "a ^= b",
      "a &= b",
      "a |= b",
      "a <<= 1",
      "a >>= 1",
      "a = b = c",
      "x as u8",
      "x as u8 + 1",
      "x as u8 > y",
      "-x as u32 as u64",
      "&x as *const u8",
      "x as *mut T",
      "x as fn(u8) -> u8",
      "x as unsafe extern \"C\" fn()",
      "x as <T as Tr>::A",
      "x as Vec<u8>",
      "x as _",
      "x as [u8; 4]",
      "x as (u8, u16)",
      "x as &'a str",
      "x as ::core::primitive::u8",
      "x as dyn Tr",
      "_ = f()",
      "(a, b) = (b, a)",
      "*x = 1",
      "x.y.z = 3",
      "a[0] += 1",
      "a - -b",
      "a & &b",
      "a && &b",
      "a | |x| x",
      // Ranges.
      "..",
      "a..",
      "..b",
      "a..b",
      "..=b",
      "a..=b",
      "a..b + 1",
      "a || b..c && d",
      "x = ..",
      "x = a..b",
      "f(..)",
      "(a..b).len()",
      // Postfix operators.
      "f()",
      "f(a, b,)",
      "f(x, (a, b), [c], &d, *e, -1, Foo { f: 1 }, |z| z + 1)",
      "x.f",
      "x.0",
      "x.0.1",
      "x.f()",
      "x.f::<u8>()",
      "x.f(1).g(2)",
      "x[i]",
      "x[i][j]",
      "x?",
      "x?.y?",
      "x.await",
      "x.await?",
      "f()()",
      "a.b.c.d()",
      "1.max(2)",
      "\"s\".len()",
      // Struct literals.
      "Foo { a: 1, b, ..base }",
      "Foo { a: 1, }",
      "Foo {}",
      "Foo { 0: x, 1: y }",
      "a::Foo { x }",
      "Self { a }",
      "Foo { a: Bar { b: 1 } }",
      "Foo { #[cfg(x)] a: 1 }",
      "Foo { ..Default::default() }",
      "Foo::<u8> { a }",
      // Conditionals and loops.
      "if a { b } else if c { d } else { e }",
      "if let Some(x) = y { x } else { 0 }",
      "if let Some(x) = a && let Ok(y) = b && x > y {}",
      "if a && let Some(x) = b {}",
      "if let A | B = x {}",
      "if let | A | B = x {}",
      "if x == (Foo { a: 1 }) {}",
      "if (S { a: 1 }).ok() {}",
      "if { c } {}",
      "if a { 1 } else { 2 } + 1",
      "if xs.iter().any(|x| x == Foo { a: 1 }) {}",
      "while x < 10 { x += 1; }",
      "while let Some(x) = it.next() {}",
      "'outer: while a { continue 'outer; }",
      "loop { break; }",
      "loop { break 1 }",
      "'a: loop { break 'a; }",
      "'a: loop { break 'a value }",
      "for x in xs {}",
      "for (i, x) in xs.iter().enumerate() { f(i, x); }",
      "for i in 0.. {}",
      "for i in 0..n {}",
      "'l: for x in y { continue 'l }",
      "for A | B in xs {}",
      "for x in [S { a: 1 }] {}",
      // Match.
      "match x {}",
      "match x { A => 1, B(y) if y > 0 => 2, _ => 3 }",
      "match x { A => {} B => {} }",
      "match x { A => {}, B => { 1 } _ => 2, }",
      "match x { | A | B => 1 }",
      "match x { #[cfg(a)] A => 1, _ => 2 }",
      "match self { E::A(x) => <F as ::std::io::Read>::read(x, buf), E::B(x) => <G as P>::m(x), }",
      "match x { 1..=5 => a, _ if f() => b, _ => c }",
      "match x { S { a, .. } => a, }",
      "match (a, b) { (Some(x), _) => x, _ => return, }",
      "match x { A => if a { 1 } else { 2 } B => 3 }",
      "match x { A => {}.f(), B => 2 }",
      "match x { A => loop {} B => unsafe { 1 } }",
      "match (S { a: 1 }).f() { _ => 1 }",
      // Closures and jumps.
      "|| 1",
      "|x| x + 1",
      "|a, b: u8| a + b",
      "|a: Vec<u8>, (b, c): (u8, u8),| b",
      "move |x| x",
      "async move |x| x",
      "async || 1",
      "|x| -> u8 { x }",
      "|&x| x",
      "|_| ()",
      "|| || 1",
      "|x| |y| x + y",
      "|#[a] x| x",
      "return",
      "return 1",
      "break",
      "continue",
      "return f(x)?",
      "|x| return x",
  };
  for (const char* row : rows) expect_accepted(What::Expr, row);
}

// Where the input runs out inside a group, the error points at that group's opening delimiter:
// `f(a +)` reports "(", while `a +` reports "end". Other positions follow from how far the parser
// got. In `if S {} {}`, `S` is the condition and the first braces the body, so the second pair is
// left over, "{@2". In `x as usize < y` the `<` opens generic arguments, so what is missing is a
// `>`. In `match x { A => {} - 1 }` the block ends the arm, and `- 1` is read as the next arm's
// pattern.
TEST(Expr, RejectsWhatRustRejects) {
  const Rejected rows[] = {
      {"", "unexpected end of input, expected expression", "end"},
      {"f(x, mut buf)", "expected expression", "mut"},
      {"match self { E::A(x) => f(x, mut buf), }", "expected expression", "mut"},
      {"(,)", "expected expression", ","},
      {"f(a b)", "expected `,`", "b"},
      {"a b", "expected an operator, `,`, `;` or `=>`", "b"},
      {"fn", "expected expression", "fn"},
      {"a +", "unexpected end of input, expected expression", "end"},
      {"f(a +)", "unexpected end of input, expected expression", "("},
      {"&mut", "unexpected end of input, expected expression", "end"},
      {"a::", "unexpected end of input, expected identifier", "end"},
      {"a::<u8", "unexpected end of input, expected `>`", "end"},
      {"<T as Tr>", "unexpected end of input, expected `::`", "end"},
      {"a < b < c", "comparison operators cannot be chained", "<@2"},
      {"a == b != c", "comparison operators cannot be chained", "!"},
      {"a < b + c > d", "comparison operators cannot be chained", ">"},
      {"a..b..c", "expected an operator, `,`, `;` or `=>`", ".@3"},
      {"a...b", "unexpected token: `...`, use `..` or `..=`", "."},
      {"..=", "inclusive range with no end", "."},
      {"a..=", "inclusive range with no end", "."},
      {"let x = 1", "expected expression", "let"},
      {"(let x = y)", "expected expression", "let"},
      {"if let x = y || z {}", "`||` operators are not supported in let chain conditions", "|"},
      {"if a || let x = y {}", "expected expression", "let"},
      {"if x == let y = z {}", "expected expression", "let"},
      // Struct literals where the brace group is the body.
      {"if S {} {}", "expected an operator, `,`, `;` or `=>`", "{@2"},
      {"while S {} {}", "expected an operator, `,`, `;` or `=>`", "{@2"},
      {"match S {} {}", "expected an operator, `,`, `;` or `=>`", "{@2"},
      {"for x in S {} {}", "expected an operator, `,`, `;` or `=>`", "{@2"},
      {"if S { a: 1 } {}", "expected `;`", ":"},
      {"x.match", "expected identifier", "match"},
      {"x.0u8", "expected identifier", "0u8"},
      {"x.\"a\"", "expected identifier", "\"a\""},
      {"x.f::<u8>", "unexpected end of input, expected `(`", "end"},
      {"x as", "unexpected end of input, expected type", "end"},
      {"x as 1", "expected type", "1"},
      {"x as *u8", "expected `const` or `mut`", "u8"},
      {"x as usize < y", "unexpected end of input, expected `>`", "end"},
      {"Foo { a: 1, ..b, }", "cannot use a comma after the base struct", ",@2"},
      {"Foo { a b }", "expected `,`", "b"},
      {"Foo { 0 }", "expected identifier", "0"},
      {"Foo { .. }", "unexpected end of input, expected expression", "{"},
      {"[a; b; c]", "expected `]`", ";@2"},
      {"[a b]", "expected `,` or `;`", "b"},
      {"x[a, b]", "expected `]`", ","},
      {"{ let x = 1 }", "unexpected end of input, expected `;`", "{"},
      {"{ a b }", "expected `;`", "b"},
      {"{ #[attr] }", "unexpected end of input, expected statement after outer attribute", "{"},
      {"{ fn f() }", "unexpected end of input, expected `{` or `;`", "{"},
      {"{ let A | B = x; }", "top-level or-patterns are not allowed in `let` bindings", "|"},
      {"{ let x = y else z; }", "expected `{`", "z"},
      {"if a", "unexpected end of input, expected `{`", "end"},
      {"if a {} else b", "expected `{`", "b"},
      {"match x { A 1 }", "expected `=>`", "1"},
      {"match x { A => 1 B => 2 }", "expected `,`", "B"},
      {"match x { A => 1, => 2 }", "expected pattern", "=@2"},
      {"match x { A => {} - 1 }", "unexpected end of input, expected `=>`", "{"},
      {"|a b| a", "expected `,` or `|`", "b"},
      // Type::parse takes `u8 a` as the return type.
      {"|a| -> u8 a", "unexpected end of input, expected `{`", "end"},
      {"|a", "unexpected end of input, expected `,` or `|`", "end"},
      {"move x", "expected `|`", "x"},
      {"async x", "expected `{` or `|`", "x"},
      {"unsafe f()", "expected `{`", "f"},
      {"'a: x", "expected `while`, `for`, `loop` or `{` after a label", "x"},
      {"'a", "unexpected end of input, expected `:`", "end"},
      {"for x xs {}", "expected `in`", "xs"},
      {"m! x", "expected one of `(`, `[`, `{`", "x"},
      {"<T as Tr>::A { a: 1 }", "expected an operator, `,`, `;` or `=>`", "{"},
      {"f::<u8>!(x)", "expected an operator, `,`, `;` or `=>`", "!"},
      {"break 'a: loop {}", "expected an operator, `,`, `;` or `=>`", ":"},
  };
  // Each row is parsed from a fresh Built, Arena and Error, so the order of rows does not matter.
  for (const Rejected& row : rows) expect_rejected(What::Expr, row);
}

// Covers the forms alone and combined, since a rule can depend on place: `..` may stand in the
// middle of a tuple, as in `(a, .., b)`, but ends the fields of a struct pattern. A leading `|` is
// allowed, as is an or-pattern inside a group or a field.
TEST(Pat, AcceptsRustPatterns) {
  const char* const rows[] = {
      "_",
      "x",
      "mut x",
      "ref x",
      "ref mut x",
      "x @ 1..=5",
      "x @ Some(_)",
      "x @ y @ z",
      "1",
      "-1",
      "'c'",
      "\"s\"",
      "b\"s\"",
      "true",
      "1..=5",
      "1..5",
      "1..",
      "..=5",
      "..5",
      "'a'..='z'",
      "-10..=-1",
      "A::MIN..=A::MAX",
      "<T as Tr>::C..=<T as Tr>::D",
      "..",
      "(a, b)",
      "(a, .., b)",
      "(a,)",
      "()",
      "(x)",
      "[a, b, rest @ ..]",
      "[.., last]",
      "[]",
      "[0..=9, ..]",
      "&x",
      "&mut x",
      "&&x",
      "&&mut x",
      "&(a, b)",
      "&[a, ..]",
      "Some(x)",
      "P(a, ..)",
      "E::V(a, b,)",
      "P { f: p, g, .. }",
      "P { ref a, mut b, ref mut c }",
      "P { 0: a, 1: b }",
      "S {}",
      "S { #[cfg(x)] a, }",
      "<T as Tr>::C",
      "<T>::C(x)",
      "Self::A",
      "Self { a }",
      "::std::option::Option::None",
      "crate::X",
      "super::X",
      "Vec::<u8>::A",
      "m!(x)",
      "a::m![x]",
      "A | B | C",
      "| A | B",
      "Some(A | B)",
      "Some(1..=5) | None",
      "Foo { a: A | B, .. }",
      "(A | B, C)",
      "r#type",
  };
  for (const char* row : rows) expect_accepted(What::Pat, row);
}

// Several rows are near misses of accepted ones. `-1` is a pattern but `-x` is not, since a minus
// needs a literal after it. `x @ 1..=5` binds, while `a::b @ c` stops at "@" because a path cannot
// bind. `A || B` fails at the first "|" and is not read as an empty alternative. `1..=` has no end
// value and is reported at its first dot.
TEST(Pat, RejectsWhatRustRejects) {
  const Rejected rows[] = {
      {"", "unexpected end of input, expected pattern", "end"},
      {"mut", "unexpected end of input, expected identifier", "end"},
      {"ref 1", "expected identifier", "1"},
      {"mut self", "expected identifier", "self"},
      {"1..=", "inclusive range with no end", "."},
      {"..=", "inclusive range with no end", "."},
      {"1...2", "`...` range patterns are deprecated, use `..=`", "."},
      {"&0..=5", "the range pattern here has ambiguous interpretation", "."},
      {"a + b", "expected `|`, `,`, `;`, `=>`, `=`, `:`, `if` or `in`", "+"},
      {"A || B", "expected `|`, `,`, `;`, `=>`, `=`, `:`, `if` or `in`", "|"},
      {"a::b @ c", "expected `|`, `,`, `;`, `=>`, `=`, `:`, `if` or `in`", "@"},
      {"S { .., a }", "expected `}`", ","},
      {"S { a: }", "unexpected end of input, expected pattern", "{"},
      {"S { 0 }", "expected identifier", "0"},
      {"(a b)", "expected `,`", "b"},
      {"let", "expected pattern", "let"},
      {"{ a }", "expected pattern", "{"},
      {"-x", "expected literal", "x"},
      {"x @", "unexpected end of input, expected pattern", "end"},
      {"m!", "unexpected end of input, expected one of `(`, `[`, `{`", "end"},
      {"1..=-x", "expected literal", "x"},
  };
  for (const Rejected& row : rows) expect_rejected(What::Pat, row);
}

// A call's arguments, as the text entry point checks the patterns it
// forwards: the whole level is the list.
TEST(ExprList, TakesTheWholeLevel) {
  // An empty level is a valid list and a trailing comma is allowed. In the last row the comma
  // between the closure's parameters does not split the list, so it holds two expressions.
  for (const char* row : {"", "a", "a, b", "a, b,", "#[x] a, (b, c)", "|a, b| a + b, c"})
    expect_accepted(What::List, row);
  // `a;` fails here although parse_expr would stop in front of the `;` and succeed: a list has to
  // reach the end of its level, so after an expression only a comma or the end will do. For the
  // same reason `a b` asks for a comma and not for an operator.
  const Rejected rows[] = {
      {"a b", "expected `,`", "b"},
      {"a @ _", "expected `,`", "@"},
      {"a, mut b", "expected expression", "mut"},
      {"a;", "expected `,`", ";"},
      {",", "expected expression", ","},
  };
  for (const Rejected& row : rows) expect_rejected(What::List, row);
}

// One input and the two parts it should be split into. Both parts are lexed on their own, so each
// needs balanced delimiters.
struct Stop {
  const char* text;
  const char* consumed;
  const char* left;
};

void expect_stop(What what, const Stop& row) {
  SCOPED_TRACE(row.text);
  Built b = build(row.text);
  Parsed r = parse(what, b);
  ASSERT_TRUE(r.ok) << r.message << " at " << token_at(b, r.start);
  // The expected text goes through build() and render() as well, so both sides have the same
  // spacing. The temporary Built lives until the full expression ends, by which time render has
  // returned its own string.
  EXPECT_EQ(render(r.consumed), render(build(row.consumed).stream.range()));
  EXPECT_EQ(render(r.left), render(build(row.left).stream.range()));
}

// Angle brackets and closure bars are plain punctuation, not groups, so their commas lie on the
// same level as the one that ends the expression. In `f::<u8, u16>(), x` only the second comma may
// stop the parser, and in `|a, b| a + b, c` likewise. `x => y` must stop before the `=` and not
// read it as an assignment.
TEST(Expr, StopsBeforeCommaSemicolonAndFatArrow) {
  const Stop rows[] = {
      {"a, b", "a", ", b"},
      {"f::<u8, u16>(), x", "f::<u8, u16>()", ", x"},
      {"<F as Tr<A, B>>::f(a, b), c", "<F as Tr<A, B>>::f(a, b)", ", c"},
      {"a + b; c", "a + b", "; c"},
      {"x => y", "x", "=> y"},
      {"a = b, c", "a = b", ", c"},
      {"|a, b| a + b, c", "|a, b| a + b", ", c"},
      {"Foo { a: 1, b: 2 }, c", "Foo { a: 1, b: 2 }", ", c"},
      {"x as Vec<u8>, y", "x as Vec<u8>", ", y"},
      {"match x { _ => 1 }, y", "match x { _ => 1 }", ", y"},
      {"0.., x", "0..", ", x"},
  };
  for (const Stop& row : rows) expect_stop(What::Expr, row);
}

// The stops are what follows a pattern in a match arm, a `let`, a `for` or a parameter list: `=>`,
// `if`, `=`, `:`, `in`, `,` and `;`. An `=` can also belong to the pattern: `1..=5 | 7;` takes it
// as part of the range, while in `0.. => x` the range is already complete and the `=` starts the
// arrow.
TEST(Pat, StopsWhereAPatternEnds) {
  const Stop rows[] = {
      {"A | B => x", "A | B", "=> x"},
      {"Some(x) if x > 0 => y", "Some(x)", "if x > 0 => y"},
      {"(a, b): (u8, u8)", "(a, b)", ": (u8, u8)"},
      {"x = 1", "x", "= 1"},
      {"x in xs", "x", "in xs"},
      {"a, b", "a", ", b"},
      {"0.. => x", "0..", "=> x"},
      {"1..=5 | 7;", "1..=5 | 7", ";"},
  };
  for (const Stop& row : rows) expect_stop(What::Pat, row);
}

// `head` then `open` n times, `core`, and `close` n times.
struct Nested {
  What what;
  // Written once, before the repeated part. `x as ` uses it to reach the type parser through an
  // expression.
  const char* head;
  const char* open;
  const char* core;
  const char* close;
  // Empty when the form is a chain, not nesting, and any length is accepted.
  const char* too_deep;
};

// All the openings come first and all the closings last. With n = 2 the `if ` row gives `if if a
// {} {}`, where the inner `if` is the condition of the outer one; the `x as ` row gives `x as fn()
// -> fn() -> u8`.
std::string nest(const Nested& row, size_t n) {
  std::string s = row.head;
  for (size_t i = 0; i < n; ++i) s += row.open;
  s += row.core;
  for (size_t i = 0; i < n; ++i) s += row.close;
  return s;
}

// The message tells which check is reached first, and that need not match the repeated form.
// Nested closures and nested `let` blocks fail with the pattern message although each of their
// patterns is a single name or literal-free binding, so depth must carry over from the enclosing
// expressions into patterns.
TEST(Expr, NestingIsLimitedAndChainsAreNot) {
  const char* expr_deep = "expression nested too deeply";
  const Nested rows[] = {
      {What::Expr, "", "(", "x", ")", expr_deep},
      {What::Expr, "", "[", "x", "]", expr_deep},
      {What::Expr, "", "{", "x", "}", expr_deep},
      {What::Expr, "", "f(", "x", ")", expr_deep},
      {What::Expr, "", "x[", "0", "]", expr_deep},
      {What::Expr, "", "if ", "a", " {}", expr_deep},
      {What::Expr, "", "match ", "a", " {}", expr_deep},
      {What::Expr, "", "match a { _ => ", "1", " }", expr_deep},
      {What::Expr, "", "return ", "x", "", expr_deep},
      {What::Expr, "", "|a| ", "a", "", "pattern nested too deeply"},
      {What::Expr, "", "S { f: ", "x", " }", expr_deep},
      {What::Expr, "", "{ let x = ", "1", "; }", "pattern nested too deeply"},
      {What::Expr, "x as ", "fn() -> ", "u8", "", "type nested too deeply"},
      {What::Pat, "", "(", "x", ")", "pattern nested too deeply"},
      {What::Pat, "", "[", "x", "]", "pattern nested too deeply"},
      {What::Pat, "", "Some(", "x", ")", "pattern nested too deeply"},
      {What::Pat, "", "S { f: ", "x", " }", "pattern nested too deeply"},
      {What::Pat, "", "x @ ", "y", "", "pattern nested too deeply"},
      // Chains: loops in the parser, so no depth.
      {What::Expr, "", "-", "x", "", ""},
      {What::Expr, "", "!", "x", "", ""},
      {What::Expr, "", "& ", "x", "", ""},
      {What::Expr, "", "", "x", ".a", ""},
      {What::Expr, "", "", "x", "()", ""},
      {What::Expr, "", "", "x", "?", ""},
      {What::Expr, "", "", "x", " + x", ""},
      {What::Expr, "", "", "x", " as u8", ""},
      {What::Expr, "", "a = ", "x", "", ""},
      {What::Expr, "", "if a {} else ", "{}", "", ""},
      {What::Expr, "x as ", "&", "u8", "", ""},
      {What::Pat, "", "&", "x", "", ""},
      {What::Pat, "", "", "x", " | x", ""},
  };
  for (const Nested& row : rows) {
    // A depth that has to be accepted for every row, nested or chained. Lowering the parser's
    // limit so far that 200 repeats no longer fit breaks this test.
    std::string shallow = nest(row, 200);
    // Two repeats show the form without filling the log with the long input.
    SCOPED_TRACE(nest(row, 2));
    expect_accepted(row.what, shallow);
    // Far past the limit for nested forms. For chains the length shows that the parser's depth
    // does not grow with each link. build() has to lex and name the same input first, so the lexer
    // meets this depth as well.
    Built b = build(nest(row, 100000));
    Parsed r = parse(row.what, b);
    if (*row.too_deep == 0) {
      EXPECT_TRUE(r.ok) << r.message;
    } else {
      // This ASSERT stands in the test body, so a failure ends the whole table, unlike those
      // inside the expect_ helpers. The message is meaningful only after a rejection.
      ASSERT_FALSE(r.ok);
      EXPECT_EQ(r.message, row.too_deep);
    }
  }
}

}  // namespace
}  // namespace iofwd::syntax
