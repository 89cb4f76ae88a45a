#include "syntax/scan.h"

namespace iofwd::syntax {
namespace {

bool is_arrow(const ParseStream& ps) { return ps.peek_op("->"); }

// A `::` path separator: two colons, the first joint.
bool is_path_sep(const ParseStream& ps) { return ps.peek_op("::"); }

enum class Mode { Type, TypeColon, Predicate };

size_t scan(ParseStream& ps, TokenStream& out, Mode mode) {
  Cursor from = ps.cursor();
  size_t trees = 0;
  size_t depth = 0;
  // A `!` right after an identifier makes a macro of the path before it, and
  // the brace group after such a `!` is the macro's input (`m! { T }` is a
  // type), not the body of an item.
  bool after_ident = false;
  bool after_macro_bang = false;
  while (!ps.eof()) {
    const Token& t = *ps.peek();
    bool macro_bang = after_ident && t.is_punct('!');
    after_ident = t.is_ident();
    if (t.is_punct()) {
      // A lifetime is one unit too: its name is no keyword that ends the run
      // (`E<'where>`).
      if (is_arrow(ps) || is_path_sep(ps) || ps.peek_lifetime()) {
        ps.bump();
        ps.bump();
        trees += 2;
        after_macro_bang = false;
        continue;
      }
      if (t.punct == '<') {
        ++depth;
      } else if (t.punct == '>') {
        if (depth == 0) break;
        --depth;
      } else if (t.punct == ';') {
        // Only a group holds a `;` (`[u8; 4]`), so one inside angle brackets
        // means that a `<` was never closed: stop, and leave the error to the
        // caller, before the run swallows the rest of the item.
        break;
      } else if (depth == 0) {
        if (t.punct == ',' || t.punct == ';') break;
        if (mode != Mode::Predicate && (t.punct == '=' || t.punct == '|')) break;
        if (mode == Mode::TypeColon && t.punct == ':') break;
      }
    } else if (mode != Mode::Predicate && t.is_ident("where")) {
      // No type holds `where` outside a group, inside angle brackets or not.
      break;
    } else if (depth == 0 && t.is_group(Delimiter::Brace) && !after_macro_bang) {
      break;
    }
    after_macro_bang = macro_bang;
    ps.bump();
    ++trees;
  }
  out.append(from, ps.cursor());
  return trees;
}

}  // namespace

size_t scan_type_run(ParseStream& ps, TokenStream& out, StopAtColon stop_at_colon) {
  return scan(ps, out, stop_at_colon == StopAtColon::Yes ? Mode::TypeColon : Mode::Type);
}

size_t scan_predicate_run(ParseStream& ps, TokenStream& out) {
  // A brace group ends a where clause only when it is the item's body; inside
  // a predicate braces appear solely within angle brackets (`Tr<{ N }>`).
  return scan(ps, out, Mode::Predicate);
}

size_t scan_expr_run(ParseStream& ps, TokenStream& out) {
  Cursor from = ps.cursor();
  size_t trees = 0;
  size_t depth = 0;
  // Whether the next tree starts an operand: at the start and after an operator.
  bool operand_start = true;
  bool after_path_sep_or_as = false;
  while (!ps.eof()) {
    const Token& t = *ps.peek();
    if (depth == 0 && t.is_punct(',')) break;
    if (operand_start && t.is_punct('|') && !ps.peek_op("||")) {
      // A closure's parameters, commas included, up to the closing `|`;
      // only a group can hold a `|` in a parameter's pattern or type.
      do {
        ps.bump();
        ++trees;
      } while (!ps.eof() && !ps.peek_punct('|'));
      if (!ps.eof()) {
        ps.bump();
        ++trees;
      }
      after_path_sep_or_as = false;
      continue;
    }
    if (t.is_punct()) {
      if (is_arrow(ps)) {
        ps.bump();
        ps.bump();
        trees += 2;
        operand_start = true;
        after_path_sep_or_as = false;
        continue;
      }
      if (is_path_sep(ps)) {
        ps.bump();
        ps.bump();
        trees += 2;
        after_path_sep_or_as = true;
        operand_start = false;
        continue;
      }
      if (t.punct == '<' && (depth > 0 || operand_start || after_path_sep_or_as)) {
        ++depth;
      } else if (t.punct == '>' && depth > 0) {
        --depth;
      }
      // Closing a generic argument list ends an operand; any other
      // punctuation outside angle brackets is an operator.
      operand_start = depth == 0 && !t.is_punct('>') && !t.is_punct('?');
      after_path_sep_or_as = false;
    } else {
      bool is_as = t.is_ident("as");
      operand_start = false;
      after_path_sep_or_as = is_as;
      if (t.is_ident() && depth == 0 && !is_as) {
        // Keywords that take an operand after them.
        static constexpr const char* kPrefix[] = {"return", "break", "in",   "if",
                                                  "match",  "while", "move", "box"};
        for (const char* k : kPrefix)
          if (t.text == k) operand_start = true;
      }
    }
    ps.bump();
    ++trees;
  }
  out.append(from, ps.cursor());
  return trees;
}

}  // namespace iofwd::syntax
