/*
 * Rebuilds a token stream from a flat array in which a group or run is a header entry followed by
 * `size` entries of content. One pass keeps a stack of what is still open and closes each item
 * when the index reaches its end. Run headers are checked and dropped, while their contents go
 * into the stream like other tokens. Malformed input ends the pass with an error naming the entry.
 */
#include "text/output.h"

#include <string>
#include <vector>

namespace iofwd::text {
namespace {

Error malformed(size_t i, const char* what) {
  return Error("output entry " + std::to_string(i) + " " + what, 0);
}

}  // namespace

Result<TokenStream> read_output(const Token* tokens, size_t len) {
  TokenStream s;
  s.reserve(len);
  // The open groups and runs, innermost last: where each ends in `tokens`,
  // and for a group where it starts in `s` (a run has no entry there).
  struct Open {
    size_t end;
    size_t at;
    bool run;
  };
  std::vector<Open> open;
  std::vector<size_t> firsts;  // where each run's first occurrence is
  bool in_run = false;
  for (size_t i = 0;; ++i) {
    // Several items can end at one index, innermost first. Running before the length test also
    // closes those that end with the array.
    while (!open.empty() && open.back().end == i) {
      if (open.back().run)
        in_run = false;
      else
        s.close_group(open.back().at);
      open.pop_back();
    }
    if (i == len) break;
    const Token& t = tokens[i];
    // Finished items are already popped, so i is below limit and the subtraction cannot wrap. With
    // limit 5 and i 2, at most 2 entries fit.
    const size_t limit = open.empty() ? len : open.back().end;
    if ((t.kind == IOFWD_GROUP || t.kind == IOFWD_RUN) && t.size > limit - i - 1)
      return malformed(i, "overruns its parent");
    if (t.kind == IOFWD_RUN) {
      if (in_run) return malformed(i, "is a run inside a run");
      if (t.source == 0) {
        firsts.push_back(i);
      } else {
        // A nonzero source is a 1-based number into firsts.
        if (t.source > firsts.size()) return malformed(i, "repeats a run not yet written");
        const size_t first = firsts[t.source - 1];
        // Equal sizes keep the comparison below inside the earlier run.
        if (tokens[first].size != t.size) return malformed(i, "repeats a run of another size");
        for (size_t k = 1; k <= t.size; ++k)
          if (!same_token(tokens[first + k], tokens[i + k]) ||
              tokens[first + k].source != tokens[i + k].source)
            return malformed(i + k, "differs from the run it repeats");
      }
      in_run = true;
      open.push_back(Open{i + 1 + t.size, 0, true});
      continue;
    }
    // Taken before the push, so it is the new token's index.
    size_t at = s.size();
    switch (t.kind) {
      case IOFWD_GROUP:
        at = s.open_group(static_cast<iofwd_delimiter>(t.delimiter), t.span);
        open.push_back(Open{i + 1 + t.size, at, false});
        break;
      case IOFWD_IDENT:
        s.push_ident(view(t), t.span);
        break;
      case IOFWD_LITERAL:
        s.push_literal(view(t), t.span);
        break;
      default:
        s.push_raw(t);
        break;
    }
    s.at(at).source = t.source;
  }
  return s;
}

}  // namespace iofwd::text
