// Tokens, runs of trees, the per-derive arena and the output buffer.
//
// The engine works on the host's own flat arrays of iofwd_token: a group is
// one entry followed by its contents, so a run of whole trees is a pair of
// pointers, skipping a group is one addition, and nothing is copied to parse.
// A token's text points into a buffer that outlives the derive: the host's
// input, the static text of a compile-time table, or the derive's arena.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "io_forward/abi.h"

namespace iofwd {

using Token = iofwd_token;

// Bytes the engine does not own.
struct Str {
  const char* ptr;
  size_t len;
};

constexpr size_t cstr_len(const char* s) {
  size_t n = 0;
  while (s[n] != '\0') ++n;
  return n;
}

// What a derive says when it runs out of memory, wherever that happens.
constexpr char kOutOfMemory[] = "io-forward: out of memory";
constexpr Str kOutOfMemoryStr{kOutOfMemory, sizeof kOutOfMemory - 1};

inline bool str_eq(Str a, const char* b, size_t n) {
  return a.len == n && (n == 0 || std::memcmp(a.ptr, b, n) == 0);
}

// A character that is a punctuation token on its own: IOFWD_PUNCT_CHARS but
// `'`, which only ever starts a lifetime (or, to a lexer, a literal).
constexpr bool is_punct_char(char c) {
  for (const char* p = IOFWD_PUNCT_CHARS; *p != '\0'; ++p)
    if (*p == c) return c != '\'';
  return false;
}

// ASCII character classes, for text the engine reads itself: its own
// tables (fixed.h) and the string of `#[io_forward(…)]` (crate_path.cpp).
constexpr bool is_ascii_space(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }
constexpr bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_ascii_ident_start(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
constexpr bool is_ascii_ident_continue(char c) {
  return is_ascii_ident_start(c) || is_ascii_digit(c);
}

inline bool is_group(const Token& t) { return t.kind == IOFWD_GROUP; }
inline bool is_group(const Token& t, iofwd_delimiter d) {
  return t.kind == IOFWD_GROUP && t.delimiter == d;
}
inline bool is_ident(const Token& t) { return t.kind == IOFWD_IDENT; }
// An identifier's name, without a raw identifier's `r#`.
inline Str ident_name(const Token& t) {
  const bool raw = t.text_len > 2 && t.text[0] == 'r' && t.text[1] == '#';
  return raw ? Str{t.text + 2, t.text_len - 2u} : Str{t.text, t.text_len};
}
inline bool text_is(const Token& t, const char* s, size_t n) {
  return t.text_len == n && std::memcmp(t.text, s, n) == 0;
}
// `s` is a string literal: its length is known where this is inlined.
inline bool is_ident(const Token& t, const char* s) {
  return t.kind == IOFWD_IDENT && text_is(t, s, std::strlen(s));
}
constexpr bool is_punct(const Token& t) { return t.kind == IOFWD_PUNCT; }
constexpr bool is_punct(const Token& t, char c) {
  return t.kind == IOFWD_PUNCT && t.punct == static_cast<uint8_t>(c);
}
constexpr bool is_joint(const Token& t, char c) {
  return is_punct(t, c) && t.spacing == IOFWD_JOINT;
}
inline bool is_literal(const Token& t) { return t.kind == IOFWD_LITERAL; }

// The tree after the one that starts at `t`.
inline const Token* next_tree(const Token* t) { return t + 1 + t->size; }

// Whole trees of one level, [begin, end). Empty when begin == end.
struct Range {
  const Token* begin;
  const Token* end;
};

inline bool is_empty(Range r) { return r.begin == r.end; }
inline Range tree_of(const Token* t) { return Range{t, next_tree(t)}; }
inline Range inner_of(const Token* group) { return Range{group + 1, next_tree(group)}; }
// The trees inside `group`, or inside the invisible groups that are all it
// holds: a macro's `$m:meta` in `#[$m]` and its `$s:literal` reach the engine
// wrapped in one, and mean what they hold.
inline Range unwrapped(const Token* group) {
  Range in = inner_of(group);
  while (in.begin != in.end && is_group(*in.begin, IOFWD_NONE) && next_tree(in.begin) == in.end)
    in = inner_of(in.begin);
  return in;
}
// The last tree of `r`; `r.begin` (that is, `r.end`) when `r` is empty.
inline const Token* last_tree(Range r) {
  const Token* last = r.begin;
  for (const Token* t = r.begin; t != r.end; t = next_tree(t)) last = t;
  return last;
}

// Bump allocation for everything one derive makes; freed in one go. A failed
// allocation returns null and marks the arena, which the derive reports as
// running out of memory at its end rather than at every call.
struct Arena {
  struct Block* blocks = nullptr;
  char* pos = nullptr;
  char* end = nullptr;
  bool failed = false;
};

void* arena_alloc(Arena* a, size_t bytes);
void arena_free(Arena* a);
// A copy of `n` bytes that lives as long as the arena.
Str arena_copy(Arena* a, const char* s, size_t n);

// A growing array in the arena, for plain structs only.
template <class T>
struct List {
  T* items = nullptr;
  uint32_t len = 0;
  uint32_t cap = 0;
};

// Makes room for one more element; false when the arena is out of memory.
bool list_grow(Arena* a, void** items, uint32_t len, uint32_t* cap, size_t elem);

template <class T>
T* list_push(Arena* a, List<T>* l) {
  if (l->len == l->cap &&
      !list_grow(a, reinterpret_cast<void**>(&l->items), l->len, &l->cap, sizeof(T)))
    return nullptr;
  T* slot = &l->items[l->len++];
  std::memset(static_cast<void*>(slot), 0, sizeof(T));
  return slot;
}

// The token array a derive writes. Entries that copy the input record where
// they came from (`source`), so the host can hand back its own originals. A
// failed allocation, or an output too large for the ABI's 32-bit sizes, makes
// every later write a no-op and is reported once at the end.
struct TokenBuf {
  Token* data = nullptr;
  size_t len = 0;
  size_t cap = 0;
  bool failed = false;
  bool too_large = false;
  uint32_t runs = 0;  // first occurrences of runs written so far
  // The host's array; a copied entry inside it is recorded as its index.
  const Token* input = nullptr;
  size_t input_len = 0;
};

void buf_free(TokenBuf* b);
// Room for `n` more entries, or null after a failure.
Token* buf_reserve(TokenBuf* b, size_t n);
void buf_ident(TokenBuf* b, const char* text, uint32_t span = 0);
void buf_literal(TokenBuf* b, Str text, uint32_t span = 0);
void buf_punct(TokenBuf* b, char c, iofwd_spacing spacing, uint32_t span = 0);
// `::`, `=>`, `->`: every character but the last joint.
void buf_op(TokenBuf* b, const char* op, uint32_t span = 0);
// Opens a group; the entries written until buf_close(at) are its contents.
size_t buf_open(TokenBuf* b, iofwd_delimiter d, uint32_t span = 0);
void buf_close(TokenBuf* b, size_t at);
// Runs (IOFWD_RUN): trees that the output holds more than once, marked so
// that the host builds them once. buf_run_open starts a run's first
// occurrence, whose contents are the entries written until
// buf_run_close(at), which returns the run's number (0 after a failure).
size_t buf_run_open(TokenBuf* b);
uint32_t buf_run_close(TokenBuf* b, size_t at);
// Appends run `number`, first written at `at`, again: marker and entries.
void buf_run_repeat(TokenBuf* b, size_t at, uint32_t number);
// Appends the trees of `r` unchanged; entries of the input become copies
// (their `source` set), all others keep their `source`.
void buf_copy(TokenBuf* b, Range r);
// Appends `r`, in which `$0` … `$9` (a `$` and a one-digit literal, as the
// compile-time tables write them) stand for `holes[0]` …; the holes' trees are
// copied in their place and the groups around them grow to fit. A path that
// continues a hole (`$0::io::AsyncRead`, `$0::io::ReadBuf<'_>` with its
// generic arguments when they hold no group) takes the span of the hole's
// last token, so that what a path given by the user leads to is reported
// there. Without holes, `r` is copied as it is, as by buf_copy.
void buf_expand(TokenBuf* b, Range r, const Range* holes, size_t n_holes);

// Whether the printer writes the two runs as the same text: the same tokens,
// invisible groups giving way to their contents, and the spacing of
// punctuation compared only where it decides whether a space follows.
bool same_rendering(Range a, Range b);
// A hash that agrees with same_rendering: equal renderings, equal hashes.
uint64_t rendering_hash(Range r);

}  // namespace iofwd
