// The arena, the output buffer, and comparing runs of trees by their text.
#include "tokens.h"

#include <cstdlib>

namespace iofwd {

// ---------------------------------------------------------------------------
// Arena

struct Block {
  Block* next;
  size_t size;
};

namespace {

constexpr size_t kBlockSize = 16 * 1024;
constexpr size_t kAlign = alignof(max_align_t) < 8 ? 8 : alignof(max_align_t);

size_t align_up(size_t n) { return (n + kAlign - 1) & ~(kAlign - 1); }

}  // namespace

void* arena_alloc(Arena* a, size_t bytes) {
  if (a->failed) return nullptr;
  bytes = align_up(bytes == 0 ? 1 : bytes);
  if (static_cast<size_t>(a->end - a->pos) < bytes) {
    const size_t header = align_up(sizeof(Block));
    const size_t size = bytes > kBlockSize - header ? header + bytes : kBlockSize;
    Block* b = static_cast<Block*>(std::malloc(size));
    if (b == nullptr) {
      a->failed = true;
      return nullptr;
    }
    b->next = a->blocks;
    b->size = size;
    a->blocks = b;
    a->pos = reinterpret_cast<char*>(b) + header;
    a->end = reinterpret_cast<char*>(b) + size;
  }
  void* p = a->pos;
  a->pos += bytes;
  return p;
}

void arena_free(Arena* a) {
  for (Block* b = a->blocks; b != nullptr;) {
    Block* next = b->next;
    std::free(b);
    b = next;
  }
  *a = Arena{};
}

Str arena_copy(Arena* a, const char* s, size_t n) {
  char* p = static_cast<char*>(arena_alloc(a, n));
  if (p == nullptr) return Str{"", 0};
  if (n != 0) std::memcpy(p, s, n);
  return Str{p, n};
}

bool list_grow(Arena* a, void** items, uint32_t len, uint32_t* cap, size_t elem) {
  if (*cap > UINT32_MAX / 2) {
    a->failed = true;
    return false;
  }
  const uint32_t grown = *cap < 8 ? 8 : *cap * 2;
  void* fresh = arena_alloc(a, static_cast<size_t>(grown) * elem);
  if (fresh == nullptr) return false;
  if (len != 0) std::memcpy(fresh, *items, static_cast<size_t>(len) * elem);
  *items = fresh;
  *cap = grown;
  return true;
}

// ---------------------------------------------------------------------------
// The output buffer

namespace {

bool in_input(const TokenBuf* b, const Token* t) {
  const uintptr_t p = reinterpret_cast<uintptr_t>(t);
  const uintptr_t lo = reinterpret_cast<uintptr_t>(b->input);
  return b->input != nullptr && p >= lo && p < lo + b->input_len * sizeof(Token);
}

Token* push_slot(TokenBuf* b) {
  Token* t = buf_reserve(b, 1);
  if (t == nullptr) return nullptr;
  *t = Token{};
  ++b->len;
  return t;
}

}  // namespace

void buf_free(TokenBuf* b) {
  std::free(b->data);
  b->data = nullptr;
  b->len = b->cap = 0;
}

Token* buf_reserve(TokenBuf* b, size_t n) {
  if (b->failed) return nullptr;
  if (b->cap - b->len < n) {
    size_t cap = b->cap < 256 ? 256 : b->cap;
    while (cap - b->len < n) {
      if (cap > (SIZE_MAX / sizeof(Token)) / 2) {
        b->failed = true;
        return nullptr;
      }
      cap *= 2;
    }
    Token* grown = static_cast<Token*>(std::realloc(b->data, cap * sizeof(Token)));
    if (grown == nullptr) {
      b->failed = true;
      return nullptr;
    }
    b->data = grown;
    b->cap = cap;
  }
  return b->data + b->len;
}

void buf_ident(TokenBuf* b, const char* text, uint32_t span) {
  if (Token* t = push_slot(b)) {
    t->kind = IOFWD_IDENT;
    t->text = text;
    t->text_len = static_cast<uint32_t>(std::strlen(text));
    t->span = span;
  }
}

void buf_literal(TokenBuf* b, Str text, uint32_t span) {
  if (Token* t = push_slot(b)) {
    t->kind = IOFWD_LITERAL;
    t->text = text.ptr;
    t->text_len = static_cast<uint32_t>(text.len);
    t->span = span;
  }
}

void buf_punct(TokenBuf* b, char c, iofwd_spacing spacing, uint32_t span) {
  if (Token* t = push_slot(b)) {
    t->kind = IOFWD_PUNCT;
    t->punct = static_cast<uint8_t>(c);
    t->spacing = static_cast<uint8_t>(spacing);
    t->span = span;
  }
}

void buf_op(TokenBuf* b, const char* op, uint32_t span) {
  for (; *op != '\0'; ++op) buf_punct(b, *op, op[1] != '\0' ? IOFWD_JOINT : IOFWD_ALONE, span);
}

size_t buf_open(TokenBuf* b, iofwd_delimiter d, uint32_t span) {
  const size_t at = b->len;
  if (Token* t = push_slot(b)) {
    t->kind = IOFWD_GROUP;
    t->delimiter = static_cast<uint8_t>(d);
    t->span = span;
  }
  return at;
}

void buf_close(TokenBuf* b, size_t at) {
  if (b->failed) return;
  const size_t size = b->len - at - 1;
  if (size > UINT32_MAX) {
    b->failed = b->too_large = true;
    return;
  }
  b->data[at].size = static_cast<uint32_t>(size);
}

size_t buf_run_open(TokenBuf* b) {
  const size_t at = b->len;
  if (Token* t = push_slot(b)) t->kind = IOFWD_RUN;
  return at;
}

uint32_t buf_run_close(TokenBuf* b, size_t at) {
  buf_close(b, at);
  return b->failed ? 0 : ++b->runs;
}

void buf_run_repeat(TokenBuf* b, size_t at, uint32_t number) {
  if (b->failed) return;
  const size_t n = b->data[at].size;
  Token* out = buf_reserve(b, n + 1);
  if (out == nullptr) return;
  // Reserving may have moved the buffer, so the run is found again by index.
  std::memcpy(static_cast<void*>(out), b->data + at, (n + 1) * sizeof(Token));
  out->source = number;
  b->len += n + 1;
}

void buf_copy(TokenBuf* b, Range r) {
  const size_t n = static_cast<size_t>(r.end - r.begin);
  Token* out = buf_reserve(b, n);
  if (out == nullptr || n == 0) return;
  std::memcpy(static_cast<void*>(out), r.begin, n * sizeof(Token));
  b->len += n;
  // Entry i of the host's array is reported as i + 1; the offsets fit,
  // since the host's array is indexed by 32-bit sizes. Entries from
  // anywhere else keep the `source` they have: 0 in tables and lexed text,
  // the input index in a run built aside from input tokens.
  if (in_input(b, r.begin)) {
    uint32_t source = static_cast<uint32_t>(r.begin - b->input) + 1;
    for (size_t i = 0; i < n; ++i) out[i].source = source++;
  }
}

void buf_expand(TokenBuf* b, Range r, const Range* holes, size_t n_holes) {
  if (n_holes == 0) {
    buf_copy(b, r);
    return;
  }
  // Compile-time tables nest at most 32 groups deep (fixed.h), so the groups
  // being rebuilt fit a fixed stack.
  constexpr size_t kMaxDepth = 32;
  struct Open {
    const Token* end;
    size_t at;
  } open[kMaxDepth];
  size_t depth = 0;
  for (const Token* t = r.begin;;) {
    while (depth > 0 && open[depth - 1].end == t) buf_close(b, open[--depth].at);
    if (t == r.end) break;
    if (is_punct(*t, '$') && t + 1 != r.end && is_literal(t[1]) && t[1].text_len == 1) {
      const size_t hole = static_cast<size_t>(t[1].text[0] - '0');
      t += 2;
      if (hole >= n_holes) continue;
      buf_copy(b, holes[hole]);
      if (is_empty(holes[hole])) continue;
      // The path that goes on from the hole, `::name` after `::name`, is
      // reached through it: it takes the span of the hole's last token.
      const uint32_t span = holes[hole].end[-1].span;
      const Token* limit = depth > 0 ? open[depth - 1].end : r.end;
      const Token* from = t;
      while (limit - t >= 3 && is_punct(t[0], ':') && is_punct(t[1], ':') && is_ident(t[2])) t += 3;
      // Its generic arguments too, when they hold no group (`<'_>`).
      if (t != from && t != limit && is_punct(*t, '<')) {
        const Token* close = t + 1;
        int depth_args = 1;
        for (; close != limit && !is_group(*close); ++close) {
          if (is_punct(*close, '<')) ++depth_args;
          if (is_punct(*close, '>') && --depth_args == 0) break;
        }
        if (close != limit && depth_args == 0) t = close + 1;
      }
      for (const Token* k = from; k != t; ++k) {
        if (Token* out = push_slot(b)) {
          *out = *k;
          out->source = 0;
          out->span = span;
        }
      }
      continue;
    }
    if (is_group(*t)) {
      if (depth == kMaxDepth) {
        b->failed = true;
        return;
      }
      open[depth++] = Open{next_tree(t), buf_open(b, static_cast<iofwd_delimiter>(t->delimiter))};
      ++t;
      continue;
    }
    if (Token* out = push_slot(b)) {
      *out = *t;
      out->source = 0;
    }
    ++t;
  }
}

// ---------------------------------------------------------------------------
// Rendering

namespace {

// The events that decide a run's printed text: groups opening and closing,
// and leaves. An invisible group prints only its contents, so it gives none.
enum EventKind { kEnd, kOpen, kClose, kLeaf };

struct Event {
  EventKind kind;
  const Token* token;  // the leaf, or the group's head
};

class RenderWalk {
 public:
  explicit RenderWalk(Range r) : pos_(r.begin), end_(r.end), stack_(small_) {}
  RenderWalk(const RenderWalk&) = delete;
  RenderWalk& operator=(const RenderWalk&) = delete;
  ~RenderWalk() {
    if (stack_ != small_) std::free(stack_);
  }

