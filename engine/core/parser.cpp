#include "parser.h"

namespace iofwd {

const Token* peek(const Parser& p, size_t n) {
  const Token* t = p.pos;
  for (size_t i = 0; i < n && t != p.end; ++i) t = next_tree(t);
  return t == p.end ? nullptr : t;
}

bool peek_op(const Parser& p, const char* op) {
  const Token* t = p.pos;
  for (; *op != '\0'; ++op) {
    if (t == p.end || !is_punct(*t, *op)) return false;
    if (op[1] != '\0' && t->spacing != IOFWD_JOINT) return false;
    t = next_tree(t);
  }
  return true;
}

bool peek_lifetime(const Parser& p) {
  if (at_end(p) || !is_joint(*p.pos, '\'')) return false;
  const Token* next = next_tree(p.pos);
  return next != p.end && is_ident(*next);
}

namespace {

Str concat(Arena* a, const char* x, const char* y) {
  const size_t nx = std::strlen(x);
  const size_t ny = std::strlen(y);
  char* out = static_cast<char*>(arena_alloc(a, nx + ny));
  if (out == nullptr) return kOutOfMemoryStr;
  std::memcpy(out, x, nx);
  std::memcpy(out + nx, y, ny);
  return Str{out, nx + ny};
}

}  // namespace

bool fail_expected(Parser* p, const char* what) {
  const uint32_t at = span_here(*p);
  const char* prefix = at_end(*p) ? "unexpected end of input, expected " : "expected ";
  *p->error = Error{concat(p->arena, prefix, what), at, at};
  return false;
}

bool fail_here(Parser* p, const char* message) {
  const uint32_t at = span_here(*p);
  *p->error = Error{Str{message, std::strlen(message)}, at, at};
  return false;
}

bool expect_end(Parser* p) { return at_end(*p) || fail_here(p, "unexpected token"); }

bool is_reserved(const Token& ident) {
  // `async`, `await`, `dyn` and `try` are missing on purpose: they became
  // keywords in 2018, so rustc stops at them in a 2018 or later crate before
  // any derive runs, and hands them over only from a 2015 crate, where they
  // are identifiers. The spans they keep tell rustc which edition reads them.
  static const char* const kWords[] = {
      "Self",   "abstract", "as",     "become",   "box",    "break", "const", "continue",
      "crate",  "do",       "else",   "enum",     "extern", "false", "final", "fn",
      "for",    "if",       "impl",   "in",       "let",    "loop",  "macro", "match",
      "mod",    "move",     "mut",    "override", "priv",   "pub",   "ref",   "return",
      "self",   "static",   "struct", "super",    "trait",  "true",  "type",  "typeof",
      "unsafe", "unsized",  "use",    "virtual",  "where",  "while", "yield",
  };
  if (ident.text_len < 2 || ident.text_len > 8) return false;
  // Every identifier the grammars meet comes here; the first character
  // rules out almost all of them before any comparison.
  const char c = ident.text[0];
  if (!((c >= 'a' && c <= 'y') || c == 'S')) return false;
  for (const char* w : kWords)
    if (w[0] == c && text_is(ident, w, std::strlen(w))) return true;
  return false;
}

}  // namespace iofwd
