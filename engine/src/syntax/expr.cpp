// Rust's expression, statement and pattern grammar, as a validating scanner.
//
// Each function consumes one construct from a ParseStream or returns the error
// that names the first token the grammar cannot accept. Nothing is built: the
// public parsers copy the consumed trees once, at the end. Binary operators
// are read by a loop over a stack of pending precedence levels instead of by
// recursion, prefix operators and postfix chains by loops, so only real
// nesting recurses, and every recursive cycle passes through one of the
// functions that hold a DepthGuard (parse_operand, parse_stmt_expr,
// parse_pat_no_top_alt, parse_cast_type).
#include "syntax/expr.h"

#include <string_view>
#include <utility>

#include "syntax/type.h"

namespace iofwd::syntax {
namespace {

// Propagates the error of a Result whose value is not needed.
#define EXPR_TRY(expr)                                            \
  do {                                                            \
    auto try_result_ = (expr);                                    \
    if (!try_result_.ok()) return std::move(try_result_).error(); \
  } while (0)

// The nesting depth of the parse in progress; one per public call.
struct Ctx {
  size_t depth = 0;
};

class DepthGuard {
 public:
  explicit DepthGuard(Ctx& ctx) : ctx_(ctx) { ++ctx_.depth; }
  ~DepthGuard() { --ctx_.depth; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;
  bool too_deep() const { return ctx_.depth > kMaxNesting; }

 private:
  Ctx& ctx_;
};

// What the enclosing construct forbids in the expression being parsed.
struct Restrict {
  // A brace group after a path is the body of `if`, `while`, `match` or `for`,
  // not a struct literal's fields.
  bool no_struct = false;
  // `let` operands joined by `&&`: the condition of `if` and `while`.
  bool allow_let = false;
};

// Whether the first operand still has to be parsed or is a block-like
// expression already consumed at statement start.
enum class Lead : bool { Fresh, Parsed };

Restrict without_let(Restrict r) {
  r.allow_let = false;
  return r;
}

// Keywords that may be a path segment.
bool is_path_keyword(std::string_view w) {
  return w == "self" || w == "Self" || w == "super" || w == "crate";
}

bool is_path_segment(const Token& t) {
  return t.is_ident() && !t.is_ident("_") && (!is_reserved(t.text) || is_path_keyword(t.text));
}

// An identifier that may name a binding or a field.
bool is_plain_ident(const Token& t) {
  return t.is_ident() && !t.is_ident("_") && !is_reserved(t.text);
}

bool is_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// `.0`, or `.0.1`, which the lexer gives as one float literal after the dot.
bool is_tuple_index(const Token& t) {
  if (!t.is_literal()) return false;
  std::string_view s = t.text;
  size_t dot = s.find('.');
  if (dot == std::string_view::npos) return is_digits(s);
  return is_digits(s.substr(0, dot)) && is_digits(s.substr(dot + 1));
}

void bump(ParseStream& ps, size_t n) {
  for (size_t i = 0; i < n; ++i) ps.bump();
}

// A lone `=`: not `==` and not `=>`.
bool peek_eq(const ParseStream& ps) {
  return ps.peek_punct('=') && !ps.peek_op("==") && !ps.peek_op("=>");
}

// A lone `:`, not the start of `::`.
bool peek_colon(const ParseStream& ps) { return ps.peek_punct(':') && !ps.peek_op("::"); }

// A `|` that is not the start of `||`.
bool peek_bar(const ParseStream& ps) { return ps.peek_punct('|') && !ps.peek_op("||"); }

// A `.` that starts a field, method or `.await`, not a range.
bool peek_dot(const ParseStream& ps) { return ps.peek_punct('.') && !ps.peek_op(".."); }

// A `!` that makes the path before it a macro, not the start of `!=`.
bool peek_bang(const ParseStream& ps) { return ps.peek_punct('!') && !ps.peek_op("!="); }

// A field name, an identifier or a tuple index, and the `:` after it.
bool peek_field_name_colon(ParseStream ps) {
  if (ps.eof()) return false;
  const Token& name = *ps.peek();
  if (!is_plain_ident(name) && !(name.is_literal() && is_digits(name.text))) return false;
  ps.bump();
  return peek_colon(ps);
}

void skip_outer_attributes(ParseStream& ps) {
  while (ps.peek_punct('#') && ps.peek(1) != nullptr && ps.peek(1)->is_group(Delimiter::Bracket))
    bump(ps, 2);
}

void skip_inner_attributes(ParseStream& ps) {
  while (ps.peek_punct('#') && ps.peek(1) != nullptr && ps.peek(1)->is_punct('!') &&
         ps.peek(2) != nullptr && ps.peek(2)->is_group(Delimiter::Bracket))
    bump(ps, 3);
}

// Binary operator precedence, loosest first. peek_binop and peek_assign_op
// split the operator spellings between them and must agree: a compound
// assignment such as `<<=` is never read as its binary operator.
enum Level : int {
  kNone = 0,
  kOrOr,
  kAndAnd,
  kCompare,
  kBitOr,
  kBitXor,
  kBitAnd,
  kShift,
  kAdd,
  kMul
};
constexpr int kLevels = kMul + 1;

struct BinOp {
  int level = kNone;
  size_t width = 0;
};

BinOp peek_binop(const ParseStream& ps) {
  if (ps.eof() || !ps.peek()->is_punct()) return {};
  if (ps.peek_op("||")) return {kOrOr, 2};
  if (ps.peek_op("&&")) return {kAndAnd, 2};
  if (ps.peek_op("==") || ps.peek_op("!=") || ps.peek_op("<=") || ps.peek_op(">=")) {
    return {kCompare, 2};
  }
  if (ps.peek_op("<<=") || ps.peek_op(">>=")) return {};
  if (ps.peek_op("<<") || ps.peek_op(">>")) return {kShift, 2};
  char c = ps.peek()->punct;
  // `+=` and the other compound assignments belong to peek_assign_op.
  const char op_eq[] = {c, '='};
  if (ps.peek_op(std::string_view(op_eq, 2))) return {};
  switch (c) {
    case '<':
    case '>':
      return {kCompare, 1};
    case '|':
      return {kBitOr, 1};
    case '^':
      return {kBitXor, 1};
    case '&':
      return {kBitAnd, 1};
    case '+':
    case '-':
      return {kAdd, 1};
    case '*':
    case '/':
    case '%':
      return {kMul, 1};
    default:
      return {};
  }
}

// The width of an assignment operator (`=`, `+=`, `<<=`, …) ahead, or 0.
// Agrees with peek_binop, which declines exactly these spellings.
size_t peek_assign_op(const ParseStream& ps) {
  if (ps.peek_op("<<=") || ps.peek_op(">>=")) return 3;
  for (char c : std::string_view("+-*/%^&|")) {
    // Sized views: a NUL-terminated array would cost a strlen per call.
    const char op[] = {c, '='};
    if (ps.peek_op(std::string_view(op, 2))) return 2;
  }
  return peek_eq(ps) ? 1 : 0;
}

enum class RangeOp { None, HalfOpen, Closed, ThreeDots };

RangeOp peek_range(const ParseStream& ps) {
  if (ps.peek_op("...")) return RangeOp::ThreeDots;
  if (ps.peek_op("..=")) return RangeOp::Closed;
  if (ps.peek_op("..")) return RangeOp::HalfOpen;
  return RangeOp::None;
}

size_t width(RangeOp op) { return op == RangeOp::HalfOpen ? 2 : 3; }

// Whether an expression can start here: decides whether `return`, `break` and
// a range have an operand.
bool can_begin_expr(const ParseStream& ps, Restrict r) {
  if (ps.eof()) return false;
  const Token& t = *ps.peek();
  switch (t.kind) {
    case Kind::Literal:
      return true;
    case Kind::Group:
      return !(t.is_group(Delimiter::Brace) && r.no_struct);
    case Kind::Ident: {
      if (!is_reserved(t.text)) return true;
      static constexpr std::string_view kStarts[] = {
          "self",  "Self", "super",  "crate", "true",  "false", "if",     "match", "loop",
          "while", "for",  "unsafe", "const", "async", "move",  "return", "break", "continue"};
      for (std::string_view k : kStarts)
        if (k == t.text) return true;
      return r.allow_let && t.is_ident("let");
    }
    case Kind::Punct:
      switch (t.punct) {
        case '-':
        case '!':
        case '*':
        case '&':
        case '|':
        case '<':
          return true;
        case ':':
          return ps.peek_op("::");
        case '.':
          return ps.peek_op("..");
        case '\'':
          return ps.peek_lifetime();
        default:
          return false;
      }
  }
  return false;
}

// What a path turned out to be, for the forms that may follow it.
struct PathShape {
  bool single_ident = false;  // one segment, no `::`, no generic arguments
  bool qualified = false;     // starts with `<…>::`
  bool generic = false;       // has generic arguments
};

// path_in_expr: ( `<` … `>` `::` | `::` )? segment ( `::` segment )*
// segment: ident ( `::` `<` … `>` )?
// Generic arguments need the turbofish here: `a::b<c>` is a comparison.
Result<Unit> parse_value_path(ParseStream& ps, PathShape* shape) {
  bool qualified = false;
  bool global = false;
  bool generic = false;
  size_t segments = 0;
  if (ps.peek_punct('<')) {
    EXPR_TRY(skip_angle_brackets(ps));
    if (!ps.peek_op("::")) return ps.expected("`::`");
    bump(ps, 2);
    qualified = true;
  } else if (ps.peek_op("::")) {
    bump(ps, 2);
    global = true;
  }
  for (;;) {
    if (ps.eof() || !is_path_segment(*ps.peek())) return ps.expected("identifier");
    ps.bump();
    ++segments;
    if (!ps.peek_op("::")) break;
    const Token* after = ps.peek(2);
    if (after != nullptr && after->is_punct('<')) {
      bump(ps, 2);
      EXPR_TRY(skip_angle_brackets(ps));
      generic = true;
      if (!ps.peek_op("::")) break;
    }
    bump(ps, 2);
  }
  shape->single_ident = !qualified && !global && !generic && segments == 1;
  shape->qualified = qualified;
  shape->generic = generic;
  return Unit{};
}

// A macro's bang and delimited body; the path before it is consumed.
Result<Unit> parse_macro_body(ParseStream& ps) {
  ps.bump();
  if (!ps.peek_group(Delimiter::Parenthesis) && !ps.peek_group(Delimiter::Bracket) &&
      !ps.peek_group(Delimiter::Brace)) {
    return ps.expected("one of `(`, `[`, `{`");
  }
  ps.bump();
  return Unit{};
}

Result<Unit> parse_expr(ParseStream& ps, Ctx& ctx, Restrict r, Lead lead = Lead::Fresh);
Result<Unit> parse_binary(ParseStream& ps, Ctx& ctx, Restrict r, Lead lead, int min_level);
Result<Unit> parse_block(ParseStream& ps, Ctx& ctx);
Result<Unit> parse_pat_top(ParseStream& ps, Ctx& ctx, bool leading_bar);
Result<Unit> parse_pat_no_top_alt(ParseStream& ps, Ctx& ctx);

// ---------------------------------------------------------------------------
// Types after `as`.

// cast_type: ( `&` lifetime? `mut`? | `*` ( `const` | `mut` ) )* type_no_bounds
// type_no_bounds: `(` … `)` | `[` … `]` | `_` | `!`
//               | `unsafe`? ( `extern` abi? )? `fn` `(` … `)` ( `->` cast_type )?
//               | ( `dyn` | `impl` )? type_path
// type_path: ( `<` … `>` `::` | `::` )? seg ( `::` seg )*
// seg: ident ( `::`? `<` … `>` | `(` … `)` ( `->` cast_type )? )?
// Type::parse's run ends only at `,` `;` `=` `|` `:` and the like, so after
// `as` it would swallow the operators that follow (`x as u8 + 1`); a cast's
// type is this narrower form, which `+` ends as it does for rustc.
Result<Unit> parse_cast_type(ParseStream& ps, Ctx& ctx) {
  DepthGuard guard(ctx);
  if (guard.too_deep()) return ps.error("type nested too deeply");
  for (;;) {
    if (ps.peek_punct('&')) {
      ps.bump();
      if (ps.peek_lifetime()) bump(ps, 2);
      if (ps.peek_ident("mut")) ps.bump();
    } else if (ps.peek_punct('*')) {
      ps.bump();
      if (!ps.peek_ident("const") && !ps.peek_ident("mut")) return ps.expected("`const` or `mut`");
      ps.bump();
    } else {
      break;
    }
  }
  if (ps.eof()) return ps.expected("type");
  const Token& t = *ps.peek();
  if (t.is_group(Delimiter::Parenthesis) || t.is_group(Delimiter::Bracket) ||
      t.is_group(Delimiter::None) || t.is_ident("_") || t.is_punct('!')) {
    ps.bump();
    return Unit{};
  }
  if (t.is_ident("unsafe") || t.is_ident("extern") || t.is_ident("fn")) {
    if (ps.peek_ident("unsafe")) ps.bump();
    if (ps.peek_ident("extern")) {
      ps.bump();
      if (!ps.eof() && ps.peek()->is_literal()) ps.bump();
    }
    if (!ps.peek_ident("fn")) return ps.expected("`fn`");
    ps.bump();
    if (!ps.peek_group(Delimiter::Parenthesis)) return ps.expected("`(`");
    ps.bump();
    if (ps.peek_op("->")) {
      bump(ps, 2);
      return parse_cast_type(ps, ctx);
    }
    return Unit{};
  }
  if (t.is_ident("dyn") || t.is_ident("impl")) ps.bump();
  if (ps.peek_punct('<')) {
    EXPR_TRY(skip_angle_brackets(ps));
    if (!ps.peek_op("::")) return ps.expected("`::`");
    bump(ps, 2);
  } else if (ps.peek_op("::")) {
    bump(ps, 2);
  }
  for (;;) {
    if (ps.eof() || !is_path_segment(*ps.peek())) return ps.expected("type");
    ps.bump();
    if (ps.peek_op("::") && ps.peek(2) != nullptr && ps.peek(2)->is_punct('<')) bump(ps, 2);
    if (ps.peek_punct('<')) {
      // As for rustc, `x as usize < y` opens generic arguments here.
      EXPR_TRY(skip_angle_brackets(ps));
    } else if (ps.peek_group(Delimiter::Parenthesis)) {
      ps.bump();
      if (ps.peek_op("->")) {
        bump(ps, 2);
        return parse_cast_type(ps, ctx);
      }
    }
    if (!ps.peek_op("::")) return Unit{};
    bump(ps, 2);
  }
}

// ---------------------------------------------------------------------------
// Expressions.

// expr_list: ( attr* expr ( `,` attr* expr )* `,`? )?  — the whole level.
Result<Unit> parse_expr_list(ParseStream& in, Ctx& ctx) {
  while (!in.eof()) {
    skip_outer_attributes(in);
    EXPR_TRY(parse_expr(in, ctx, Restrict{}));
    if (in.eof()) break;
    if (!in.peek_punct(',')) return in.expected("`,`");
    in.bump();
  }
  return Unit{};
}

// Parses the contents of the group at `ps` with `body`, then moves past it.
template <class F>
Result<Unit> parse_group(ParseStream& ps, F body) {
  ParseStream in = ps.inner();
  ps.bump();
  return body(in);
}

// call_args: `(` expr_list `)`
Result<Unit> parse_call_args(ParseStream& ps, Ctx& ctx) {
  return parse_group(ps, [&](ParseStream& in) { return parse_expr_list(in, ctx); });
}

// index: `[` expr `]`
Result<Unit> parse_index(ParseStream& ps, Ctx& ctx) {
  return parse_group(ps, [&](ParseStream& in) -> Result<Unit> {
    EXPR_TRY(parse_expr(in, ctx, Restrict{}));
    if (!in.eof()) return in.expected("`]`");
    return Unit{};
  });
}

// array: `[` ( expr `;` expr | expr_list ) `]`
Result<Unit> parse_array(ParseStream& ps, Ctx& ctx) {
  return parse_group(ps, [&](ParseStream& in) -> Result<Unit> {
    if (in.eof()) return Unit{};
    skip_outer_attributes(in);
    EXPR_TRY(parse_expr(in, ctx, Restrict{}));
    if (in.peek_punct(';')) {
      in.bump();
      EXPR_TRY(parse_expr(in, ctx, Restrict{}));
      if (!in.eof()) return in.expected("`]`");
      return Unit{};
    }
    if (in.eof()) return Unit{};
    if (!in.peek_punct(',')) return in.expected("`,` or `;`");
    in.bump();
    return parse_expr_list(in, ctx);
  });
}

// struct_fields: `{` ( field ( `,` field )* `,`? )? ( `..` expr )? `}`
// field: attr* ( ( ident | int ) `:` expr | ident )
Result<Unit> parse_struct_fields(ParseStream& ps, Ctx& ctx) {
  return parse_group(ps, [&](ParseStream& in) -> Result<Unit> {
    while (!in.eof()) {
      skip_outer_attributes(in);
      if (in.peek_op("..")) {
        bump(in, 2);
        EXPR_TRY(parse_expr(in, ctx, Restrict{}));
        if (in.peek_punct(',')) return in.error("cannot use a comma after the base struct");
        if (!in.eof()) return in.expected("`}`");
        return Unit{};
      }
      if (peek_field_name_colon(in)) {
        bump(in, 2);
        EXPR_TRY(parse_expr(in, ctx, Restrict{}));
      } else if (!in.eof() && is_plain_ident(*in.peek())) {
        in.bump();
      } else {
        return in.expected("identifier");
      }
      if (in.eof()) break;
      if (!in.peek_punct(',')) return in.expected("`,`");
      in.bump();
    }
    return Unit{};
  });
}

// block_body: `{` ( `;` | stmt )* `}` — see parse_stmt.
Result<Unit> expect_block(ParseStream& ps, Ctx& ctx) {
  if (!ps.peek_group(Delimiter::Brace)) return ps.expected("`{`");
  return parse_block(ps, ctx);
}

// cond: expr, with struct literals forbidden and `let` operands allowed.
Result<Unit> parse_cond(ParseStream& ps, Ctx& ctx) {
  Restrict r;
  r.no_struct = true;
  r.allow_let = true;
  return parse_expr(ps, ctx, r);
}

// if: `if` cond block ( `else` ( block | if ) )?
// The `else if` chain is a loop: it does not nest.
Result<Unit> parse_if(ParseStream& ps, Ctx& ctx) {
  for (;;) {
    ps.bump();
    EXPR_TRY(parse_cond(ps, ctx));
    EXPR_TRY(expect_block(ps, ctx));
    if (!ps.peek_ident("else")) return Unit{};
    ps.bump();
    if (!ps.peek_ident("if")) return expect_block(ps, ctx);
  }
}

Result<Unit> parse_stmt_expr(ParseStream& ps, Ctx& ctx, bool* complete);

// match: `match` expr `{` arm* `}`
// arm: attr* pat ( `if` expr )? `=>` expr_stmt_mode ( `,` | <block-like body> | <end> )
Result<Unit> parse_match(ParseStream& ps, Ctx& ctx) {
  ps.bump();
  Restrict scrutinee;
  scrutinee.no_struct = true;
  EXPR_TRY(parse_expr(ps, ctx, scrutinee));
  if (!ps.peek_group(Delimiter::Brace)) return ps.expected("`{`");
  return parse_group(ps, [&](ParseStream& in) -> Result<Unit> {
    skip_inner_attributes(in);
    while (!in.eof()) {
      skip_outer_attributes(in);
      EXPR_TRY(parse_pat_top(in, ctx, true));
      if (in.peek_ident("if")) {
        in.bump();
        EXPR_TRY(parse_expr(in, ctx, Restrict{}));
      }
      if (!in.peek_op("=>")) return in.expected("`=>`");
      bump(in, 2);
      bool complete = false;
      EXPR_TRY(parse_stmt_expr(in, ctx, &complete));
      if (in.eof()) break;
      if (in.peek_punct(',')) {
        in.bump();
      } else if (!complete) {
        return in.expected("`,`");
      }
    }
    return Unit{};
  });
}

// closure_rest: ( `||` | `|` ( param ( `,` param )* `,`? )? `|` )
//               ( `->` type block | expr )
// param: attr* pat_no_top_alt ( `:` type )?
Result<Unit> parse_closure_rest(ParseStream& ps, Ctx& ctx, Restrict r) {
  if (ps.peek_op("||")) {
    bump(ps, 2);
  } else {
    if (!ps.peek_punct('|')) return ps.expected("`|`");
    ps.bump();
    while (!ps.peek_punct('|')) {
      skip_outer_attributes(ps);
      EXPR_TRY(parse_pat_no_top_alt(ps, ctx));
      if (peek_colon(ps)) {
        ps.bump();
        EXPR_TRY(Type::parse(ps));
      }
      if (ps.peek_punct('|')) break;
      if (!ps.peek_punct(',')) return ps.expected("`,` or `|`");
      ps.bump();
    }
    ps.bump();
  }
  if (ps.peek_op("->")) {
    bump(ps, 2);
    EXPR_TRY(Type::parse(ps));
    return expect_block(ps, ctx);
  }
  return parse_expr(ps, ctx, without_let(r));
}

// labeled: lifetime `:` ( loop | while | for | block )
// loop: `loop` block    while: `while` cond block
// for: `for` pat `in` expr block    (expr without struct literals)
Result<Unit> parse_loop_like(ParseStream& ps, Ctx& ctx) {
  if (ps.peek_lifetime()) {
    bump(ps, 2);
    if (!ps.peek_punct(':')) return ps.expected("`:`");
    ps.bump();
    if (!ps.peek_ident("loop") && !ps.peek_ident("while") && !ps.peek_ident("for") &&
        !ps.peek_group(Delimiter::Brace)) {
      return ps.expected("`while`, `for`, `loop` or `{` after a label");
    }
  }
  if (ps.peek_group(Delimiter::Brace)) return parse_block(ps, ctx);
  if (ps.peek_ident("loop")) {
    ps.bump();
    return expect_block(ps, ctx);
  }
  if (ps.peek_ident("while")) {
    ps.bump();
    EXPR_TRY(parse_cond(ps, ctx));
    return expect_block(ps, ctx);
  }
  ps.bump();  // `for`
  EXPR_TRY(parse_pat_top(ps, ctx, false));
  if (!ps.peek_ident("in")) return ps.expected("`in`");
  ps.bump();
  Restrict iter;
  iter.no_struct = true;
  EXPR_TRY(parse_expr(ps, ctx, iter));
  return expect_block(ps, ctx);
}

// primary: literal | `_` | path_expr | `(` expr_list `)` | array | block
//        | `unsafe` block | `const` block | `async` `move`? ( block | closure_rest )
//        | `move` closure_rest | closure_rest | if | match | labeled | loop | while | for
//        | `return` expr? | `break` lifetime? expr? | `continue` lifetime?
// path_expr: path_in_expr ( `!` macro_body | struct_fields )?
Result<Unit> parse_primary(ParseStream& ps, Ctx& ctx, Restrict r) {
  if (ps.eof()) return ps.expected("expression");
  const Token& t = *ps.peek();
  switch (t.kind) {
    case Kind::Literal:
      ps.bump();
      return Unit{};
    case Kind::Group:
      switch (t.delimiter) {
        case Delimiter::Parenthesis:
          // `()`, `(e)`, `(e,)` and tuples: the same list as call arguments.
          return parse_call_args(ps, ctx);
        case Delimiter::Bracket:
          return parse_array(ps, ctx);
        case Delimiter::Brace:
          // Even where struct literals are forbidden a brace group here is a
          // block: `if { c } { … }` is valid.
          return parse_block(ps, ctx);
        case Delimiter::None:
          // An invisible group from a macro's `$e:expr` holds one expression.
          return parse_group(ps, [&](ParseStream& in) -> Result<Unit> {
            EXPR_TRY(parse_expr(in, ctx, Restrict{}));
            if (!in.eof()) return in.expected("end of the expression");
            return Unit{};
          });
      }
      return ps.expected("expression");
    case Kind::Punct:
      if (ps.peek_lifetime()) return parse_loop_like(ps, ctx);
      if (t.is_punct('|')) return parse_closure_rest(ps, ctx, r);
      break;
    case Kind::Ident: {
      // A view compares with each literal by length first, with no strlen.
      std::string_view w = t.text;
      if (w == "_" || w == "true" || w == "false") {
        ps.bump();
        return Unit{};
      }
      if (w == "if") return parse_if(ps, ctx);
      if (w == "match") return parse_match(ps, ctx);
      if (w == "loop" || w == "while" || w == "for") return parse_loop_like(ps, ctx);
      if (w == "unsafe" || w == "const") {
        ps.bump();
        return expect_block(ps, ctx);
      }
      if (w == "async") {
        ps.bump();
        if (ps.peek_ident("move")) ps.bump();
        if (ps.peek_group(Delimiter::Brace)) return parse_block(ps, ctx);
        if (ps.peek_punct('|')) return parse_closure_rest(ps, ctx, r);
        return ps.expected("`{` or `|`");
      }
      if (w == "move") {
        ps.bump();
        return parse_closure_rest(ps, ctx, r);
      }
      if (w == "return" || w == "break" || w == "continue") {
        ps.bump();
        if (w != "return" && ps.peek_lifetime()) bump(ps, 2);
        if (w != "continue" && can_begin_expr(ps, without_let(r))) {
          return parse_expr(ps, ctx, without_let(r));
        }
        return Unit{};
      }
      if (is_reserved(w) && !is_path_keyword(w)) return ps.expected("expression");
      break;
    }
  }
  if (!t.is_ident() && !t.is_punct('<') && !ps.peek_op("::")) return ps.expected("expression");
  PathShape shape;
  EXPR_TRY(parse_value_path(ps, &shape));
  // A macro's path is a simple path; a struct literal's may have generic
  // arguments (`Foo::<u8> { a }`) but no qualified self.
  if (!shape.qualified && !shape.generic && peek_bang(ps)) return parse_macro_body(ps);
  if (!r.no_struct && !shape.qualified && ps.peek_group(Delimiter::Brace)) {
    return parse_struct_fields(ps, ctx);
  }
  return Unit{};
}

// member: `await` | ident ( `::` `<` … `>` )? | tuple_index
// A turbofish makes it a method call, so the arguments must follow.
Result<Unit> parse_member(ParseStream& ps) {
  if (ps.peek_ident("await")) {
    ps.bump();
    return Unit{};
  }
  if (!ps.eof() && is_tuple_index(*ps.peek())) {
    ps.bump();
    return Unit{};
  }
  if (ps.eof() || !is_plain_ident(*ps.peek())) return ps.expected("identifier");
  ps.bump();
  if (ps.peek_op("::")) {
    bump(ps, 2);
    if (!ps.peek_punct('<')) return ps.expected("`<`");
    EXPR_TRY(skip_angle_brackets(ps));
    if (!ps.peek_group(Delimiter::Parenthesis)) return ps.expected("`(`");
  }
  return Unit{};
}

// operand: prefix* primary postfix* ( `as` cast_type )*
// prefix: `-` | `!` | `*` | `&` ( `mut` | `raw` ( `const` | `mut` ) )?
// postfix: `?` | `.` member | call_args | index
// `&&` at an operand is two borrows. With Lead::Parsed the primary, a
// block-like expression at statement start, is already consumed.
Result<Unit> parse_operand(ParseStream& ps, Ctx& ctx, Restrict r, Lead lead) {
  DepthGuard guard(ctx);
  if (guard.too_deep()) return ps.error("expression nested too deeply");
  if (lead == Lead::Fresh) {
    for (;;) {
      if (ps.peek_punct('-') || ps.peek_punct('!') || ps.peek_punct('*')) {
        ps.bump();
      } else if (ps.peek_punct('&')) {
        ps.bump();
        const Token* after = ps.peek(1);
        if (ps.peek_ident("mut")) {
          ps.bump();
        } else if (ps.peek_ident("raw") && after != nullptr &&
                   (after->is_ident("const") || after->is_ident("mut"))) {
          bump(ps, 2);
        }
      } else {
        break;
      }
    }
    EXPR_TRY(parse_primary(ps, ctx, r));
  }
  for (;;) {
    if (ps.peek_punct('?')) {
      ps.bump();
    } else if (peek_dot(ps)) {
      ps.bump();
      EXPR_TRY(parse_member(ps));
    } else if (ps.peek_group(Delimiter::Parenthesis)) {
      EXPR_TRY(parse_call_args(ps, ctx));
    } else if (ps.peek_group(Delimiter::Bracket)) {
      EXPR_TRY(parse_index(ps, ctx));
    } else {
      break;
    }
  }
  while (ps.peek_ident("as")) {
    ps.bump();
    EXPR_TRY(parse_cast_type(ps, ctx));
  }
  return Unit{};
}

// let_operand: `let` pat `=` <binary expression tighter than `&&`>
Result<Unit> parse_let_operand(ParseStream& ps, Ctx& ctx, Restrict r) {
  ps.bump();
  EXPR_TRY(parse_pat_top(ps, ctx, true));
  if (!peek_eq(ps)) return ps.expected("`=`");
  ps.bump();
  return parse_binary(ps, ctx, without_let(r), Lead::Fresh, kCompare);
}

// binary: operand ( binop operand )*, every binop at least `min_level`.
// Precedence only matters to reject what Rust rejects: comparisons do not
// chain, and in a condition `let` operands are joined by `&&` alone. The stack
// holds the levels of operators still waiting for their right operand; it is
// strictly increasing, so it never holds more than kLevels entries.
Result<Unit> parse_binary(ParseStream& ps, Ctx& ctx, Restrict r, Lead lead, int min_level) {
  int pending[kLevels] = {};
  size_t n = 0;
  int before = kNone;  // the operator before the current operand
  bool saw_let = false;
  bool saw_oror = false;
  for (;;) {
    if (lead == Lead::Fresh && r.allow_let && ps.peek_ident("let") &&
        (before == kNone || before == kAndAnd)) {
      if (saw_oror) return ps.error("`||` operators are not supported in let chain conditions");
      saw_let = true;
      EXPR_TRY(parse_let_operand(ps, ctx, r));
    } else {
      EXPR_TRY(parse_operand(ps, ctx, without_let(r), lead));
    }
    lead = Lead::Fresh;
    BinOp op = peek_binop(ps);
    if (op.level == kNone || op.level < min_level) return Unit{};
    while (n > 0 && pending[n - 1] >= op.level) {
      if (pending[n - 1] == kCompare && op.level == kCompare) {
        return ps.error("comparison operators cannot be chained");
      }
      --n;
    }
    pending[n++] = op.level;
    if (op.level == kOrOr && r.allow_let) {
      if (saw_let) return ps.error("`||` operators are not supported in let chain conditions");
      saw_oror = true;
    }
    before = op.level;
    bump(ps, op.width);
  }
}

// range: ( `..` | `..=` ) binary? | binary ( ( `..` | `..=` ) binary? )?
// The end is optional after `..` when nothing that can start an expression
// follows (`for i in 0.. {`), required after `..=`. A range is not an operand
// of another range.
Result<Unit> parse_range(ParseStream& ps, Ctx& ctx, Restrict r, Lead lead) {
  if (lead == Lead::Fresh && peek_range(ps) != RangeOp::None) {
    // A prefix range: fall through to the operator handling below.
  } else {
    EXPR_TRY(parse_binary(ps, ctx, r, lead, kOrOr));
  }
  RangeOp op = peek_range(ps);
  if (op == RangeOp::None) return Unit{};
  if (op == RangeOp::ThreeDots) return ps.error("unexpected token: `...`, use `..` or `..=`");
  Span at = ps.span();
  bump(ps, width(op));
  Restrict end = without_let(r);
  if (can_begin_expr(ps, end)) return parse_binary(ps, ctx, end, Lead::Fresh, kOrOr);
  if (op == RangeOp::Closed) return Error("inclusive range with no end", at);
  return Unit{};
}

// expr: range ( assign_op range )*
// assign_op: `=` `+=` `-=` `*=` `/=` `%=` `^=` `&=` `|=` `<<=` `>>=`
// Assignment is right-associative, which validation alone cannot observe.
Result<Unit> parse_expr(ParseStream& ps, Ctx& ctx, Restrict r, Lead lead) {
  EXPR_TRY(parse_range(ps, ctx, r, lead));
  while (size_t w = peek_assign_op(ps)) {
    bump(ps, w);
    EXPR_TRY(parse_range(ps, ctx, without_let(r), Lead::Fresh));
  }
  return Unit{};
}

// ---------------------------------------------------------------------------
// Statements.

// A simple path followed by `!` and a brace group: a statement macro.
bool peek_brace_macro(ParseStream ps) {
  if (ps.peek_op("::")) bump(ps, 2);
  for (;;) {
    if (ps.eof() || !is_path_segment(*ps.peek())) return false;
    ps.bump();
    if (!ps.peek_op("::")) break;
    bump(ps, 2);
  }
  return peek_bang(ps) && ps.peek(1) != nullptr && ps.peek(1)->is_group(Delimiter::Brace);
}

// Expressions that end a statement without `;`, as rustc decides: blocks,
// `if`, `match`, loops, labeled blocks, `unsafe` and `const` blocks, and
// brace-delimited macro calls.
bool peek_block_like(const ParseStream& ps) {
  if (ps.eof()) return false;
  const Token& t = *ps.peek();
  if (t.is_group(Delimiter::Brace)) return true;
  if (t.is_ident("if") || t.is_ident("match") || t.is_ident("loop") || t.is_ident("while") ||
      t.is_ident("for")) {
    return true;
  }
  const Token* next = ps.peek(1);
  if (t.is_ident("unsafe") || t.is_ident("const")) {
    return next != nullptr && next->is_group(Delimiter::Brace);
  }
  if (ps.peek_lifetime()) return ps.peek(2) != nullptr && ps.peek(2)->is_punct(':');
  return peek_brace_macro(ps);
}

// expr_stmt_mode: block_like ( ( `?` | `.` ) <rest of an expr> )? | expr
// A block-like expression at statement start (or as a match arm's body) ends
// there unless a postfix operator continues it: `match x {} - 1` is two
// statements. `*complete` tells whether it ended that way, needing no `;`.
Result<Unit> parse_stmt_expr(ParseStream& ps, Ctx& ctx, bool* complete) {
  DepthGuard guard(ctx);
  if (guard.too_deep()) return ps.error("expression nested too deeply");
  *complete = false;
  if (!peek_block_like(ps)) return parse_expr(ps, ctx, Restrict{});
  EXPR_TRY(parse_primary(ps, ctx, Restrict{}));
  if (!ps.peek_punct('?') && !peek_dot(ps)) {
    *complete = true;
    return Unit{};
  }
  return parse_expr(ps, ctx, Restrict{}, Lead::Parsed);
}

// Whether an item starts here (after attributes): items inside a block are
// skipped, not validated.
bool peek_item(ParseStream ps) {
  bool visibility = false;
  if (ps.peek_ident("pub")) {
    visibility = true;
    ps.bump();
    if (ps.peek_group(Delimiter::Parenthesis)) ps.bump();
  }
  if (!ps.peek_ident()) return visibility;
  std::string_view w = ps.peek()->text;
  const Token* next = ps.peek(1);
  bool next_ident = next != nullptr && next->is_ident();
  if (w == "fn" || w == "struct" || w == "enum" || w == "trait" || w == "impl" || w == "mod" ||
      w == "use" || w == "type" || w == "extern") {
    return true;
  }
  if (w == "static") return next_ident;  // `static ||` would be a closure
  if (w == "const") return next_ident;   // `const {` is a block
  if (w == "unsafe") {
    return next_ident && (next->is_ident("fn") || next->is_ident("impl") ||
                          next->is_ident("trait") || next->is_ident("extern"));
  }
  if (w == "async") return next_ident && (next->is_ident("fn") || next->is_ident("unsafe"));
  if (w == "union") return next != nullptr && is_plain_ident(*next);
  if (w == "macro_rules") return next != nullptr && next->is_punct('!');
  return visibility;
}

// item: <trees up to a `;`, or through the body's brace group for the items
// that have one>. `use a::{b};`, `const X: T = { … };` and their kin go on to
// the `;`; the brace group of `fn`, `struct`, `impl`, `mod`, … ends the item.
Result<Unit> skip_item(ParseStream& ps) {
  bool brace_ends = true;
  ParseStream probe = ps;
  if (probe.peek_ident("pub")) {
    probe.bump();
    if (probe.peek_group(Delimiter::Parenthesis)) probe.bump();
  }
  if (probe.peek_ident("use") || probe.peek_ident("type") || probe.peek_ident("static")) {
    brace_ends = false;
  } else if (probe.peek_ident("const")) {
    const Token* next = probe.peek(1);
    brace_ends = next != nullptr && (next->is_ident("fn") || next->is_ident("unsafe") ||
                                     next->is_ident("async") || next->is_ident("extern"));
  }
  while (!ps.eof()) {
    if (ps.peek_punct(';')) {
      ps.bump();
      return Unit{};
    }
    bool brace = ps.peek_group(Delimiter::Brace);
    ps.bump();
    if (brace && brace_ends) return Unit{};
  }
  return ps.expected(brace_ends ? "`{` or `;`" : "`;`");
}

// let_stmt: `let` pat_no_top_alt ( `:` type )? ( `=` expr ( `else` block )? )? `;`
Result<Unit> parse_let_stmt(ParseStream& ps, Ctx& ctx) {
  ps.bump();
  EXPR_TRY(parse_pat_no_top_alt(ps, ctx));
  if (peek_bar(ps)) return ps.error("top-level or-patterns are not allowed in `let` bindings");
  if (peek_colon(ps)) {
    ps.bump();
    EXPR_TRY(Type::parse(ps));
  }
  if (peek_eq(ps)) {
    ps.bump();
    EXPR_TRY(parse_expr(ps, ctx, Restrict{}));
    if (ps.peek_ident("else")) {
      ps.bump();
      EXPR_TRY(expect_block(ps, ctx));
    }
  }
  if (!ps.peek_punct(';')) return ps.expected("`;`");
  ps.bump();
  return Unit{};
}

// stmt: attr* ( let_stmt | item | expr_stmt_mode `;`? )
// The `;` may be left out after a block-like expression and after the last
// expression (the block's value).
Result<Unit> parse_stmt(ParseStream& ps, Ctx& ctx) {
  skip_outer_attributes(ps);
  if (ps.eof()) return ps.expected("statement after outer attribute");
  if (ps.peek_ident("let")) return parse_let_stmt(ps, ctx);
  if (peek_item(ps)) return skip_item(ps);
  bool complete = false;
  EXPR_TRY(parse_stmt_expr(ps, ctx, &complete));
  if (complete || ps.eof()) return Unit{};
  if (!ps.peek_punct(';')) return ps.expected("`;`");
  ps.bump();
  return Unit{};
}

// block: `{` inner_attr* ( `;` | stmt )* `}`
Result<Unit> parse_block(ParseStream& ps, Ctx& ctx) {
  return parse_group(ps, [&](ParseStream& in) -> Result<Unit> {
    skip_inner_attributes(in);
    while (!in.eof()) {
      if (in.peek_punct(';')) {
        in.bump();
        continue;
      }
      EXPR_TRY(parse_stmt(in, ctx));
    }
    return Unit{};
  });
}

// ---------------------------------------------------------------------------
// Patterns.

// pat_list: ( pat ( `,` pat )* `,`? )?  — the whole level.
Result<Unit> parse_pat_list(ParseStream& in, Ctx& ctx) {
  while (!in.eof()) {
    EXPR_TRY(parse_pat_top(in, ctx, false));
    if (in.eof()) break;
    if (!in.peek_punct(',')) return in.expected("`,`");
    in.bump();
  }
  return Unit{};
}

// struct_pat_fields: `{` ( field ( `,` field )* `,`? )? `..`? `}`
// field: attr* ( ( ident | int ) `:` pat | `ref`? `mut`? ident )
Result<Unit> parse_struct_pat_fields(ParseStream& ps, Ctx& ctx) {
  return parse_group(ps, [&](ParseStream& in) -> Result<Unit> {
    while (!in.eof()) {
      skip_outer_attributes(in);
      if (in.peek_op("..")) {
        bump(in, 2);
        if (!in.eof()) return in.expected("`}`");
        return Unit{};
      }
      if (peek_field_name_colon(in)) {
        bump(in, 2);
        EXPR_TRY(parse_pat_top(in, ctx, false));
      } else {
        if (in.peek_ident("ref")) in.bump();
        if (in.peek_ident("mut")) in.bump();
        if (in.eof() || !is_plain_ident(*in.peek())) return in.expected("identifier");
        in.bump();
      }
      if (in.eof()) break;
      if (!in.peek_punct(',')) return in.expected("`,`");
      in.bump();
    }
    return Unit{};
  });
}

bool peek_range_bound(const ParseStream& ps) {
  if (ps.eof()) return false;
  const Token& t = *ps.peek();
  return t.is_literal() || t.is_punct('-') || t.is_punct('<') || ps.peek_op("::") ||
         is_path_segment(t);
}

// range_bound: `-`? literal | path_in_expr
// Precondition: peek_range_bound.
Result<Unit> parse_range_bound(ParseStream& ps) {
  if (ps.peek_punct('-')) {
    ps.bump();
    if (ps.eof() || !ps.peek()->is_literal()) return ps.expected("literal");
  }
  if (ps.peek()->is_literal()) {
    ps.bump();
    return Unit{};
  }
  PathShape shape;
  return parse_value_path(ps, &shape);
}

// pat_atom: `-`? literal | `_` | `true` | `false` | `(` pat_list `)` | `[` pat_list `]`
//         | `ref`? `mut`? ident ( `@` pat_no_top_alt )?
//         | path_in_expr ( `!` macro_body | `(` pat_list `)` | struct_pat_fields
//                        | `@` pat_no_top_alt )?
// `*range_ok` is set for the atoms that may start a range: literals and paths.
Result<Unit> parse_pat_atom(ParseStream& ps, Ctx& ctx, bool* range_ok) {
  *range_ok = false;
  if (ps.eof()) return ps.expected("pattern");
  const Token& t = *ps.peek();
  if (t.is_literal() || t.is_punct('-')) {
    if (t.is_punct('-')) ps.bump();
    if (ps.eof() || !ps.peek()->is_literal()) return ps.expected("literal");
    ps.bump();
    *range_ok = true;
    return Unit{};
  }
  if (t.is_group(Delimiter::Parenthesis) || t.is_group(Delimiter::Bracket)) {
    return parse_group(ps, [&](ParseStream& in) { return parse_pat_list(in, ctx); });
  }
  if (t.is_group(Delimiter::None)) {
    return parse_group(ps, [&](ParseStream& in) -> Result<Unit> {
      EXPR_TRY(parse_pat_top(in, ctx, true));
      if (!in.eof()) return in.expected("end of the pattern");
      return Unit{};
    });
  }
  if (t.is_ident("_") || t.is_ident("true") || t.is_ident("false")) {
    ps.bump();
    return Unit{};
  }
  if (t.is_ident("ref") || t.is_ident("mut")) {
    if (ps.peek_ident("ref")) ps.bump();
    if (ps.peek_ident("mut")) ps.bump();
    if (ps.eof() || !is_plain_ident(*ps.peek())) return ps.expected("identifier");
    ps.bump();
    if (!ps.peek_punct('@')) return Unit{};
    ps.bump();
    return parse_pat_no_top_alt(ps, ctx);
  }
  if (!is_path_segment(t) && !t.is_punct('<') && !ps.peek_op("::")) return ps.expected("pattern");
  PathShape shape;
  EXPR_TRY(parse_value_path(ps, &shape));
  if (!shape.qualified && !shape.generic && peek_bang(ps)) return parse_macro_body(ps);
  if (ps.peek_group(Delimiter::Parenthesis)) {
    return parse_group(ps, [&](ParseStream& in) { return parse_pat_list(in, ctx); });
  }
  if (ps.peek_group(Delimiter::Brace)) return parse_struct_pat_fields(ps, ctx);
  if (shape.single_ident && ps.peek_punct('@')) {
    ps.bump();
    return parse_pat_no_top_alt(ps, ctx);
  }
  *range_ok = true;
  return Unit{};
}

// pat_no_top_alt: `..` range_bound? | `..=` range_bound
//               | ( `&` `mut`? )+ pat_atom
//               | pat_atom ( ( `..` | `..=` ) range_bound? )?
// `..` alone is the rest pattern. Reference prefixes are a loop; a range
// behind one is rejected as rustc does (`&0..=5` is ambiguous).
Result<Unit> parse_pat_no_top_alt(ParseStream& ps, Ctx& ctx) {
  DepthGuard guard(ctx);
  if (guard.too_deep()) return ps.error("pattern nested too deeply");
  RangeOp op = peek_range(ps);
  if (op == RangeOp::ThreeDots) return ps.error("`...` range patterns are deprecated, use `..=`");
  if (op != RangeOp::None) {
    Span at = ps.span();
    bump(ps, width(op));
    if (peek_range_bound(ps)) return parse_range_bound(ps);
    if (op == RangeOp::Closed) return Error("inclusive range with no end", at);
    return Unit{};
  }
  bool borrowed = false;
  while (ps.peek_punct('&')) {
    ps.bump();
    if (ps.peek_ident("mut")) ps.bump();
    borrowed = true;
  }
  bool range_ok = false;
  EXPR_TRY(parse_pat_atom(ps, ctx, &range_ok));
  op = peek_range(ps);
  if (!range_ok || op == RangeOp::None) return Unit{};
  if (borrowed) return ps.error("the range pattern here has ambiguous interpretation");
  if (op == RangeOp::ThreeDots) return ps.error("`...` range patterns are deprecated, use `..=`");
  Span at = ps.span();
  bump(ps, width(op));
  if (peek_range_bound(ps)) return parse_range_bound(ps);
  if (op == RangeOp::Closed) return Error("inclusive range with no end", at);
  return Unit{};
}

// pat: `|`? pat_no_top_alt ( `|` pat_no_top_alt )*   (the `|` only if allowed)
Result<Unit> parse_pat_top(ParseStream& ps, Ctx& ctx, bool leading_bar) {
  if (leading_bar && peek_bar(ps)) ps.bump();
  EXPR_TRY(parse_pat_no_top_alt(ps, ctx));
  while (peek_bar(ps)) {
    ps.bump();
    EXPR_TRY(parse_pat_no_top_alt(ps, ctx));
  }
  return Unit{};
}

#undef EXPR_TRY

}  // namespace

Result<Unit> Expr::check(ParseStream& ps) {
  Ctx ctx;
  auto parsed = parse_expr(ps, ctx, Restrict{});
  if (!parsed.ok()) return std::move(parsed).error();
  if (!ps.eof() && !ps.peek_punct(',') && !ps.peek_punct(';') && !ps.peek_op("=>")) {
    return ps.expected("an operator, `,`, `;` or `=>`");
  }
  return Unit{};
}

Result<Expr> Expr::parse(ParseStream& ps) {
  Cursor from = ps.cursor();
  IOFWD_TRY(checked, check(ps));
  (void)checked;
  Expr expr;
  expr.tokens.append(from, ps.cursor());
  return expr;
}

Result<Pat> Pat::parse(ParseStream& ps) {
  Ctx ctx;
  Cursor from = ps.cursor();
  auto parsed = parse_pat_top(ps, ctx, true);
  if (!parsed.ok()) return std::move(parsed).error();
  if (!ps.eof() && !ps.peek_punct(',') && !ps.peek_punct(';') && !ps.peek_op("=>") &&
      !peek_eq(ps) && !peek_colon(ps) && !ps.peek_ident("if") && !ps.peek_ident("in")) {
    return ps.expected("`|`, `,`, `;`, `=>`, `=`, `:`, `if` or `in`");
  }
  Pat pat;
  pat.tokens.append(from, ps.cursor());
  return pat;
}

}  // namespace iofwd::syntax
