#include "syntax/parse_stream.h"

namespace iofwd::syntax {

bool is_reserved(std::string_view w) {
  // `async`, `await`, `dyn` and `try` are missing on purpose: they became
  // keywords in 2018, so rustc stops at them in a 2018 or later crate before
  // any derive runs, and hands them over only from a 2015 crate, where they
  // are identifiers. The spans they keep tell rustc which edition reads them.
  static constexpr std::string_view kWords[] = {
      "as",    "break",    "const",  "continue", "crate",   "else",    "enum",   "extern",
      "false", "fn",       "for",    "if",       "impl",    "in",      "let",    "loop",
      "match", "mod",      "move",   "mut",      "pub",     "ref",     "return", "self",
      "Self",  "static",   "struct", "super",    "trait",   "true",    "type",   "unsafe",
      "use",   "where",    "while",  "abstract", "become",  "box",     "do",     "final",
      "macro", "override", "priv",   "typeof",   "unsized", "virtual", "yield"};
  for (std::string_view k : kWords)
    if (k == w) return true;
  return false;
}

bool ParseStream::peek_op(std::string_view op) const {
  Cursor c = cursor_;
  for (size_t i = 0; i < op.size(); ++i) {
    if (c.eof() || !c->is_punct(op[i])) return false;
    if (i + 1 < op.size() && c->spacing != Spacing::Joint) return false;
    c = c.next();
  }
  return !op.empty();
}

bool ParseStream::peek_lifetime() const {
  if (eof() || !cursor_->is_joint('\'')) return false;
  const Token* next = cursor_.peek(1);
  return next != nullptr && next->is_ident();
}

void ParseStream::take(TokenStream& out, size_t n) {
  Cursor from = cursor_;
  for (size_t i = 0; i < n; ++i) cursor_ = cursor_.next();
  out.append(from, cursor_);
}

bool ParseStream::take_op(std::string_view op, TokenStream& out) {
  if (!peek_op(op)) return false;
  take(out, op.size());
  return true;
}

bool ParseStream::take_ident(std::string_view text, TokenStream& out) {
  if (!peek_ident(text)) return false;
  take(out);
  return true;
}

Error ParseStream::expected(std::string_view what) const {
  if (eof()) return Error("unexpected end of input, expected " + std::string(what), scope_);
  return error("expected " + std::string(what));
}

Result<Unit> ParseStream::expect_end() const {
  if (eof()) return Unit{};
  return error("unexpected token");
}

}  // namespace iofwd::syntax