  // False when the walk ran out of memory for its stack.
  bool ok() const { return ok_; }

  Event next() {
    for (;;) {
      if (depth_ > 0 && stack_[depth_ - 1]->size + 1 + stack_[depth_ - 1] == pos_) {
        const Token* head = stack_[--depth_];
        if (head->delimiter != IOFWD_NONE) return Event{kClose, head};
        continue;
      }
      if (pos_ == end_) return Event{kEnd, nullptr};
      const Token* t = pos_++;
      if (!is_group(*t)) return Event{kLeaf, t};
      if (!push(t)) return Event{kEnd, nullptr};
      if (t->delimiter != IOFWD_NONE) return Event{kOpen, t};
    }
  }

 private:
  // Nesting is only bounded by the input, so the stack grows on the heap
  // past a small inline part.
  bool push(const Token* head) {
    if (depth_ == cap_) {
      const size_t cap = cap_ * 2;
      const Token** grown = static_cast<const Token**>(std::malloc(cap * sizeof(const Token*)));
      if (grown == nullptr) {
        ok_ = false;
        return false;
      }
      std::memcpy(grown, stack_, depth_ * sizeof(const Token*));
      if (stack_ != small_) std::free(stack_);
      stack_ = grown;
      cap_ = cap;
    }
    stack_[depth_++] = head;
    return true;
  }

