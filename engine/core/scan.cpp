#include "scan.h"

namespace iofwd {
namespace {

enum class Mode { kType, kTypeColon, kPredicate };

Range scan(Parser* p, Mode mode) {
  const Token* from = p->pos;
  size_t depth = 0;
  // A `!` right after an identifier makes a macro of the path before it, and
  // the brace group after such a `!` is the macro's input (`m! { T }` is a
  // type), not the body of an item.
  bool after_ident = false;
  bool after_macro_bang = false;
  while (!at_end(*p)) {
    const Token& t = *p->pos;
    const bool macro_bang = after_ident && is_punct(t, '!');
    after_ident = is_ident(t);
    if (is_punct(t)) {
      // An arrow, a path separator and a lifetime are one unit each; a
      // lifetime's name is no keyword that ends the run (`E<'where>`).
      if (peek_op(*p, "->") || peek_op(*p, "::") || peek_lifetime(*p)) {
        bump_n(p, 2);
        after_macro_bang = false;
        continue;
      }
      const char c = static_cast<char>(t.punct);
      if (c == '<') {
        ++depth;
      } else if (c == '>') {
        if (depth == 0) break;
        --depth;
      } else if (c == ';') {
        // Only a group holds a `;` (`[u8; 4]`), so one inside angle brackets
        // means that a `<` was never closed: stop, and leave the error to the
        // caller, before the run swallows the rest of the item.
        break;
      } else if (depth == 0) {
        if (c == ',') break;
        if (mode != Mode::kPredicate && (c == '=' || c == '|')) break;
        if (mode == Mode::kTypeColon && c == ':') break;
      }
    } else if (mode != Mode::kPredicate && is_ident(t, "where")) {
      // No type holds `where` outside a group, inside angle brackets or not.
      break;
    } else if (depth == 0 && is_group(t, IOFWD_BRACE) && !after_macro_bang) {
      break;
    }
    after_macro_bang = macro_bang;
    bump(p);
  }
  return Range{from, p->pos};
}

// Every `<` of the run has its `>`; `->` closes nothing.
bool angles_closed(Range r) {
  size_t depth = 0;
  for (const Token* t = r.begin; t != r.end; t = next_tree(t)) {
    if (is_joint(*t, '-') && next_tree(t) != r.end && is_punct(*next_tree(t), '>')) {
      t = next_tree(t);
    } else if (is_punct(*t, '<')) {
      ++depth;
    } else if (is_punct(*t, '>') && depth > 0) {
      --depth;
    }
  }
  return depth == 0;
}

bool is_one_of(const Token& t, const char* const* words, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (is_ident(t, words[i])) return true;
  return false;
}

}  // namespace

Range scan_type_run(Parser* p, bool stop_at_colon) {
  return scan(p, stop_at_colon ? Mode::kTypeColon : Mode::kType);
}

Range scan_predicate_run(Parser* p) {
  // A brace group ends a where clause only when it is the item's body; inside
  // a predicate braces appear solely within angle brackets (`Tr<{ N }>`).
  return scan(p, Mode::kPredicate);
}

Range scan_expr_run(Parser* p) {
  // Keywords that take an operand after them.
  static const char* const kPrefix[] = {"return", "break", "in",   "if",
                                        "match",  "while", "move", "box"};
  const Token* from = p->pos;
  size_t depth = 0;
  // Whether the next tree starts an operand: at the start and after an operator.
  bool operand_start = true;
  bool after_path_sep_or_as = false;
  while (!at_end(*p)) {
    const Token& t = *p->pos;
    if (depth == 0 && is_punct(t, ',')) break;
    if (operand_start && is_punct(t, '|') && !peek_op(*p, "||")) {
      // A closure's parameters, commas included, up to the closing `|`;
      // only a group can hold a `|` in a parameter's pattern or type.
      do {
        bump(p);
      } while (!at_end(*p) && !peek_punct(*p, '|'));
      if (!at_end(*p)) bump(p);
      after_path_sep_or_as = false;
      continue;
    }
    if (is_punct(t)) {
      if (peek_op(*p, "->")) {
        bump_n(p, 2);
        operand_start = true;
        after_path_sep_or_as = false;
        continue;
      }
      if (peek_op(*p, "::")) {
        bump_n(p, 2);
        after_path_sep_or_as = true;
        operand_start = false;
        continue;
      }
      if (is_punct(t, '<') && (depth > 0 || operand_start || after_path_sep_or_as)) {
        ++depth;
      } else if (is_punct(t, '>') && depth > 0) {
        --depth;
      }
      // Closing a generic argument list ends an operand; any other
      // punctuation outside angle brackets is an operator.
      operand_start = depth == 0 && !is_punct(t, '>') && !is_punct(t, '?');
      after_path_sep_or_as = false;
    } else {
      const bool is_as = is_ident(t, "as");
      operand_start = false;
      after_path_sep_or_as = is_as;
      if (is_ident(t) && depth == 0 && !is_as &&
          is_one_of(t, kPrefix, sizeof kPrefix / sizeof kPrefix[0]))
        operand_start = true;
    }
    bump(p);
  }
  return Range{from, p->pos};
}

bool parse_type(Parser* p, Range* out) {
  // Only a bare trait object (`'a + Tr`) starts with a lifetime, and no field,
  // argument or bounded type may be one: in a where predicate the engine
  // writes, it would read as a lifetime's bounds.
  if (peek_lifetime(*p)) return fail_expected(p, "type");
  const Range run = scan_type_run(p, true);
  if (is_empty(run)) return fail_expected(p, "type");
  // A type cut short inside `<…>` (`Vec<u8`) is the user's error, reported
  // here; accepted, it would break the code that the engine writes around it.
  if (!angles_closed(run)) return fail_expected(p, "`>`");
  *out = run;
  return true;
}

bool skip_angle_brackets(Parser* p) {
  size_t depth = 0;
  while (!at_end(*p)) {
    if (peek_op(*p, "->")) {
      bump_n(p, 2);
      continue;
    }
    const Token& t = *p->pos;
    // Only a group holds a `;` (`[u8; 4]`): one here means that a `<` was
    // never closed, and copying the run on would put a `;` where the
    // generated item cannot have one.
    if (is_punct(t, ';')) return fail_expected(p, "`>`");
    bump(p);
    if (is_punct(t, '<')) {
      ++depth;
    } else if (is_punct(t, '>')) {
      if (--depth == 0) return true;
    }
  }
  return fail_expected(p, "`>`");
}

}  // namespace iofwd
