// Rust's expression, statement and pattern grammar, as a validating scanner.
//
// Each function consumes one construct from a Parser or writes the error that
// names the first token the grammar cannot accept, and returns false. Nothing
// is built. Binary operators are read by a loop over a stack of pending
// precedence levels instead of by recursion, prefix operators and postfix
// chains by loops, so only real nesting recurses, and every recursive cycle
// passes through one of the functions that hold a DepthGuard (parse_operand,
// parse_stmt_expr, parse_pat_no_top_alt, parse_cast_type).
#include "text/expr.h"

#include <string_view>

#include "core/scan.h"
#include "text/token_stream.h"

namespace iofwd::syntax {
namespace {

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

// `message` at a span remembered earlier. Returns false.
bool fail_at(Parser* p, const char* message, uint32_t span) {
  *p->error = Error{Str{message, std::strlen(message)}, span, span};
  return false;
}

std::string_view word(const Token& t) { return text::view(t); }

// Keywords that may be a path segment.
bool is_path_keyword(const Token& t) {
  const std::string_view w = word(t);
  return w == "self" || w == "Self" || w == "super" || w == "crate";
}

bool is_path_segment(const Token& t) {
  return is_ident(t) && !is_ident(t, "_") && (!is_reserved(t) || is_path_keyword(t));
}

// An identifier that may name a binding or a field.
bool is_plain_ident(const Token& t) { return is_ident(t) && !is_ident(t, "_") && !is_reserved(t); }

bool is_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// `.0`, or `.0.1`, which the lexer gives as one float literal after the dot.
bool is_tuple_index(const Token& t) {
  if (!is_literal(t)) return false;
  const std::string_view s = word(t);
  const size_t dot = s.find('.');
  if (dot == std::string_view::npos) return is_digits(s);
  return is_digits(s.substr(0, dot)) && is_digits(s.substr(dot + 1));
}

// A lone `=`: not `==` and not `=>`.
bool peek_eq(const Parser& p) {
  return peek_punct(p, '=') && !peek_op(p, "==") && !peek_op(p, "=>");
}

// A lone `:`, not the start of `::`.
bool peek_colon(const Parser& p) { return peek_punct(p, ':') && !peek_op(p, "::"); }

// A `|` that is not the start of `||`.
bool peek_bar(const Parser& p) { return peek_punct(p, '|') && !peek_op(p, "||"); }

// A `.` that starts a field, method or `.await`, not a range.
bool peek_dot(const Parser& p) { return peek_punct(p, '.') && !peek_op(p, ".."); }

// A `!` that makes the path before it a macro, not the start of `!=`.
bool peek_bang(const Parser& p) { return peek_punct(p, '!') && !peek_op(p, "!="); }

// The n-th tree ahead is a group with delimiter `d`.
bool peek_group_at(const Parser& p, size_t n, iofwd_delimiter d) {
  const Token* t = peek(p, n);
  return t != nullptr && is_group(*t, d);
}

// A field name, an identifier or a tuple index, and the `:` after it.
bool peek_field_name_colon(Parser p) {
  if (at_end(p)) return false;
  const Token& name = *p.pos;
  if (!is_plain_ident(name) && !(is_literal(name) && is_digits(word(name)))) return false;
  bump(&p);
  return peek_colon(p);
}

void skip_outer_attributes(Parser* p) {
  while (peek_punct(*p, '#') && peek_group_at(*p, 1, IOFWD_BRACKET)) bump_n(p, 2);
}

void skip_inner_attributes(Parser* p) {
  while (peek_punct(*p, '#') && peek(*p, 1) != nullptr && is_punct(*peek(*p, 1), '!') &&
         peek_group_at(*p, 2, IOFWD_BRACKET))
    bump_n(p, 3);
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

BinOp peek_binop(const Parser& p) {
  if (at_end(p) || !is_punct(*p.pos)) return {};
  if (peek_op(p, "||")) return {kOrOr, 2};
  if (peek_op(p, "&&")) return {kAndAnd, 2};
  if (peek_op(p, "==") || peek_op(p, "!=") || peek_op(p, "<=") || peek_op(p, ">=")) {
    return {kCompare, 2};
  }
  if (peek_op(p, "<<=") || peek_op(p, ">>=")) return {};
  if (peek_op(p, "<<") || peek_op(p, ">>")) return {kShift, 2};
  const char c = static_cast<char>(p.pos->punct);
  // `+=` and the other compound assignments belong to peek_assign_op.
  const char op_eq[] = {c, '=', '\0'};
  if (peek_op(p, op_eq)) return {};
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
size_t peek_assign_op(const Parser& p) {
  if (peek_op(p, "<<=") || peek_op(p, ">>=")) return 3;
  for (const char* c = "+-*/%^&|"; *c != '\0'; ++c) {
    const char op[] = {*c, '=', '\0'};
    if (peek_op(p, op)) return 2;
  }
  return peek_eq(p) ? 1 : 0;
}

enum class RangeOp { None, HalfOpen, Closed, ThreeDots };

RangeOp peek_range(const Parser& p) {
  if (peek_op(p, "...")) return RangeOp::ThreeDots;
  if (peek_op(p, "..=")) return RangeOp::Closed;
  if (peek_op(p, "..")) return RangeOp::HalfOpen;
  return RangeOp::None;
}

size_t width(RangeOp op) { return op == RangeOp::HalfOpen ? 2 : 3; }

// Whether an expression can start here: decides whether `return`, `break` and
// a range have an operand.
bool can_begin_expr(const Parser& p, Restrict r) {
  if (at_end(p)) return false;
  const Token& t = *p.pos;
  switch (t.kind) {
    case IOFWD_LITERAL:
      return true;
    case IOFWD_GROUP:
      return !(is_group(t, IOFWD_BRACE) && r.no_struct);
    case IOFWD_IDENT: {
      if (!is_reserved(t)) return true;
      static constexpr std::string_view kStarts[] = {
          "self",  "Self", "super",  "crate", "true",  "false", "if",     "match", "loop",
          "while", "for",  "unsafe", "const", "async", "move",  "return", "break", "continue"};
      for (std::string_view k : kStarts)
        if (k == word(t)) return true;
      return r.allow_let && is_ident(t, "let");
    }
    case IOFWD_PUNCT:
      switch (t.punct) {
        case '-':
        case '!':
        case '*':
        case '&':
        case '|':
        case '<':
          return true;
        case ':':
          return peek_op(p, "::");
        case '.':
          return peek_op(p, "..");
        case '\'':
          return peek_lifetime(p);
        default:
          return false;
      }
    default:
      return false;
  }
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
bool parse_value_path(Parser* p, PathShape* shape) {
  bool qualified = false;
  bool global = false;
  bool generic = false;
  size_t segments = 0;
  if (peek_punct(*p, '<')) {
    if (!skip_angle_brackets(p)) return false;
    if (!peek_op(*p, "::")) return fail_expected(p, "`::`");
    bump_n(p, 2);
    qualified = true;
  } else if (peek_op(*p, "::")) {
    bump_n(p, 2);
    global = true;
  }
  for (;;) {
    if (at_end(*p) || !is_path_segment(*p->pos)) return fail_expected(p, "identifier");
    bump(p);
    ++segments;
    if (!peek_op(*p, "::")) break;
    const Token* after = peek(*p, 2);
    if (after != nullptr && is_punct(*after, '<')) {
      bump_n(p, 2);
      if (!skip_angle_brackets(p)) return false;
      generic = true;
      if (!peek_op(*p, "::")) break;
    }
    bump_n(p, 2);
  }
  shape->single_ident = !qualified && !global && !generic && segments == 1;
  shape->qualified = qualified;
  shape->generic = generic;
  return true;
}

// A macro's bang and delimited body; the path before it is consumed.
bool parse_macro_body(Parser* p) {
  bump(p);
  if (!peek_group(*p, IOFWD_PARENTHESIS) && !peek_group(*p, IOFWD_BRACKET) &&
      !peek_group(*p, IOFWD_BRACE)) {
    return fail_expected(p, "one of `(`, `[`, `{`");
  }
  bump(p);
  return true;
}

bool parse_expr_in(Parser* p, Ctx& ctx, Restrict r, Lead lead = Lead::Fresh);
bool parse_binary(Parser* p, Ctx& ctx, Restrict r, Lead lead, int min_level);
bool parse_block(Parser* p, Ctx& ctx);
bool parse_pat_top(Parser* p, Ctx& ctx, bool leading_bar);
bool parse_pat_no_top_alt(Parser* p, Ctx& ctx);

// ---------------------------------------------------------------------------
// Types after `as`.

// cast_type: ( `&` lifetime? `mut`? | `*` ( `const` | `mut` ) )* type_no_bounds
// type_no_bounds: `(` … `)` | `[` … `]` | `_` | `!`
//               | `unsafe`? ( `extern` abi? )? `fn` `(` … `)` ( `->` cast_type )?
//               | ( `dyn` | `impl` )? type_path
// type_path: ( `<` … `>` `::` | `::` )? seg ( `::` seg )*
// seg: ident ( `::`? `<` … `>` | `(` … `)` ( `->` cast_type )? )?
// parse_type's run ends only at `,` `;` `=` `|` `:` and the like, so after
// `as` it would swallow the operators that follow (`x as u8 + 1`); a cast's
// type is this narrower form, which `+` ends as it does for rustc.
bool parse_cast_type(Parser* p, Ctx& ctx) {
  DepthGuard guard(ctx);
  if (guard.too_deep()) return fail_here(p, "type nested too deeply");
  for (;;) {
    if (peek_punct(*p, '&')) {
      bump(p);
      if (peek_lifetime(*p)) bump_n(p, 2);
      if (peek_ident(*p, "mut")) bump(p);
    } else if (peek_punct(*p, '*')) {
      bump(p);
      if (!peek_ident(*p, "const") && !peek_ident(*p, "mut"))
        return fail_expected(p, "`const` or `mut`");
      bump(p);
    } else {
      break;
    }
  }
  if (at_end(*p)) return fail_expected(p, "type");
  const Token& t = *p->pos;
  if (is_group(t, IOFWD_PARENTHESIS) || is_group(t, IOFWD_BRACKET) || is_group(t, IOFWD_NONE) ||
      is_ident(t, "_") || is_punct(t, '!')) {
    bump(p);
    return true;
  }
  if (is_ident(t, "unsafe") || is_ident(t, "extern") || is_ident(t, "fn")) {
    if (peek_ident(*p, "unsafe")) bump(p);
    if (peek_ident(*p, "extern")) {
      bump(p);
      if (!at_end(*p) && is_literal(*p->pos)) bump(p);
    }
    if (!peek_ident(*p, "fn")) return fail_expected(p, "`fn`");
    bump(p);
    if (!peek_group(*p, IOFWD_PARENTHESIS)) return fail_expected(p, "`(`");
    bump(p);
    if (peek_op(*p, "->")) {
      bump_n(p, 2);
      return parse_cast_type(p, ctx);
    }
    return true;
  }
  if (is_ident(t, "dyn") || is_ident(t, "impl")) bump(p);
  if (peek_punct(*p, '<')) {
    if (!skip_angle_brackets(p)) return false;
    if (!peek_op(*p, "::")) return fail_expected(p, "`::`");
    bump_n(p, 2);
  } else if (peek_op(*p, "::")) {
    bump_n(p, 2);
  }
  for (;;) {
    if (at_end(*p) || !is_path_segment(*p->pos)) return fail_expected(p, "type");
    bump(p);
    if (peek_op(*p, "::") && peek(*p, 2) != nullptr && is_punct(*peek(*p, 2), '<')) bump_n(p, 2);
    if (peek_punct(*p, '<')) {
      // As for rustc, `x as usize < y` opens generic arguments here.
      if (!skip_angle_brackets(p)) return false;
    } else if (peek_group(*p, IOFWD_PARENTHESIS)) {
      bump(p);
      if (peek_op(*p, "->")) {
        bump_n(p, 2);
        return parse_cast_type(p, ctx);
      }
    }
    if (!peek_op(*p, "::")) return true;
    bump_n(p, 2);
  }
}

// ---------------------------------------------------------------------------
// Expressions.

// expr_list: ( attr* expr ( `,` attr* expr )* `,`? )?  — the whole level.
bool parse_expr_list_in(Parser* in, Ctx& ctx) {
  while (!at_end(*in)) {
    skip_outer_attributes(in);
    if (!parse_expr_in(in, ctx, Restrict{})) return false;
    if (at_end(*in)) break;
    if (!peek_punct(*in, ',')) return fail_expected(in, "`,`");
    bump(in);
  }
  return true;
}

// Parses the contents of the group at `p` with `body`, then moves past it.
template <class F>
bool parse_group(Parser* p, F body) {
  Parser in = inner(*p);
  bump(p);
  return body(&in);
}

// call_args: `(` expr_list `)`
bool parse_call_args(Parser* p, Ctx& ctx) {
  return parse_group(p, [&](Parser* in) { return parse_expr_list_in(in, ctx); });
}

// index: `[` expr `]`
bool parse_index(Parser* p, Ctx& ctx) {
  return parse_group(p, [&](Parser* in) {
    if (!parse_expr_in(in, ctx, Restrict{})) return false;
    if (!at_end(*in)) return fail_expected(in, "`]`");
    return true;
  });
}

// array: `[` ( expr `;` expr | expr_list ) `]`
bool parse_array(Parser* p, Ctx& ctx) {
  return parse_group(p, [&](Parser* in) {
    if (at_end(*in)) return true;
    skip_outer_attributes(in);
    if (!parse_expr_in(in, ctx, Restrict{})) return false;
    if (peek_punct(*in, ';')) {
      bump(in);
      if (!parse_expr_in(in, ctx, Restrict{})) return false;
      if (!at_end(*in)) return fail_expected(in, "`]`");
      return true;
    }
    if (at_end(*in)) return true;
    if (!peek_punct(*in, ',')) return fail_expected(in, "`,` or `;`");
    bump(in);
    return parse_expr_list_in(in, ctx);
  });
}

// struct_fields: `{` ( field ( `,` field )* `,`? )? ( `..` expr )? `}`
// field: attr* ( ( ident | int ) `:` expr | ident )
bool parse_struct_fields(Parser* p, Ctx& ctx) {
  return parse_group(p, [&](Parser* in) {
    while (!at_end(*in)) {
      skip_outer_attributes(in);
      if (peek_op(*in, "..")) {
        bump_n(in, 2);
        if (!parse_expr_in(in, ctx, Restrict{})) return false;
        if (peek_punct(*in, ',')) return fail_here(in, "cannot use a comma after the base struct");
        if (!at_end(*in)) return fail_expected(in, "`}`");
        return true;
      }
      if (peek_field_name_colon(*in)) {
        bump_n(in, 2);
        if (!parse_expr_in(in, ctx, Restrict{})) return false;
      } else if (!at_end(*in) && is_plain_ident(*in->pos)) {
        bump(in);
      } else {
        return fail_expected(in, "identifier");
      }
      if (at_end(*in)) break;
      if (!peek_punct(*in, ',')) return fail_expected(in, "`,`");
      bump(in);
    }
    return true;
  });
}

// block_body: `{` ( `;` | stmt )* `}` — see parse_stmt.
bool expect_block(Parser* p, Ctx& ctx) {
  if (!peek_group(*p, IOFWD_BRACE)) return fail_expected(p, "`{`");
  return parse_block(p, ctx);
}

// cond: expr, with struct literals forbidden and `let` operands allowed.
bool parse_cond(Parser* p, Ctx& ctx) {
  Restrict r;
  r.no_struct = true;
  r.allow_let = true;
  return parse_expr_in(p, ctx, r);
}

// if: `if` cond block ( `else` ( block | if ) )?
// The `else if` chain is a loop: it does not nest.
bool parse_if(Parser* p, Ctx& ctx) {
  for (;;) {
    bump(p);
    if (!parse_cond(p, ctx) || !expect_block(p, ctx)) return false;
    if (!peek_ident(*p, "else")) return true;
    bump(p);
    if (!peek_ident(*p, "if")) return expect_block(p, ctx);
  }
}

bool parse_stmt_expr(Parser* p, Ctx& ctx, bool* complete);

// match: `match` expr `{` arm* `}`
// arm: attr* pat ( `if` expr )? `=>` expr_stmt_mode ( `,` | <block-like body> | <end> )
bool parse_match(Parser* p, Ctx& ctx) {
  bump(p);
  Restrict scrutinee;
  scrutinee.no_struct = true;
  if (!parse_expr_in(p, ctx, scrutinee)) return false;
  if (!peek_group(*p, IOFWD_BRACE)) return fail_expected(p, "`{`");
  return parse_group(p, [&](Parser* in) {
    skip_inner_attributes(in);
    while (!at_end(*in)) {
      skip_outer_attributes(in);
      if (!parse_pat_top(in, ctx, true)) return false;
      if (peek_ident(*in, "if")) {
        bump(in);
        if (!parse_expr_in(in, ctx, Restrict{})) return false;
      }
      if (!peek_op(*in, "=>")) return fail_expected(in, "`=>`");
      bump_n(in, 2);
      bool complete = false;
      if (!parse_stmt_expr(in, ctx, &complete)) return false;
      if (at_end(*in)) break;
      if (peek_punct(*in, ',')) {
        bump(in);
      } else if (!complete) {
        return fail_expected(in, "`,`");
      }
    }
    return true;
  });
}

// closure_rest: ( `||` | `|` ( param ( `,` param )* `,`? )? `|` )
//               ( `->` type block | expr )
// param: attr* pat_no_top_alt ( `:` type )?
bool parse_closure_rest(Parser* p, Ctx& ctx, Restrict r) {
  Range ty;
  if (peek_op(*p, "||")) {
    bump_n(p, 2);
  } else {
    if (!peek_punct(*p, '|')) return fail_expected(p, "`|`");
    bump(p);
    while (!peek_punct(*p, '|')) {
      skip_outer_attributes(p);
      if (!parse_pat_no_top_alt(p, ctx)) return false;
      if (peek_colon(*p)) {
        bump(p);
        if (!parse_type(p, &ty)) return false;
      }
      if (peek_punct(*p, '|')) break;
      if (!peek_punct(*p, ',')) return fail_expected(p, "`,` or `|`");
      bump(p);
    }
    bump(p);
  }
  if (peek_op(*p, "->")) {
    bump_n(p, 2);
    if (!parse_type(p, &ty)) return false;
    return expect_block(p, ctx);
  }
  return parse_expr_in(p, ctx, without_let(r));
}

// labeled: lifetime `:` ( loop | while | for | block )
// loop: `loop` block    while: `while` cond block
// for: `for` pat `in` expr block    (expr without struct literals)
bool parse_loop_like(Parser* p, Ctx& ctx) {
  if (peek_lifetime(*p)) {
    bump_n(p, 2);
    if (!peek_punct(*p, ':')) return fail_expected(p, "`:`");
    bump(p);
    if (!peek_ident(*p, "loop") && !peek_ident(*p, "while") && !peek_ident(*p, "for") &&
        !peek_group(*p, IOFWD_BRACE)) {
      return fail_expected(p, "`while`, `for`, `loop` or `{` after a label");
    }
  }
  if (peek_group(*p, IOFWD_BRACE)) return parse_block(p, ctx);
  if (peek_ident(*p, "loop")) {
    bump(p);
    return expect_block(p, ctx);
  }
  if (peek_ident(*p, "while")) {
    bump(p);
    if (!parse_cond(p, ctx)) return false;
    return expect_block(p, ctx);
  }
  bump(p);  // `for`
  if (!parse_pat_top(p, ctx, false)) return false;
  if (!peek_ident(*p, "in")) return fail_expected(p, "`in`");
  bump(p);
  Restrict iter;
  iter.no_struct = true;
  if (!parse_expr_in(p, ctx, iter)) return false;
  return expect_block(p, ctx);
}

// primary: literal | `_` | path_expr | `(` expr_list `)` | array | block
//        | `unsafe` block | `const` block | `async` `move`? ( block | closure_rest )
//        | `move` closure_rest | closure_rest | if | match | labeled | loop | while | for
//        | `return` expr? | `break` lifetime? expr? | `continue` lifetime?
// path_expr: path_in_expr ( `!` macro_body | struct_fields )?
bool parse_primary(Parser* p, Ctx& ctx, Restrict r) {
  if (at_end(*p)) return fail_expected(p, "expression");
  const Token& t = *p->pos;
  switch (t.kind) {
    case IOFWD_LITERAL:
      bump(p);
      return true;
    case IOFWD_GROUP:
      switch (t.delimiter) {
        case IOFWD_PARENTHESIS:
          // `()`, `(e)`, `(e,)` and tuples: the same list as call arguments.
          return parse_call_args(p, ctx);
        case IOFWD_BRACKET:
          return parse_array(p, ctx);
        case IOFWD_BRACE:
          // Even where struct literals are forbidden a brace group here is a
          // block: `if { c } { … }` is valid.
          return parse_block(p, ctx);
        case IOFWD_NONE:
          // An invisible group from a macro's `$e:expr` holds one expression.
          return parse_group(p, [&](Parser* in) {
            if (!parse_expr_in(in, ctx, Restrict{})) return false;
            if (!at_end(*in)) return fail_expected(in, "end of the expression");
            return true;
          });
        default:
          return fail_expected(p, "expression");
      }
    case IOFWD_PUNCT:
      if (peek_lifetime(*p)) return parse_loop_like(p, ctx);
      if (is_punct(t, '|')) return parse_closure_rest(p, ctx, r);
      break;
    case IOFWD_IDENT: {
      const std::string_view w = word(t);
      if (w == "_" || w == "true" || w == "false") {
        bump(p);
        return true;
      }
      if (w == "if") return parse_if(p, ctx);
      if (w == "match") return parse_match(p, ctx);
      if (w == "loop" || w == "while" || w == "for") return parse_loop_like(p, ctx);
      if (w == "unsafe" || w == "const") {
        bump(p);
        return expect_block(p, ctx);
      }
      if (w == "async") {
        bump(p);
        if (peek_ident(*p, "move")) bump(p);
        if (peek_group(*p, IOFWD_BRACE)) return parse_block(p, ctx);
        if (peek_punct(*p, '|')) return parse_closure_rest(p, ctx, r);
        return fail_expected(p, "`{` or `|`");
      }
      if (w == "move") {
        bump(p);
        return parse_closure_rest(p, ctx, r);
      }
      if (w == "return" || w == "break" || w == "continue") {
        bump(p);
        if (w != "return" && peek_lifetime(*p)) bump_n(p, 2);
        if (w != "continue" && can_begin_expr(*p, without_let(r))) {
          return parse_expr_in(p, ctx, without_let(r));
        }
        return true;
      }
      if (is_reserved(t) && !is_path_keyword(t)) return fail_expected(p, "expression");
      break;
    }
    default:
      break;
  }
  if (!is_ident(t) && !is_punct(t, '<') && !peek_op(*p, "::"))
    return fail_expected(p, "expression");
  PathShape shape;
  if (!parse_value_path(p, &shape)) return false;
  // A macro's path is a simple path; a struct literal's may have generic
  // arguments (`Foo::<u8> { a }`) but no qualified self.
  if (!shape.qualified && !shape.generic && peek_bang(*p)) return parse_macro_body(p);
  if (!r.no_struct && !shape.qualified && peek_group(*p, IOFWD_BRACE)) {
    return parse_struct_fields(p, ctx);
  }
  return true;
}

// member: `await` | ident ( `::` `<` … `>` )? | tuple_index
// A turbofish makes it a method call, so the arguments must follow.
bool parse_member(Parser* p) {
  if (peek_ident(*p, "await")) {
    bump(p);
    return true;
  }
  if (!at_end(*p) && is_tuple_index(*p->pos)) {
    bump(p);
    return true;
  }
  if (at_end(*p) || !is_plain_ident(*p->pos)) return fail_expected(p, "identifier");
  bump(p);
  if (peek_op(*p, "::")) {
    bump_n(p, 2);
    if (!peek_punct(*p, '<')) return fail_expected(p, "`<`");
    if (!skip_angle_brackets(p)) return false;
    if (!peek_group(*p, IOFWD_PARENTHESIS)) return fail_expected(p, "`(`");
  }
  return true;
}

// operand: prefix* primary postfix* ( `as` cast_type )*
// prefix: `-` | `!` | `*` | `&` ( `mut` | `raw` ( `const` | `mut` ) )?
// postfix: `?` | `.` member | call_args | index
// `&&` at an operand is two borrows. With Lead::Parsed the primary, a
// block-like expression at statement start, is already consumed.
bool parse_operand(Parser* p, Ctx& ctx, Restrict r, Lead lead) {
  DepthGuard guard(ctx);
  if (guard.too_deep()) return fail_here(p, "expression nested too deeply");
  if (lead == Lead::Fresh) {
    for (;;) {
      if (peek_punct(*p, '-') || peek_punct(*p, '!') || peek_punct(*p, '*')) {
        bump(p);
      } else if (peek_punct(*p, '&')) {
        bump(p);
        const Token* after = peek(*p, 1);
        if (peek_ident(*p, "mut")) {
          bump(p);
        } else if (peek_ident(*p, "raw") && after != nullptr &&
                   (is_ident(*after, "const") || is_ident(*after, "mut"))) {
          bump_n(p, 2);
        }
      } else {
        break;
      }
    }
    if (!parse_primary(p, ctx, r)) return false;
  }
  for (;;) {
    if (peek_punct(*p, '?')) {
      bump(p);
    } else if (peek_dot(*p)) {
      bump(p);
      if (!parse_member(p)) return false;
    } else if (peek_group(*p, IOFWD_PARENTHESIS)) {
      if (!parse_call_args(p, ctx)) return false;
    } else if (peek_group(*p, IOFWD_BRACKET)) {
      if (!parse_index(p, ctx)) return false;
    } else {
      break;
    }
  }
  while (peek_ident(*p, "as")) {
    bump(p);
    if (!parse_cast_type(p, ctx)) return false;
  }
  return true;
}

// let_operand: `let` pat `=` <binary expression tighter than `&&`>
bool parse_let_operand(Parser* p, Ctx& ctx, Restrict r) {
  bump(p);
  if (!parse_pat_top(p, ctx, true)) return false;
  if (!peek_eq(*p)) return fail_expected(p, "`=`");
  bump(p);
  return parse_binary(p, ctx, without_let(r), Lead::Fresh, kCompare);
}

// binary: operand ( binop operand )*, every binop at least `min_level`.
// Precedence only matters to reject what Rust rejects: comparisons do not
// chain, and in a condition `let` operands are joined by `&&` alone. The stack
// holds the levels of operators still waiting for their right operand; it is
// strictly increasing, so it never holds more than kLevels entries.
bool parse_binary(Parser* p, Ctx& ctx, Restrict r, Lead lead, int min_level) {
  int pending[kLevels] = {};
  size_t n = 0;
  int before = kNone;  // the operator before the current operand
  bool saw_let = false;
  bool saw_oror = false;
  for (;;) {
    if (lead == Lead::Fresh && r.allow_let && peek_ident(*p, "let") &&
        (before == kNone || before == kAndAnd)) {
      if (saw_oror) return fail_here(p, "`||` operators are not supported in let chain conditions");
      saw_let = true;
      if (!parse_let_operand(p, ctx, r)) return false;
    } else if (!parse_operand(p, ctx, without_let(r), lead)) {
      return false;
    }
    lead = Lead::Fresh;
    const BinOp op = peek_binop(*p);
    if (op.level == kNone || op.level < min_level) return true;
    while (n > 0 && pending[n - 1] >= op.level) {
      if (pending[n - 1] == kCompare && op.level == kCompare) {
        return fail_here(p, "comparison operators cannot be chained");
      }
      --n;
    }
    pending[n++] = op.level;
    if (op.level == kOrOr && r.allow_let) {
      if (saw_let) return fail_here(p, "`||` operators are not supported in let chain conditions");
      saw_oror = true;
    }
    before = op.level;
    bump_n(p, op.width);
  }
}

// range: ( `..` | `..=` ) binary? | binary ( ( `..` | `..=` ) binary? )?
// The end is optional after `..` when nothing that can start an expression
// follows (`for i in 0.. {`), required after `..=`. A range is not an operand
// of another range.
bool parse_range(Parser* p, Ctx& ctx, Restrict r, Lead lead) {
  // A prefix range goes straight to the operator handling below.
  const bool prefix = lead == Lead::Fresh && peek_range(*p) != RangeOp::None;
  if (!prefix && !parse_binary(p, ctx, r, lead, kOrOr)) return false;
  const RangeOp op = peek_range(*p);
  if (op == RangeOp::None) return true;
  if (op == RangeOp::ThreeDots) return fail_here(p, "unexpected token: `...`, use `..` or `..=`");
  const uint32_t at = span_here(*p);
  bump_n(p, width(op));
  const Restrict end = without_let(r);
  if (can_begin_expr(*p, end)) return parse_binary(p, ctx, end, Lead::Fresh, kOrOr);
  if (op == RangeOp::Closed) return fail_at(p, "inclusive range with no end", at);
  return true;
}

// expr: range ( assign_op range )*
// assign_op: `=` `+=` `-=` `*=` `/=` `%=` `^=` `&=` `|=` `<<=` `>>=`
// Assignment is right-associative, which validation alone cannot observe.
bool parse_expr_in(Parser* p, Ctx& ctx, Restrict r, Lead lead) {
  if (!parse_range(p, ctx, r, lead)) return false;
  while (const size_t w = peek_assign_op(*p)) {
    bump_n(p, w);
    if (!parse_range(p, ctx, without_let(r), Lead::Fresh)) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Statements.

// A simple path followed by `!` and a brace group: a statement macro.
bool peek_brace_macro(Parser p) {
  if (peek_op(p, "::")) bump_n(&p, 2);
  for (;;) {
    if (at_end(p) || !is_path_segment(*p.pos)) return false;
    bump(&p);
    if (!peek_op(p, "::")) break;
    bump_n(&p, 2);
  }
  return peek_bang(p) && peek_group_at(p, 1, IOFWD_BRACE);
}

// Expressions that end a statement without `;`, as rustc decides: blocks,
// `if`, `match`, loops, labeled blocks, `unsafe` and `const` blocks, and
// brace-delimited macro calls.
bool peek_block_like(const Parser& p) {
  if (at_end(p)) return false;
  const Token& t = *p.pos;
  if (is_group(t, IOFWD_BRACE)) return true;
  if (is_ident(t, "if") || is_ident(t, "match") || is_ident(t, "loop") || is_ident(t, "while") ||
      is_ident(t, "for")) {
    return true;
  }
  if (is_ident(t, "unsafe") || is_ident(t, "const")) return peek_group_at(p, 1, IOFWD_BRACE);
  if (peek_lifetime(p)) return peek(p, 2) != nullptr && is_punct(*peek(p, 2), ':');
  return peek_brace_macro(p);
}

// expr_stmt_mode: block_like ( ( `?` | `.` ) <rest of an expr> )? | expr
// A block-like expression at statement start (or as a match arm's body) ends
// there unless a postfix operator continues it: `match x {} - 1` is two
// statements. `*complete` tells whether it ended that way, needing no `;`.
bool parse_stmt_expr(Parser* p, Ctx& ctx, bool* complete) {
  DepthGuard guard(ctx);
  if (guard.too_deep()) return fail_here(p, "expression nested too deeply");
  *complete = false;
  if (!peek_block_like(*p)) return parse_expr_in(p, ctx, Restrict{});
  if (!parse_primary(p, ctx, Restrict{})) return false;
  if (!peek_punct(*p, '?') && !peek_dot(*p)) {
    *complete = true;
    return true;
  }
  return parse_expr_in(p, ctx, Restrict{}, Lead::Parsed);
}

// Whether an item starts here (after attributes): items inside a block are
// skipped, not validated.
bool peek_item(Parser p) {
  bool visibility = false;
  if (peek_ident(p, "pub")) {
    visibility = true;
    bump(&p);
    if (peek_group(p, IOFWD_PARENTHESIS)) bump(&p);
  }
  if (!peek_ident(p)) return visibility;
  const std::string_view w = word(*p.pos);
  const Token* next = peek(p, 1);
  const bool next_ident = next != nullptr && is_ident(*next);
  if (w == "fn" || w == "struct" || w == "enum" || w == "trait" || w == "impl" || w == "mod" ||
      w == "use" || w == "type" || w == "extern") {
    return true;
  }
  if (w == "static") return next_ident;  // `static ||` would be a closure
  if (w == "const") return next_ident;   // `const {` is a block
  if (w == "unsafe") {
    return next_ident && (is_ident(*next, "fn") || is_ident(*next, "impl") ||
                          is_ident(*next, "trait") || is_ident(*next, "extern"));
  }
  if (w == "async") return next_ident && (is_ident(*next, "fn") || is_ident(*next, "unsafe"));
  if (w == "union") return next != nullptr && is_plain_ident(*next);
  if (w == "macro_rules") return next != nullptr && is_punct(*next, '!');
  return visibility;
}

// item: <trees up to a `;`, or through the body's brace group for the items
// that have one>. `use a::{b};`, `const X: T = { … };` and their kin go on to
// the `;`; the brace group of `fn`, `struct`, `impl`, `mod`, … ends the item.
bool skip_item(Parser* p) {
  bool brace_ends = true;
  Parser probe = *p;
  if (peek_ident(probe, "pub")) {
    bump(&probe);
    if (peek_group(probe, IOFWD_PARENTHESIS)) bump(&probe);
  }
  if (peek_ident(probe, "use") || peek_ident(probe, "type") || peek_ident(probe, "static")) {
    brace_ends = false;
  } else if (peek_ident(probe, "const")) {
    const Token* next = peek(probe, 1);
    brace_ends = next != nullptr && (is_ident(*next, "fn") || is_ident(*next, "unsafe") ||
                                     is_ident(*next, "async") || is_ident(*next, "extern"));
  }
  while (!at_end(*p)) {
    if (peek_punct(*p, ';')) {
      bump(p);
      return true;
    }
    const bool brace = peek_group(*p, IOFWD_BRACE);
    bump(p);
    if (brace && brace_ends) return true;
  }
  return fail_expected(p, brace_ends ? "`{` or `;`" : "`;`");
}

// let_stmt: `let` pat_no_top_alt ( `:` type )? ( `=` expr ( `else` block )? )? `;`
bool parse_let_stmt(Parser* p, Ctx& ctx) {
  bump(p);
  if (!parse_pat_no_top_alt(p, ctx)) return false;
  if (peek_bar(*p)) return fail_here(p, "top-level or-patterns are not allowed in `let` bindings");
  if (peek_colon(*p)) {
    bump(p);
    Range ty;
    if (!parse_type(p, &ty)) return false;
  }
  if (peek_eq(*p)) {
    bump(p);
    if (!parse_expr_in(p, ctx, Restrict{})) return false;
    if (peek_ident(*p, "else")) {
      bump(p);
      if (!expect_block(p, ctx)) return false;
    }
  }
  if (!peek_punct(*p, ';')) return fail_expected(p, "`;`");
  bump(p);
  return true;
}

// stmt: attr* ( let_stmt | item | expr_stmt_mode `;`? )
// The `;` may be left out after a block-like expression and after the last
// expression (the block's value).
bool parse_stmt(Parser* p, Ctx& ctx) {
  skip_outer_attributes(p);
  if (at_end(*p)) return fail_expected(p, "statement after outer attribute");
  if (peek_ident(*p, "let")) return parse_let_stmt(p, ctx);
  if (peek_item(*p)) return skip_item(p);
  bool complete = false;
  if (!parse_stmt_expr(p, ctx, &complete)) return false;
  if (complete || at_end(*p)) return true;
  if (!peek_punct(*p, ';')) return fail_expected(p, "`;`");
  bump(p);
  return true;
}

// block: `{` inner_attr* ( `;` | stmt )* `}`
bool parse_block(Parser* p, Ctx& ctx) {
  return parse_group(p, [&](Parser* in) {
    skip_inner_attributes(in);
    while (!at_end(*in)) {
      if (peek_punct(*in, ';')) {
        bump(in);
        continue;
      }
      if (!parse_stmt(in, ctx)) return false;
    }
    return true;
  });
}

// ---------------------------------------------------------------------------
// Patterns.

// pat_list: ( pat ( `,` pat )* `,`? )?  — the whole level.
bool parse_pat_list(Parser* in, Ctx& ctx) {
  while (!at_end(*in)) {
    if (!parse_pat_top(in, ctx, false)) return false;
    if (at_end(*in)) break;
    if (!peek_punct(*in, ',')) return fail_expected(in, "`,`");
    bump(in);
  }
  return true;
}

// struct_pat_fields: `{` ( field ( `,` field )* `,`? )? `..`? `}`
// field: attr* ( ( ident | int ) `:` pat | `ref`? `mut`? ident )
bool parse_struct_pat_fields(Parser* p, Ctx& ctx) {
  return parse_group(p, [&](Parser* in) {
    while (!at_end(*in)) {
      skip_outer_attributes(in);
      if (peek_op(*in, "..")) {
        bump_n(in, 2);
        if (!at_end(*in)) return fail_expected(in, "`}`");
        return true;
      }
      if (peek_field_name_colon(*in)) {
        bump_n(in, 2);
        if (!parse_pat_top(in, ctx, false)) return false;
      } else {
        if (peek_ident(*in, "ref")) bump(in);
        if (peek_ident(*in, "mut")) bump(in);
        if (at_end(*in) || !is_plain_ident(*in->pos)) return fail_expected(in, "identifier");
        bump(in);
      }
      if (at_end(*in)) break;
      if (!peek_punct(*in, ',')) return fail_expected(in, "`,`");
      bump(in);
    }
    return true;
  });
}

bool peek_range_bound(const Parser& p) {
  if (at_end(p)) return false;
  const Token& t = *p.pos;
  return is_literal(t) || is_punct(t, '-') || is_punct(t, '<') || peek_op(p, "::") ||
         is_path_segment(t);
}

// range_bound: `-`? literal | path_in_expr
// Precondition: peek_range_bound.
bool parse_range_bound(Parser* p) {
  if (peek_punct(*p, '-')) {
    bump(p);
    if (at_end(*p) || !is_literal(*p->pos)) return fail_expected(p, "literal");
  }
  if (is_literal(*p->pos)) {
    bump(p);
    return true;
  }
  PathShape shape;
  return parse_value_path(p, &shape);
}

// pat_atom: `-`? literal | `_` | `true` | `false` | `(` pat_list `)` | `[` pat_list `]`
//         | `ref`? `mut`? ident ( `@` pat_no_top_alt )?
//         | path_in_expr ( `!` macro_body | `(` pat_list `)` | struct_pat_fields
//                        | `@` pat_no_top_alt )?
// `*range_ok` is set for the atoms that may start a range: literals and paths.
bool parse_pat_atom(Parser* p, Ctx& ctx, bool* range_ok) {
  *range_ok = false;
  if (at_end(*p)) return fail_expected(p, "pattern");
  const Token& t = *p->pos;
  if (is_literal(t) || is_punct(t, '-')) {
    if (is_punct(t, '-')) bump(p);
    if (at_end(*p) || !is_literal(*p->pos)) return fail_expected(p, "literal");
    bump(p);
    *range_ok = true;
    return true;
  }
  if (is_group(t, IOFWD_PARENTHESIS) || is_group(t, IOFWD_BRACKET)) {
    return parse_group(p, [&](Parser* in) { return parse_pat_list(in, ctx); });
  }
  if (is_group(t, IOFWD_NONE)) {
    return parse_group(p, [&](Parser* in) {
      if (!parse_pat_top(in, ctx, true)) return false;
      if (!at_end(*in)) return fail_expected(in, "end of the pattern");
      return true;
    });
  }
  if (is_ident(t, "_") || is_ident(t, "true") || is_ident(t, "false")) {
    bump(p);
    return true;
  }
  if (is_ident(t, "ref") || is_ident(t, "mut")) {
    if (peek_ident(*p, "ref")) bump(p);
    if (peek_ident(*p, "mut")) bump(p);
    if (at_end(*p) || !is_plain_ident(*p->pos)) return fail_expected(p, "identifier");
    bump(p);
    if (!peek_punct(*p, '@')) return true;
    bump(p);
    return parse_pat_no_top_alt(p, ctx);
  }
  if (!is_path_segment(t) && !is_punct(t, '<') && !peek_op(*p, "::"))
    return fail_expected(p, "pattern");
  PathShape shape;
  if (!parse_value_path(p, &shape)) return false;
  if (!shape.qualified && !shape.generic && peek_bang(*p)) return parse_macro_body(p);
  if (peek_group(*p, IOFWD_PARENTHESIS)) {
    return parse_group(p, [&](Parser* in) { return parse_pat_list(in, ctx); });
  }
  if (peek_group(*p, IOFWD_BRACE)) return parse_struct_pat_fields(p, ctx);
  if (shape.single_ident && peek_punct(*p, '@')) {
    bump(p);
    return parse_pat_no_top_alt(p, ctx);
  }
  *range_ok = true;
  return true;
}

// The end of a range pattern whose operator `op` is the current tree.
bool parse_range_pat_end(Parser* p, RangeOp op) {
  const uint32_t at = span_here(*p);
  bump_n(p, width(op));
  if (peek_range_bound(*p)) return parse_range_bound(p);
  if (op == RangeOp::Closed) return fail_at(p, "inclusive range with no end", at);
  return true;
}

// pat_no_top_alt: `..` range_bound? | `..=` range_bound
//               | ( `&` `mut`? )+ pat_atom
//               | pat_atom ( ( `..` | `..=` ) range_bound? )?
// `..` alone is the rest pattern. Reference prefixes are a loop; a range
// behind one is rejected as rustc does (`&0..=5` is ambiguous).
bool parse_pat_no_top_alt(Parser* p, Ctx& ctx) {
  DepthGuard guard(ctx);
  if (guard.too_deep()) return fail_here(p, "pattern nested too deeply");
  RangeOp op = peek_range(*p);
  if (op == RangeOp::ThreeDots)
    return fail_here(p, "`...` range patterns are deprecated, use `..=`");
  if (op != RangeOp::None) return parse_range_pat_end(p, op);
  bool borrowed = false;
  while (peek_punct(*p, '&')) {
    bump(p);
    if (peek_ident(*p, "mut")) bump(p);
    borrowed = true;
  }
  bool range_ok = false;
  if (!parse_pat_atom(p, ctx, &range_ok)) return false;
  op = peek_range(*p);
  if (!range_ok || op == RangeOp::None) return true;
  if (borrowed) return fail_here(p, "the range pattern here has ambiguous interpretation");
  if (op == RangeOp::ThreeDots)
    return fail_here(p, "`...` range patterns are deprecated, use `..=`");
  return parse_range_pat_end(p, op);
}

// pat: `|`? pat_no_top_alt ( `|` pat_no_top_alt )*   (the `|` only if allowed)
bool parse_pat_top(Parser* p, Ctx& ctx, bool leading_bar) {
  if (leading_bar && peek_bar(*p)) bump(p);
  if (!parse_pat_no_top_alt(p, ctx)) return false;
  while (peek_bar(*p)) {
    bump(p);
    if (!parse_pat_no_top_alt(p, ctx)) return false;
  }
  return true;
}

}  // namespace

bool parse_expr(Parser* p) {
  Ctx ctx;
  if (!parse_expr_in(p, ctx, Restrict{})) return false;
  if (!at_end(*p) && !peek_punct(*p, ',') && !peek_punct(*p, ';') && !peek_op(*p, "=>")) {
    return fail_expected(p, "an operator, `,`, `;` or `=>`");
  }
  return true;
}

bool parse_expr_list(Parser* p) {
  Ctx ctx;
  return parse_expr_list_in(p, ctx);
}

bool parse_pat(Parser* p) {
  Ctx ctx;
  if (!parse_pat_top(p, ctx, true)) return false;
  if (!at_end(*p) && !peek_punct(*p, ',') && !peek_punct(*p, ';') && !peek_op(*p, "=>") &&
      !peek_eq(*p) && !peek_colon(*p) && !peek_ident(*p, "if") && !peek_ident(*p, "in")) {
    return fail_expected(p, "`|`, `,`, `;`, `=>`, `=`, `:`, `if` or `in`");
  }
  return true;
}

}  // namespace iofwd::syntax
