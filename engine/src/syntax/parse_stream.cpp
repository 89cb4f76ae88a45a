#include "syntax/parse_stream.h"

#include <initializer_list>

namespace iofwd::syntax {

bool is_reserved(std::string_view w) {
  // `async`, `await`, `dyn` and `try` are missing on purpose: they became
  // keywords in 2018, so rustc stops at them in a 2018 or later crate before
  // any derive runs, and hands them over only from a 2015 crate, where they
  // are identifiers. The spans they keep tell rustc which edition reads them.
  // Grouped by first character: this runs on every identifier the parsers
  // meet, and a scan of the whole list was 7 % of a small derive.
  if (w.empty()) return false;
  auto any = [w](std::initializer_list<std::string_view> words) {
    for (std::string_view k : words)
      if (k == w) return true;
    return false;
  };
  switch (w[0]) {
    case 'S':
      return any({"Self"});
    case 'a':
      return any({"as", "abstract"});
    case 'b':
      return any({"break", "become", "box"});
    case 'c':
      return any({"const", "continue", "crate"});
    case 'd':
      return any({"do"});
    case 'e':
      return any({"else", "enum", "extern"});
    case 'f':
      return any({"false", "fn", "for", "final"});
    case 'i':
      return any({"if", "impl", "in"});
    case 'l':
      return any({"let", "loop"});
    case 'm':
      return any({"match", "mod", "move", "mut", "macro"});
    case 'o':
      return any({"override"});
    case 'p':
      return any({"pub", "priv"});
    case 'r':
      return any({"ref", "return"});
    case 's':
      return any({"self", "static", "struct", "super"});
    case 't':
      return any({"trait", "true", "type", "typeof"});
    case 'u':
      return any({"unsafe", "use", "unsized"});
    case 'v':
      return any({"virtual"});
    case 'w':
      return any({"where", "while"});
    case 'y':
      return any({"yield"});
    default:
      return false;
  }
}

bool ParseStream::peek_op_rest(std::string_view op) const {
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
