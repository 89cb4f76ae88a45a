// The checks that every fuzz target applies to a derive's output.
#include "invariants.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "text/item_impl.h"
#include "text/lexer.h"
#include "text/output.h"
#include "text/printer.h"

namespace iofwd::fuzz {
namespace {

using text::TokenStream;
using text::view;

// Kind, shape, text, character, delimiter and spacing; spans are not compared.
bool same_shape(const Token& a, const Token& b) {
  if (a.kind != b.kind || a.size != b.size) return false;
  switch (a.kind) {
    case IOFWD_GROUP:
      return a.delimiter == b.delimiter;
    case IOFWD_PUNCT:
      return a.punct == b.punct && a.spacing == b.spacing;
    default:
      return view(a) == view(b);
  }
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
    if (is_group(t[i])) ends.push_back(i + 1 + t[i].size);
    if (t[i].spacing == IOFWD_JOINT && !is_punct(t[i], '\'')) {
      const bool lifetime_next =
          i + 2 < level_end && is_joint(t[i + 1], '\'') && is_ident(t[i + 2]);
      const bool punct_next = i + 1 < level_end && is_punct(t[i + 1]) && !lifetime_next;
      if (!punct_next) t[i].spacing = IOFWD_ALONE;
    }
  }
  return t;
}

enum class Regroup { MarkInvisible, DropInvisible };

// A copy of the trees of `s` in which `$[ … ]` becomes an invisible group on
// the brackets' span, or in which every invisible group gives way to its
// contents (what printing keeps of it). Texts stay where they are.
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
    iofwd_delimiter d = static_cast<iofwd_delimiter>(t[i].delimiter);
    if (mode == Regroup::MarkInvisible && is_punct(t[i], '$') && i + 1 < level_end &&
        is_group(t[i + 1], IOFWD_BRACKET)) {
      ++i;
      d = IOFWD_NONE;
    } else if (mode == Regroup::DropInvisible && is_group(t[i], IOFWD_NONE)) {
      continue;
    }
    if (is_group(t[i]))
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

// Every field the host reads, the span included; `source` aside, which
// says where an entry came from rather than what it is.
bool same_entry(const Token& a, const Token& b) {
  return a.kind == b.kind && a.size == b.size && a.span == b.span && a.delimiter == b.delimiter &&
         a.spacing == b.spacing && a.punct == b.punct && view(a) == view(b);
}

// What is wrong with entry `i` of an array whose innermost open group ends at
// `limit`, or nullptr: the rules the engine holds its input to, since the
// host walks the output as the engine walks the input.
const char* entry_problem(const Token& t, size_t i, size_t limit) {
  switch (t.kind) {
    case IOFWD_GROUP:
      if (t.delimiter > IOFWD_NONE) return "has an unknown delimiter";
      if (t.size > limit - i - 1) return "is a group that overruns its parent";
      return nullptr;
    case IOFWD_RUN:
      // Whether a repeat equals its run, read_output checks.
      if (t.size == 0) return "is an empty run";
      if (t.size > limit - i - 1) return "is a run that overruns its parent";
      return nullptr;
    case IOFWD_PUNCT:
      if (t.spacing > IOFWD_JOINT) return "has an unknown spacing";
      if (t.punct == 0 || std::strchr(IOFWD_PUNCT_CHARS, t.punct) == nullptr)
        return "is not a punctuation character";
      break;
    case IOFWD_IDENT:
    case IOFWD_LITERAL:
      if (t.text == nullptr || t.text_len == 0) return "has no text";
      break;
    default:
      return "has an unknown kind";
  }
  return t.size != 0 ? "is not a group but has contents" : nullptr;
}

// Checks the output array's form, then its provenance: every span handle one
// the input has (entry i of the input carries i + 1), and every entry whose
// `source` names an input entry a copy of it as the host clones it, a group
// with all its contents.
void check_array(const char* derive, const Token* out, size_t len, const TokenStream& input) {
  if (len != 0 && out == nullptr) fail(derive, "output with a length but no tokens");
  std::vector<size_t> ends;
  for (size_t i = 0; i < len; ++i) {
    while (!ends.empty() && ends.back() == i) ends.pop_back();
    const size_t limit = ends.empty() ? len : ends.back();
    if (const char* problem = entry_problem(out[i], i, limit))
      fail(derive, "output entry " + std::to_string(i) + " " + problem);
    if (is_group(out[i]) || out[i].kind == IOFWD_RUN) ends.push_back(i + 1 + out[i].size);
  }
  const Token* in = input.tokens().data();
  const size_t in_len = input.size();
  for (size_t i = 0; i < len; ++i) {
    const Token& t = out[i];
    // The flag asks for a handle's location with the call site's names; the
    // handle under it must be one the host gave.
    const bool at_call_site = (t.span & IOFWD_SPAN_NAMES_AT_CALL_SITE) != 0;
    const uint32_t handle = t.span & ~IOFWD_SPAN_NAMES_AT_CALL_SITE;
    if (handle > in_len || (at_call_site && handle == 0))
      fail(derive, "output entry " + std::to_string(i) + " carries a span handle it was not given");
    // A run's `source` numbers runs, not input entries.
    if (t.source == 0 || t.kind == IOFWD_RUN) continue;
    if (t.source > in_len)
      fail(derive, "output entry " + std::to_string(i) + " names input entry " +
                       std::to_string(t.source - 1) + " of " + std::to_string(in_len));
    const size_t from = t.source - 1;
    auto claim = [&] {
      return "output entry " + std::to_string(i) + " says it copies input entry " +
             std::to_string(from) + ", but ";
    };
    // The head first: its size being the input's keeps the walk over the
    // contents inside both arrays.
    if (!same_entry(t, in[from])) fail(derive, claim() + "differs from it");
    for (size_t k = 1; k <= t.size; ++k) {
      if (!same_entry(out[i + k], in[from + k]))
        fail(derive, claim() + "its content entry " + std::to_string(i + k) +
                         " differs from input entry " + std::to_string(from + k));
    }
  }
}

bool is_spaced(const Token& t, char c, iofwd_spacing s) { return is_punct(t, c) && t.spacing == s; }

// `::std::compile_error! { "…" }` (`error_crate` in place of `std`), exactly:
// nine entries in eight trees.
bool is_compile_error(Range r, const char* error_crate) {
  const Token* t = r.begin;
  return r.end - r.begin == 9 && is_spaced(t[0], ':', IOFWD_JOINT) &&
         is_spaced(t[1], ':', IOFWD_ALONE) && is_ident(t[2], error_crate) &&
         is_spaced(t[3], ':', IOFWD_JOINT) && is_spaced(t[4], ':', IOFWD_ALONE) &&
         is_ident(t[5], "compile_error") && is_spaced(t[6], '!', IOFWD_ALONE) &&
         is_group(t[7], IOFWD_BRACE) && t[7].size == 1 && is_literal(t[8]) && t[8].text_len >= 2 &&
         view(t[8]).front() == '"' && view(t[8]).back() == '"' && t[7].span == t[8].span;
}

// The shape of one impl item: `#[automatically_derived]`, `unsafe`? `impl`, a
// header without `;` on the top level, and the brace group of its body last.
std::string impl_shape_problem(Range r) {
  const Token* c = next_tree(next_tree(r.begin));
  if (c != r.end && is_ident(*c, "unsafe")) c = next_tree(c);
  if (c == r.end || !is_ident(*c, "impl")) return "no `impl` after the attribute";
  const Token* last = c;
  for (; c != r.end; c = next_tree(c)) {
    if (is_punct(*c, ';')) return "more than one item in the output";
    last = c;
  }
  if (!is_group(*last, IOFWD_BRACE)) return "the impl does not end with its body";
  return {};
}

// What is wrong with an output that is not a compile error, or an empty string.
std::string impl_problem(const TokenStream& s, ImplCheck check) {
  const Range r = s.range();
  const Token* c = r.begin;
  if (c == r.end || !is_punct(*c, '#')) return "output is neither an error nor an attribute";
  c = next_tree(c);
  if (c == r.end || !is_group(*c, IOFWD_BRACKET) || c->size != 1 ||
      !is_ident(c[1], "automatically_derived"))
    return "the impl does not start with #[automatically_derived]";
  if (check == ImplCheck::Shape) return impl_shape_problem(r);
  std::string message;
  if (!syntax::check_impl(r, &message)) return "the impl does not parse: " + message;
  return {};
}

}  // namespace

