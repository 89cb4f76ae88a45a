// The printer: token trees to deterministic text.
//
// One pass over the flat buffer with a stack of the groups still open, so any
// depth prints without recursion. Spacing follows one rule, a space between
// neighbouring trees unless the first is joint punctuation, which is what makes
// the text lex back to the same trees.
#include "text/printer.h"

#include <vector>

namespace iofwd::text {
namespace {

char open_char(uint8_t d) {
  switch (d) {
    case IOFWD_PARENTHESIS:
      return '(';
    case IOFWD_BRACKET:
      return '[';
    case IOFWD_BRACE:
      return '{';
    default:
      return 0;
  }
}

char close_char(uint8_t d) {
  switch (d) {
    case IOFWD_PARENTHESIS:
      return ')';
    case IOFWD_BRACKET:
      return ']';
    case IOFWD_BRACE:
      return '}';
    default:
      return 0;
  }
}

struct Open {
  const Token* end;  // one past the group's last entry
  uint8_t delimiter;
  size_t printed_at;  // out.size() right after the opening delimiter
};

}  // namespace

void print_to(std::string& out, Range trees) {
  const size_t start = out.size();
  std::vector<Open> open;
  // Whether the next tree needs a space before it. Invisible groups neither
  // set nor clear it, so their contents space as if they were inline.
  bool space = false;
  auto close_finished = [&](const Token* at) {
    while (!open.empty() && open.back().end == at) {
      Open g = open.back();
      open.pop_back();
      if (g.delimiter == IOFWD_NONE) continue;
      if (g.delimiter == IOFWD_BRACE && out.size() != g.printed_at) out += ' ';
      out += close_char(g.delimiter);
      space = true;
    }
  };
  for (const Token* t = trees.begin; t != trees.end; ++t) {
    close_finished(t);
    if (space && !is_group(*t, IOFWD_NONE)) out += ' ';
    switch (t->kind) {
      case IOFWD_GROUP:
        if (t->delimiter == IOFWD_NONE) {
          open.push_back(Open{t + 1 + t->size, t->delimiter, out.size()});
          break;
        }
        out += open_char(t->delimiter);
        open.push_back(Open{t + 1 + t->size, t->delimiter, out.size()});
        // `{ a }` but `(a)` and `[a]`.
        space = t->delimiter == IOFWD_BRACE;
        break;
      case IOFWD_PUNCT:
        out += static_cast<char>(t->punct);
        space = t->spacing != IOFWD_JOINT;
        break;
      case IOFWD_IDENT:
        out += view(*t);
        space = true;
        break;
      case IOFWD_LITERAL:
        append_literal_source(out, view(*t));
        space = true;
        break;
    }
  }
  close_finished(trees.end);
  // Text that starts with `#!` not followed by `[` lexes as a shebang line; a
  // leading space keeps a joint `#` `!` from being swallowed.
  if (start == 0 && out.compare(0, 2, "#!") == 0) {
    size_t next = out.find_first_not_of(' ', 2);
    if (next == std::string::npos || out[next] != '[') out.insert(out.begin(), ' ');
  }
}

void append_literal_source(std::string& out, std::string_view text) {
  for (size_t cr = text.find('\r'); cr != std::string_view::npos; cr = text.find('\r')) {
    out.append(text.substr(0, cr + 1));
    if (cr + 1 < text.size() && text[cr + 1] == '\n') out += '\r';
    text.remove_prefix(cr + 1);
  }
  out.append(text);
}

std::string print(Range trees) {
  std::string out;
  print_to(out, trees);
  return out;
}

std::string print(const TokenStream& stream) { return print(stream.range()); }

}  // namespace iofwd::text
