/*
 * Copies a template's flat token buffer into an output stream, swapping holes for the caller's
 * fragments. A stack of open groups rebuilds the nesting, because fragments change how many tokens
 * a group holds.
 */
#include "quote/template.h"

#include <string>
#include <vector>

#include "support/result.h"

namespace iofwd::quote {

void Template::expand(TokenStream& out, std::initializer_list<Fragment> args) const {
  const std::vector<Token>& t = tokens_.tokens();
  // Open groups: where each ends in the template, and its index in `out`.
  struct Open {
    size_t end;
    size_t index;
  };
  std::vector<Open> open;
  size_t i = 0;
  while (i < t.size() || !open.empty()) {
    // Closing comes before reading a token because several groups can end at one index, as in
    // `((a))`.
    while (!open.empty() && open.back().end == i) {
      out.close_group(open.back().index);
      open.pop_back();
    }
    if (i >= t.size()) break;
    const Token& tok = t[i];
    if (tok.is_punct('$') && i + 1 < t.size() && t[i + 1].is_literal() &&
        t[i + 1].text.size() == 1 && t[i + 1].text[0] >= '0' && t[i + 1].text[0] <= '9') {
      size_t n = static_cast<size_t>(t[i + 1].text[0] - '0');
      if (n >= args.size())
        abort_derive("template hole $" + std::to_string(n) + " has no argument");
      const Fragment& f = *(args.begin() + n);
      out.append(f.from, f.to);
      i += 2;
      continue;
    }
    if (tok.is_group()) {
      size_t index = out.open_group(tok.delimiter, tok.span);
      // The size excludes the head: `(x $5)` at index 4 has size 3 and ends at 8.
      open.push_back(Open{i + 1 + tok.size, index});
      ++i;
      continue;
    }
    out.push_raw(tok);
    ++i;
  }
}

}  // namespace iofwd::quote