bool compile_error_message(Range r, const char* error_crate, std::string* message) {
  if (!is_compile_error(r, error_crate)) return false;
  *message = view(r.begin[8]);
  return true;
}

void fail(const char* derive, const std::string& what) {
  std::fprintf(stderr, "invariant broken (%s): %s\n", derive, what.c_str());
  std::fflush(stderr);
  std::abort();
}

void check_reprints(const char* derive, const TokenStream& stream) {
  const std::string printed = text::print(stream);
  text::Result<TokenStream> again = text::lex(printed);
  if (!again)
    fail(derive, "printed text does not lex: " + again.error().first().text + "\n" + printed);
  const long at = first_difference(stream, *again);
  if (at >= 0)
    fail(derive,
         "printed text lexes to other tokens at entry " + std::to_string(at) + "\n" + printed);
}

TokenStream mark_invisible_groups(const TokenStream& lexed) {
  return regroup(lexed, Regroup::MarkInvisible);
}

TokenStream with_entry_spans(const TokenStream& stream) {
  TokenStream flat = stream;
  for (size_t i = 0; i < flat.size(); ++i) flat.at(i).span = static_cast<uint32_t>(i + 1);
  return flat;
}

namespace {

// Whether `a` and `b` hold the same tokens, spans and sources aside.
bool same_tokens(Range a, Range b) {
  if (a.end - a.begin != b.end - b.begin) return false;
  for (const Token *x = a.begin, *y = b.begin; x != a.end; ++x, ++y)
    if (x->kind != y->kind || x->delimiter != y->delimiter || x->punct != y->punct ||
        x->spacing != y->spacing || x->size != y->size || view(*x) != view(*y))
      return false;
  return true;
}

// The part of a derive of one platform's output between its platform's
// attributes: checks that they and the other platforms' error are there.
TokenStream platform_part(const char* derive, const TokenStream& result, Range cfg_then,
                          Range cfg_else, const char* error_crate) {
  const Range r = result.range();
  const size_t n_then = static_cast<size_t>(cfg_then.end - cfg_then.begin);
  const size_t n_else = static_cast<size_t>(cfg_else.end - cfg_else.begin);
  constexpr size_t kErrorLen = 9;  // `:: std :: compile_error ! { "…" }`
  if (result.size() <= n_then + n_else + kErrorLen)
    fail(derive, "a derive of one platform without its parts:\n" + text::print(result));
  const Range tail{r.end - n_else - kErrorLen, r.end};
  if (!same_tokens(Range{r.begin, r.begin + n_then}, cfg_then) ||
      !same_tokens(Range{tail.begin, tail.begin + n_else}, cfg_else) ||
      !is_compile_error(Range{tail.begin + n_else, tail.end}, error_crate))
    fail(derive,
         "a derive of one platform without its attributes or its error:\n" + text::print(result));
  // A copy that owns its texts, which live in `result`.
  TokenStream part;
  for (const Token* t = r.begin + n_then; t != tail.begin; ++t) {
    if (t->kind == IOFWD_IDENT || t->kind == IOFWD_LITERAL) {
      if (t->kind == IOFWD_IDENT)
        part.push_ident(view(*t), t->span);
      else
        part.push_literal(view(*t), t->span);
      part.at(part.size() - 1).source = t->source;
    } else {
      part.push_raw(*t);
    }
  }
  return part;
}

}  // namespace

