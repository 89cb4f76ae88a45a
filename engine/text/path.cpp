/*
 * Parses a path in one forward pass, segment by segment, and returns the consumed tokens as a
 * range into the parser's own array.
 */
#include "text/path.h"

#include "core/scan.h"

namespace iofwd::syntax {

bool parse_path(Parser* p, Range* out) {
  const Token* from = p->pos;
  if (peek_op(*p, "::")) bump_n(p, 2);
  for (;;) {
    if (!peek_ident(*p)) return fail_expected(p, "identifier");
    bump(p);
    // `::` is two tokens, so the third decides: before `<` it belongs to this segment, otherwise
    // it separates the next.
    if (peek_op(*p, "::") && peek(*p, 2) != nullptr && is_punct(*peek(*p, 2), '<')) bump_n(p, 2);
    if (peek_punct(*p, '<')) {
      if (!skip_angle_brackets(p)) return false;
    } else if (peek_group(*p, IOFWD_PARENTHESIS)) {
      bump(p);
      if (peek_op(*p, "->")) {
        bump_n(p, 2);
        Range ret;
        if (!parse_type(p, &ret)) return false;
      }
    }
    if (!peek_op(*p, "::")) break;
    bump_n(p, 2);
  }
  *out = Range{from, p->pos};
  return true;
}

}  // namespace iofwd::syntax
