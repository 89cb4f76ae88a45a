// Rust text that is part of the engine (trait definitions, templates), turned
// into tokens while the engine is compiled.
//
// A table is a constant array of iofwd_token whose texts point into the string
// literal itself, all on the call site: a derive copies it instead of lexing.
// The tokeniser knows just the subset such text needs: identifiers, lifetimes,
// punctuation, the three bracketed groups and plain decimal integers. Anything
// else (a comment, a string, a non-ASCII character, an unbalanced delimiter)
// reaches a function that is not constexpr, so the table fails to compile.
// For that subset its tokens are exactly the lexer's, which the tests check
// for every table the engine has.
//
//   constexpr auto kTokens = IOFWD_FIXED_TOKENS("fn f(&mut self) -> u8");
//   buf_copy(out, fixed::range(kTokens));
#pragma once

#include "tokens.h"

namespace iofwd::fixed {

template <size_t N>
struct Tokens {
  Token tokens[N > 0 ? N : 1];
};

template <size_t N>
constexpr Range range(const Tokens<N>& t) {
  return Range{t.tokens, t.tokens + N};
}

// Not constexpr: reaching it while tokenising makes the table fail to compile.
void unsupported_text();

// Walks the text once; with `out` null it only counts the entries.
constexpr size_t tokenize(const char* s, Token* out) {
  constexpr size_t kMaxDepth = 32;
  size_t open[kMaxDepth] = {};
  char closer[kMaxDepth] = {};
  size_t depth = 0;
  size_t n = 0;
  size_t i = 0;
  const size_t len = cstr_len(s);
  while (i < len) {
    const char c = s[i];
    if (is_ascii_space(c)) {
      ++i;
    } else if (is_ascii_ident_start(c) || is_ascii_digit(c)) {
      const size_t from = i;
      while (i < len && is_ascii_ident_continue(s[i])) ++i;
      if (is_ascii_digit(c)) {
        for (size_t k = from; k < i; ++k)
          if (!is_ascii_digit(s[k])) unsupported_text();  // a suffix
        if (i < len && s[i] == '.') unsupported_text();
      }
      if (out != nullptr) {
        out[n].kind = is_ascii_digit(c) ? IOFWD_LITERAL : IOFWD_IDENT;
        out[n].text = s + from;
        out[n].text_len = static_cast<uint32_t>(i - from);
      }
      ++n;
    } else if (c == '\'') {
      // A lifetime: a joint `'` and the identifier after it.
      if (i + 1 >= len || !is_ascii_ident_start(s[i + 1])) unsupported_text();
      if (out != nullptr) {
        out[n].kind = IOFWD_PUNCT;
        out[n].punct = '\'';
        out[n].spacing = IOFWD_JOINT;
      }
      ++n;
      const size_t from = ++i;
      while (i < len && is_ascii_ident_continue(s[i])) ++i;
      if (i < len && s[i] == '\'') unsupported_text();  // a character literal
      if (out != nullptr) {
        out[n].kind = IOFWD_IDENT;
        out[n].text = s + from;
        out[n].text_len = static_cast<uint32_t>(i - from);
      }
      ++n;
    } else if (c == '(' || c == '[' || c == '{') {
      if (depth == kMaxDepth) unsupported_text();
      if (out != nullptr) {
        out[n].kind = IOFWD_GROUP;
        out[n].delimiter = c == '(' ? IOFWD_PARENTHESIS : c == '[' ? IOFWD_BRACKET : IOFWD_BRACE;
      }
      closer[depth] = c == '(' ? ')' : c == '[' ? ']' : '}';
      open[depth++] = n++;
      ++i;
    } else if (c == ')' || c == ']' || c == '}') {
      if (depth == 0 || closer[depth - 1] != c) unsupported_text();
      const size_t head = open[--depth];
      if (out != nullptr) out[head].size = static_cast<uint32_t>(n - head - 1);
      ++i;
    } else if (is_punct_char(c)) {
      if (c == '/' && i + 1 < len && (s[i + 1] == '/' || s[i + 1] == '*'))
        unsupported_text();  // comments are not supported
      if (out != nullptr) {
        out[n].kind = IOFWD_PUNCT;
        out[n].punct = static_cast<uint8_t>(c);
        out[n].spacing = i + 1 < len && is_punct_char(s[i + 1]) ? IOFWD_JOINT : IOFWD_ALONE;
      }
      ++n;
      ++i;
    } else {
      unsupported_text();
    }
  }
  if (depth != 0) unsupported_text();
  return n;
}

template <size_t N>
constexpr Tokens<N> make(const char* s) {
  Tokens<N> t{};
  tokenize(s, t.tokens);
  return t;
}

constexpr size_t count(const char* s) { return tokenize(s, nullptr); }

// ---------------------------------------------------------------------------
// Trait definitions as tables

constexpr size_t kMaxMethods = 8;
constexpr size_t kMaxArgs = 4;

// One method of a fixed trait definition, as indices into its tokens: the
// compile-time form of parse::TraitItem, which holds pointers, as a constant
// table can index itself but not point into itself. derive_fixed makes the
// TraitItem of each when a derive runs.
struct Method {
  uint32_t attrs_begin, attrs_end;  // `#[…]` before `fn`
  uint32_t sig_begin, sig_end;      // `fn` up to the `;`
  uint32_t ident;                   // the method's name
  bool pinned;                      // the receiver is `self: Pin<&mut Self>`
  uint32_t n_args;
  uint32_t arg_begin[kMaxArgs], arg_end[kMaxArgs];  // the patterns after the receiver
};

// A trait definition's tokens and its methods, found at compile time. A
// definition holds methods only, each `attributes fn name(receiver, args) ->
// type;` without generics or a body; anything else fails to compile.
template <size_t N>
struct Trait {
  Tokens<N> def;
  Method methods[kMaxMethods];
  uint32_t n_methods;
};

// The index of the tree after the one at `i`.
constexpr uint32_t next_index(const Token* t, uint32_t i) { return i + 1 + t[i].size; }

// Splits the parenthesis group at `group` into inputs at commas outside
// angle brackets; the first is the receiver, the others `pattern: type`.
constexpr void scan_inputs(const Token* t, uint32_t group, Method& m) {
  const uint32_t end = next_index(t, group);
  uint32_t input = 0;
  uint32_t from = group + 1;
  uint32_t colon = 0;           // the first lone `:` of the current input, or 0
  const Token* prev = nullptr;  // the previous tree of the current input
  size_t depth = 0;
  for (uint32_t i = group + 1;; i = next_index(t, i)) {
    const bool at_end = i == end;
    if (at_end || (depth == 0 && t[i].kind == IOFWD_PUNCT && t[i].punct == ',')) {
      if (from != i) {
        if (input == 0) {
          // The receiver: `&self`, `&mut self`, or `self: Type`.
          bool has_self = false;
          for (uint32_t k = from; k < i; ++k)
            if (t[k].kind == IOFWD_IDENT && t[k].text_len == 4 && t[k].text[0] == 's' &&
                t[k].text[1] == 'e' && t[k].text[2] == 'l' && t[k].text[3] == 'f')
              has_self = true;
          if (!has_self) unsupported_text();
          m.pinned = colon != 0;
        } else {
          if (colon == 0 || m.n_args == kMaxArgs) unsupported_text();
          m.arg_begin[m.n_args] = from;
          m.arg_end[m.n_args] = colon;
          ++m.n_args;
        }
        ++input;
      }
      if (at_end) break;
      from = i + 1;
      colon = 0;
      prev = nullptr;
      continue;
    }
    if (t[i].kind == IOFWD_PUNCT) {
      const bool after_colon = prev != nullptr && is_joint(*prev, ':');
      const bool after_minus = prev != nullptr && is_joint(*prev, '-');
      if (t[i].punct == '<') ++depth;
      if (t[i].punct == '>' && !after_minus && depth > 0) --depth;
      if (t[i].punct == ':' && depth == 0 && colon == 0 && t[i].spacing == IOFWD_ALONE &&
          !after_colon)
        colon = i;
    }
    prev = &t[i];
  }
  if (input == 0) unsupported_text();  // no receiver
}

template <size_t N>
constexpr Trait<N> make_trait(const char* s) {
  Trait<N> tr{};
  tr.def = make<N>(s);
  const Token* t = tr.def.tokens;
  uint32_t body = 0;
  while (body < N && !(t[body].kind == IOFWD_GROUP && t[body].delimiter == IOFWD_BRACE))
    body = next_index(t, body);
  if (body == N) unsupported_text();
  const uint32_t end = next_index(t, body);
  for (uint32_t i = body + 1; i < end;) {
    if (tr.n_methods == kMaxMethods) unsupported_text();
    Method& m = tr.methods[tr.n_methods++];
    m.attrs_begin = i;
    while (t[i].kind == IOFWD_PUNCT && t[i].punct == '#') i = next_index(t, i + 1);
    m.attrs_end = i;
    if (!(t[i].kind == IOFWD_IDENT && t[i].text_len == 2 && t[i].text[0] == 'f' &&
          t[i].text[1] == 'n'))
      unsupported_text();
    m.sig_begin = i;
    m.ident = i + 1;
    if (t[i + 2].kind != IOFWD_GROUP || t[i + 2].delimiter != IOFWD_PARENTHESIS) unsupported_text();
    scan_inputs(t, i + 2, m);
    while (i < end && !(t[i].kind == IOFWD_PUNCT && t[i].punct == ';')) i = next_index(t, i);
    if (i == end) unsupported_text();
    m.sig_end = i;
    ++i;
  }
  return tr;
}

}  // namespace iofwd::fixed

// The table of a string literal (or another constant string); see above.
#define IOFWD_FIXED_TOKENS(text) ::iofwd::fixed::make<::iofwd::fixed::count(text)>(text)
// The tokens and methods of a trait definition; see fixed::Trait.
#define IOFWD_FIXED_TRAIT(text) ::iofwd::fixed::make_trait<::iofwd::fixed::count(text)>(text)