Outcome check_output(const char* derive, iofwd_output& out, const TokenStream& input,
                     ImplCheck check, const char* error_crate, Range cfg_then, Range cfg_else) {
  Outcome outcome;
  TokenStream result;
  if (out.abort_message != nullptr) {
    outcome.kind = Outcome::Abort;
    outcome.message.assign(out.abort_message, out.abort_message_len);
    if (out.tokens != nullptr || out.len != 0) fail(derive, "an abort that also returned tokens");
  } else {
    check_array(derive, out.tokens, out.len, input);
    // Texts the engine made live in the output's storage: copied before the
    // output is freed.
    text::Result<TokenStream> read = text::read_output(out.tokens, out.len);
    if (!read) fail(derive, read.error().first().text);
    result = std::move(*read);
  }
  iofwd_output_free(&out);
  if (out.internal != nullptr || out.tokens != nullptr || out.len != 0 ||
      out.abort_message != nullptr)
    fail(derive, "iofwd_output_free left the output set");
  if (outcome.kind == Outcome::Abort) {
    if (outcome.message.empty()) fail(derive, "an abort without a message");
    return outcome;
  }

  check_reprints(derive, result);
  // An unfit enum's error comes alone, before any platform is judged.
  if (!is_empty(cfg_then) && !is_compile_error(result.range(), error_crate))
    result = platform_part(derive, result, cfg_then, cfg_else, error_crate);
  if (compile_error_message(result.range(), error_crate, &outcome.message)) {
    outcome.kind = Outcome::Error;
  } else if (check != ImplCheck::Items) {
    // An attribute's items have no one shape to check; their reprint is.
    const std::string problem = impl_problem(result, check);
    if (!problem.empty()) fail(derive, problem + ":\n" + text::print(result));
  }
  outcome.tokens = std::move(result);
  return outcome;
}

}  // namespace iofwd::fuzz
