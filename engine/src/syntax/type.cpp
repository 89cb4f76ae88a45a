#include "syntax/type.h"

#include "syntax/scan.h"

namespace iofwd::syntax {

namespace {

// Every `<` of the run has its `>`; `->` closes nothing.
bool angles_closed(const TokenStream& run) {
  ParseStream ps = ParseStream::of(run);
  size_t depth = 0;
  while (!ps.eof()) {
    if (ps.peek_op("->")) {
      ps.bump();
    } else if (ps.peek_punct('<')) {
      ++depth;
    } else if (ps.peek_punct('>') && depth > 0) {
      --depth;
    }
    ps.bump();
  }
  return depth == 0;
}

}  // namespace

Result<Type> Type::parse(ParseStream& ps) {
  Type ty;
  // Only a bare trait object (`'a + Tr`) starts with a lifetime, and no field,
  // argument or bounded type may be one: in a where predicate the engine
  // writes, it would read as a lifetime's bounds.
  if (ps.peek_lifetime()) return ps.expected("type");
  if (scan_type_run(ps, ty.tokens, StopAtColon::Yes) == 0) return ps.expected("type");
  // A type cut short inside `<…>` (`Vec<u8`) is the user's error, reported
  // here; accepted, it would break the code that the engine writes around it.
  if (!angles_closed(ty.tokens)) return ps.expected("`>`");
  return ty;
}

const Token* Type::single_ident() const {
  if (tokens.size() != 1) return nullptr;
  const Token& t = tokens.tokens()[0];
  return t.is_ident() ? &t : nullptr;
}

bool Type::is_self() const {
  const Token* id = single_ident();
  return id != nullptr && id->text == "Self";
}

bool Type::is_ref_to_self() const {
  ParseStream ps = ParseStream::of(tokens);
  if (!ps.peek_punct('&')) return false;
  ps.bump();
  if (ps.peek_lifetime()) {
    ps.bump();
    ps.bump();
  }
  if (ps.peek_ident("mut")) ps.bump();
  if (!ps.peek_ident("Self")) return false;
  ps.bump();
  return ps.eof();
}

Result<Unit> skip_angle_brackets(ParseStream& ps) {
  size_t depth = 0;
  while (!ps.eof()) {
    if (ps.peek_op("->")) {
      ps.bump();
      ps.bump();
      continue;
    }
    const Token& t = *ps.peek();
    // Only a group holds a `;` (`[u8; 4]`): one here means that a `<` was
    // never closed, and copying the run on would put a `;` where the
    // generated item cannot have one.
    if (t.is_punct(';')) return ps.expected("`>`");
    ps.bump();
    if (t.is_punct('<')) {
      ++depth;
    } else if (t.is_punct('>')) {
      if (--depth == 0) return Unit{};
    }
  }
  return ps.expected("`>`");
}

Result<Unit> take_angle_brackets(ParseStream& ps, TokenStream& out) {
  Cursor from = ps.cursor();
  IOFWD_TRY(skipped, skip_angle_brackets(ps));
  (void)skipped;
  out.append(from, ps.cursor());
  return Unit{};
}

Result<Path> Path::parse(ParseStream& ps) {
  Path path;
  ps.take_op("::", path.tokens);
  for (;;) {
    if (!ps.peek_ident()) return ps.expected("identifier");
    ps.take(path.tokens);
    if (ps.peek_op("::") && ps.peek(2) != nullptr && ps.peek(2)->is_punct('<')) {
      ps.take(path.tokens, 2);
    }
    if (ps.peek_punct('<')) {
      IOFWD_TRY(args, take_angle_brackets(ps, path.tokens));
      (void)args;
    } else if (ps.peek_group(Delimiter::Parenthesis)) {
      ps.take(path.tokens);
      if (ps.take_op("->", path.tokens)) {
        IOFWD_TRY(ret, Type::parse(ps));
        ret.print(path.tokens);
      }
    }
    if (!ps.take_op("::", path.tokens)) return path;
  }
}

}  // namespace iofwd::syntax