  const Token* pos_;
  const Token* end_;
  const Token* small_[32];
  const Token** stack_;
  size_t depth_ = 0;
  size_t cap_ = 32;
  bool ok_ = true;
};

bool same_leaf(const Token& a, const Token& b) {
  if (a.kind != b.kind) return false;
  if (a.kind == IOFWD_PUNCT) return a.punct == b.punct;
  return a.text_len == b.text_len && std::memcmp(a.text, b.text, a.text_len) == 0;
}

// Whether a space follows a token is decided only when a leaf or an opening
// delimiter comes next; a closing delimiter and the end print none.
bool spacing_matters(EventKind next) { return next == kLeaf || next == kOpen; }

uint64_t mix(uint64_t h, uint64_t v) { return (h ^ v) * 0x100000001b3ULL; }

}  // namespace

bool same_rendering(Range a, Range b) {
  RenderWalk wa(a);
  RenderWalk wb(b);
  const Token* pending_a = nullptr;  // the previous punctuation, if it was one
  const Token* pending_b = nullptr;
  for (;;) {
    const Event ea = wa.next();
    const Event eb = wb.next();
    // Without memory to walk, the runs count as different: at worst a
    // bound is written twice.
    if (!wa.ok() || !wb.ok()) return false;
    if (ea.kind != eb.kind) return false;
    if (pending_a != nullptr && spacing_matters(ea.kind) &&
        pending_a->spacing != pending_b->spacing)
      return false;
    pending_a = pending_b = nullptr;
    switch (ea.kind) {
      case kEnd:
        return true;
      case kOpen:
      case kClose:
        if (ea.token->delimiter != eb.token->delimiter) return false;
        break;
      case kLeaf:
        if (!same_leaf(*ea.token, *eb.token)) return false;
        if (is_punct(*ea.token)) {
          pending_a = ea.token;
          pending_b = eb.token;
        }
        break;
    }
  }
}

uint64_t rendering_hash(Range r) {
  RenderWalk w(r);
  uint64_t h = 0xcbf29ce484222325ULL;
  const Token* pending = nullptr;
  for (;;) {
    const Event e = w.next();
    if (pending != nullptr && spacing_matters(e.kind)) h = mix(h, 0x100 + pending->spacing);
    pending = nullptr;
    h = mix(h, static_cast<uint64_t>(e.kind));
    switch (e.kind) {
      case kEnd:
        return h;
      case kOpen:
      case kClose:
        h = mix(h, e.token->delimiter);
        break;
      case kLeaf:
        h = mix(h, e.token->kind);
        if (is_punct(*e.token)) {
          h = mix(h, e.token->punct);
          pending = e.token;
        } else {
          for (uint32_t i = 0; i < e.token->text_len; ++i)
            h = mix(h, static_cast<unsigned char>(e.token->text[i]));
        }
        break;
    }
  }
}

}  // namespace iofwd
