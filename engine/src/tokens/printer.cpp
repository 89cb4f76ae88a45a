// The printer: token trees to deterministic text.
//
// One pass over the flat buffer with a stack of the groups still open, so any
// depth prints without recursion. Spacing follows one rule, a space between
// neighbouring trees unless the first is joint punctuation, which is what makes
// the text lex back to the same trees.
#include "tokens/printer.h"

#include <vector>

namespace iofwd::tokens {
namespace {

char open_char(Delimiter d) {
  switch (d) {
    case Delimiter::Parenthesis:
      return '(';
    case Delimiter::Bracket:
      return '[';
    case Delimiter::Brace:
      return '{';
    case Delimiter::None:
      break;
  }
  return 0;
}

char close_char(Delimiter d) {
  switch (d) {
    case Delimiter::Parenthesis:
      return ')';
    case Delimiter::Bracket:
      return ']';
    case Delimiter::Brace:
      return '}';
    case Delimiter::None:
      break;
  }
  return 0;
}

struct Open {
  const Token* end;  // one past the group's last entry
  Delimiter delimiter;
  size_t printed_at;  // out.size() right after the opening delimiter
};

}  // namespace

void print_to(std::string& out, Cursor from, Cursor to) {
  const size_t start = out.size();
  std::vector<Open> open;
  // Whether the next tree needs a space before it. Invisible groups neither
  // set nor clear it, so their contents space as if they were inline.
  bool space = false;
  auto close_finished = [&](const Token* at) {
    while (!open.empty() && open.back().end == at) {
      Open g = open.back();
      open.pop_back();
      if (g.delimiter == Delimiter::None) continue;
      if (g.delimiter == Delimiter::Brace && out.size() != g.printed_at) out += ' ';
      out += close_char(g.delimiter);
      space = true;
    }
  };
  for (const Token* t = from.pos(); t != to.pos(); ++t) {
    close_finished(t);
    if (space && !(t->is_group(Delimiter::None))) out += ' ';
    switch (t->kind) {
      case Kind::Group:
        if (t->delimiter == Delimiter::None) {
          open.push_back(Open{t + 1 + t->size, t->delimiter, out.size()});
          break;
        }
        out += open_char(t->delimiter);
        open.push_back(Open{t + 1 + t->size, t->delimiter, out.size()});
        // `{ a }` but `(a)` and `[a]`.
        space = t->delimiter == Delimiter::Brace;
        break;
      case Kind::Punct:
        out += t->punct;
        space = t->spacing != Spacing::Joint;
        break;
      case Kind::Ident:
        out += t->text;
        space = true;
        break;
      case Kind::Literal:
        append_literal_source(out, t->text);
        space = true;
        break;
    }
  }
  close_finished(to.pos());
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

std::string print(Cursor from, Cursor to) {
  std::string out;
  print_to(out, from, to);
  return out;
}

std::string print(const TokenStream& stream) {
  Cursor c = stream.cursor();
  return print(c, Cursor(c.end(), c.end()));
}

}  // namespace iofwd::tokens
