// The checks that every fuzz target applies to a derive's output.
#include "invariants.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "syntax/attribute.h"
#include "syntax/expr.h"
#include "syntax/generics.h"
#include "syntax/item_impl.h"
#include "syntax/item_trait.h"
#include "syntax/type.h"
#include "tokens/lexer.h"
#include "tokens/printer.h"

namespace iofwd::fuzz {
namespace {

using tokens::Delimiter;
using tokens::Kind;
using tokens::Spacing;
using tokens::Token;
using tokens::TokenStream;

// Kind, shape, text, character, delimiter and spacing; spans are not compared.
bool same_shape(const Token& a, const Token& b) {
  if (a.kind != b.kind || a.size != b.size) return false;
  switch (a.kind) {
    case Kind::Group:
      return a.delimiter == b.delimiter;
    case Kind::Punct:
      return a.punct == b.punct && a.spacing == b.spacing;
    case Kind::Ident:
    case Kind::Literal:
      return a.text == b.text;
  }
  return false;
}

// The same trees with Joint kept only where it means something: before more
// punctuation on the same level that is not the `'` of a lifetime, and on the
// `'` of a lifetime itself. The compiler's lexer reports Joint nowhere else
// (to it a lifetime is one token, not punctuation), and a Joint elsewhere
// changes nothing. The engine leaves such Joints where it moves tokens: a
// return type's `>` that was joint to the trait definition's `;` now precedes
// the method body, and a generic parameter's `,` that was joint to a `#` may
// precede a lifetime once lifetimes are sorted first.
std::vector<Token> meaningful_spacing(const TokenStream& s) {
  std::vector<Token> t = s.tokens();
  std::vector<size_t> ends;  // one past each open group
  for (size_t i = 0; i < t.size(); ++i) {
    while (!ends.empty() && ends.back() == i) ends.pop_back();
    const size_t level_end = ends.empty() ? t.size() : ends.back();
    if (t[i].is_group()) ends.push_back(i + 1 + t[i].size);
    if (t[i].spacing == Spacing::Joint && !t[i].is_punct('\'')) {
      const bool lifetime_next =
          i + 2 < level_end && t[i + 1].is_joint('\'') && t[i + 2].is_ident();
      const bool punct_next = i + 1 < level_end && t[i + 1].is_punct() && !lifetime_next;
      if (!punct_next) t[i].spacing = Spacing::Alone;
    }
  }
  return t;
}

enum class Regroup { MarkInvisible, DropInvisible };

// A copy of the trees of `s` in which `$[ … ]` becomes an invisible group on
// the brackets' span, or in which every invisible group gives way to its
// contents (what printing keeps of it).
TokenStream regroup(const TokenStream& s, Regroup mode) {
  const std::vector<Token>& t = s.tokens();
  TokenStream out;
  out.reserve(t.size());
  struct Open {
    size_t index;  // in `out`
    size_t end;    // one past the group's entries in `t`
  };
  std::vector<Open> open;
  for (size_t i = 0; i < t.size(); ++i) {
    while (!open.empty() && open.back().end == i) {
      out.close_group(open.back().index);
      open.pop_back();
    }
    const size_t level_end = open.empty() ? t.size() : open.back().end;
    Delimiter d = t[i].delimiter;
    if (mode == Regroup::MarkInvisible && t[i].is_punct('$') && i + 1 < level_end &&
        t[i + 1].is_group(Delimiter::Bracket)) {
      ++i;
      d = Delimiter::None;
    } else if (mode == Regroup::DropInvisible && t[i].is_group(Delimiter::None)) {
      continue;
    }
    if (t[i].is_group())
      open.push_back(Open{out.open_group(d, t[i].span), i + 1 + t[i].size});
    else
      out.push_raw(t[i]);
  }
  for (; !open.empty(); open.pop_back()) out.close_group(open.back().index);
  return out;
}

// The first entry at which the two streams differ, or -1.
long first_difference(const TokenStream& a, const TokenStream& b) {
  const std::vector<Token> x = meaningful_spacing(regroup(a, Regroup::DropInvisible));
  const std::vector<Token> y = meaningful_spacing(b);
  for (size_t i = 0; i < x.size() && i < y.size(); ++i)
    if (!same_shape(x[i], y[i])) return static_cast<long>(i);
  return x.size() == y.size() ? -1 : static_cast<long>(std::min(x.size(), y.size()));
}

// Reads the engine's output back, whose span handles must all be ones the
// engine was given.
TokenStream unflatten(const char* derive, const iofwd_stream& s, size_t input_len) {
  for (size_t i = 0; i < s.len; ++i)
    if (s.tokens[i].span > input_len) fail(derive, "output carries a span handle it was not given");
  return bridge::from_host(s, "output");
}

bool is_punct(const Token& t, char c, Spacing s) {
  return t.kind == Kind::Punct && t.punct == c && t.spacing == s;
}

// `::core::compile_error! { "…" }`, exactly: nine entries in eight trees.
bool is_compile_error(const TokenStream& s) {
  const std::vector<Token>& t = s.tokens();
  return t.size() == 9 && is_punct(t[0], ':', Spacing::Joint) &&
         is_punct(t[1], ':', Spacing::Alone) && t[2].is_ident("core") &&
         is_punct(t[3], ':', Spacing::Joint) && is_punct(t[4], ':', Spacing::Alone) &&
         t[5].is_ident("compile_error") && is_punct(t[6], '!', Spacing::Alone) &&
         t[7].is_group(Delimiter::Brace) && t[7].size == 1 && t[8].is_literal() &&
         t[8].text.size() >= 2 && t[8].text.front() == '"' && t[8].text.back() == '"' &&
         t[7].span == t[8].span;
}

// Returns the error of a parse whose value the check does not need.
#define ACCEPT(expr)                                          \
  do {                                                        \
    auto accepted_ = (expr);                                  \
    if (!accepted_.ok()) return std::move(accepted_).error(); \
  } while (0)

// The body of an impl: associated types and methods whose block holds one
// expression, by the engine's own grammar.
Result<syntax::Unit> check_impl_items(syntax::ParseStream ps) {
  while (!ps.eof()) {
    const syntax::ParseStream start = ps;
    ACCEPT(syntax::parse_outer_attributes(ps));
    if (ps.peek_ident("type")) {
      ps = start;
      ACCEPT(syntax::ImplItemType::parse(ps));
      continue;
    }
    ACCEPT(syntax::Signature::parse(ps));
    if (!ps.peek_group(Delimiter::Brace)) return ps.expected("a method body");
    syntax::ParseStream block = ps.inner();
    ACCEPT(syntax::Expr::check(block));
    ACCEPT(block.expect_end());
    ps.bump();
  }
  return syntax::Unit{};
}

// The shape of one impl item: `#[automatically_derived]`, `unsafe`? `impl`, a
// header without `;` on the top level, and the brace group of its body last.
std::string impl_shape_problem(const TokenStream& s) {
  tokens::Cursor c = s.cursor();
  c = c.next().next();
  if (!c.eof() && c->is_ident("unsafe")) c = c.next();
  if (c.eof() || !c->is_ident("impl")) return "no `impl` after the attribute";
  tokens::Cursor last = c;
  for (; !c.eof(); c = c.next()) {
    if (c->is_punct(';')) return "more than one item in the output";
    last = c;
  }
  if (!last->is_group(Delimiter::Brace)) return "the impl does not end with its body";
  return {};
}

// One impl item by the engine's own grammar: attributes, `unsafe`? `impl`
// generics path `for` type where-clause? and the body.
Result<syntax::Unit> check_impl(syntax::ParseStream ps) {
  ACCEPT(syntax::parse_outer_attributes(ps));
  if (ps.peek_ident("unsafe")) ps.bump();
  if (!ps.peek_ident("impl")) return ps.expected("`impl`");
  ps.bump();
  ACCEPT(syntax::Generics::parse(ps));
  ACCEPT(syntax::Path::parse(ps));
  if (!ps.peek_ident("for")) return ps.expected("`for`");
  ps.bump();
  ACCEPT(syntax::Type::parse(ps));
  if (ps.peek_ident("where")) ACCEPT(syntax::WhereClause::parse(ps));
  if (!ps.peek_group(Delimiter::Brace)) return ps.expected("the impl's body");
  ACCEPT(check_impl_items(ps.inner()));
  ps.bump();
  return ps.expect_end();
}

#undef ACCEPT

std::string impl_grammar_problem(const TokenStream& s) {
  Result<syntax::Unit> parsed = check_impl(syntax::ParseStream::of(s));
  if (!parsed) return "the impl does not parse: " + parsed.error().first().text;
  return {};
}

// What is wrong with an output that is not a compile error, or an empty string.
std::string impl_problem(const TokenStream& s, ImplCheck check) {
  tokens::Cursor c = s.cursor();
  if (c.eof() || !c->is_punct('#')) return "output is neither an error nor an attribute";
  c = c.next();
  if (c.eof() || !c->is_group(Delimiter::Bracket) || c.inner().count() != 1 ||
      !c.inner()->is_ident("automatically_derived"))
    return "the impl does not start with #[automatically_derived]";
  return check == ImplCheck::Grammar ? impl_grammar_problem(s) : impl_shape_problem(s);
}

}  // namespace

void fail(const char* derive, const std::string& what) {
  std::fprintf(stderr, "invariant broken (%s): %s\n", derive, what.c_str());
  std::fflush(stderr);
  std::abort();
}

void check_reprints(const char* derive, const tokens::TokenStream& stream) {
  const std::string text = tokens::print(stream);
  Result<tokens::TokenStream> again = tokens::lex(text);
  if (!again)
    fail(derive, "printed text does not lex: " + again.error().first().text + "\n" + text);
  const long at = first_difference(stream, *again);
  if (at >= 0)
    fail(derive, "printed text lexes to other tokens at entry " + std::to_string(at) + "\n" + text);
}

tokens::TokenStream mark_invisible_groups(const tokens::TokenStream& lexed) {
  return regroup(lexed, Regroup::MarkInvisible);
}

bridge::HostStream flatten(const tokens::TokenStream& stream) {
  bridge::HostStream flat = bridge::to_host(stream);
  for (size_t i = 0; i < flat.tokens.size(); ++i)
    flat.tokens[i].span = static_cast<uint32_t>(i + 1);
  return flat;
}

Outcome check_output(const char* derive, iofwd_output& out, const bridge::HostStream& input,
                     ImplCheck check) {
  Outcome outcome;
  if (out.abort_message != nullptr) {
    outcome.kind = Outcome::Abort;
    outcome.message.assign(out.abort_message, out.abort_message_len);
    if (out.stream.tokens != nullptr || out.stream.len != 0)
      fail(derive, "an abort that also returned tokens");
  }
  TokenStream result;
  if (outcome.kind != Outcome::Abort) result = unflatten(derive, out.stream, input.tokens.size());
  iofwd_output_free(&out);
  if (out.internal != nullptr || out.stream.tokens != nullptr || out.abort_message != nullptr)
    fail(derive, "iofwd_output_free left the output set");
  if (outcome.kind == Outcome::Abort) {
    if (outcome.message.empty()) fail(derive, "an abort without a message");
    return outcome;
  }

  if (is_compile_error(result)) {
    outcome.kind = Outcome::Error;
    outcome.message = result.tokens()[8].text;
  } else if (std::string problem = impl_problem(result, check); !problem.empty()) {
    fail(derive, problem + ":\n" + tokens::print(result));
  }
  check_reprints(derive, result);
  return outcome;
}

}  // namespace iofwd::fuzz
