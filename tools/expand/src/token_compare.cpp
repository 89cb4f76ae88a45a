// Token comparison over the flat buffers, both walked in step.
#include "token_compare.h"

#include <string_view>
#include <vector>

namespace iofwd::expand {
namespace {

using text::TokenStream;
using text::view;

// One entry of the sequence that is compared: a token, or the end of a group.
struct Entry {
  // Points into the stream's own buffer, so an entry is valid only while that stream lives
  // unchanged.
  const Token* token;  // nullptr: a group ends here
};

// Flattens the stream into what is compared. A group token is followed by its `size` content
// tokens and has no closing token, so the stack of open groups supplies the ends. With trailing
// commas ignored, `a(b,)` gives `a`, `(`, `b` and an end: the group's size is 2, and the comma
// sits right before its end.
std::vector<Entry> entries(const TokenStream& s, CompareOptions options) {
  std::vector<Entry> out;
  struct Open {
    const Token* end;
    bool visible;
  };
  std::vector<Open> open;
  const Token* begin = s.tokens().data();
  const Token* end = begin + s.tokens().size();
  for (const Token* t = begin;; ++t) {
    // Several groups can end at one token, as in `((a))`. This runs before the check for the
    // stream's end, so that groups reaching up to there are closed too.
    while (!open.empty() && open.back().end == t) {
      if (open.back().visible) out.push_back(Entry{nullptr});
      open.pop_back();
    }
    if (t == end) break;
    if (options.ignore_trailing_commas && is_punct(*t, ',')) {
      const bool last = open.empty() ? t + 1 == end : open.back().end == t + 1;
      if (last || (t + 1 != end && is_group(t[1], IOFWD_BRACE))) continue;
    }
    if (is_group(*t)) {
      bool visible = !(options.ignore_invisible_groups && is_group(*t, IOFWD_NONE));
      // An invisible group goes on the stack as well, so that its end is popped in turn without
      // leaving an entry.
      open.push_back(Open{t + 1 + t->size, visible});
      if (!visible) continue;
    }
    out.push_back(Entry{t});
  }
  return out;
}

std::string_view ident_text(const Token& t, bool ignore_raw_prefix) {
  std::string_view text = view(t);
  if (ignore_raw_prefix && text.substr(0, 2) == "r#") text.remove_prefix(2);
  return text;
}

bool same(const Entry& a, const Entry& b, CompareOptions options) {
  // The end of a group matches only another end of a group.
  if (a.token == nullptr || b.token == nullptr) return a.token == b.token;
  const Token& x = *a.token;
  const Token& y = *b.token;
  if (x.kind != y.kind) return false;
  switch (x.kind) {
    case IOFWD_GROUP:
      // Sizes are not compared: an ignored comma changes them, and a real difference shows up at a
      // later entry, closer to where it is.
      return x.delimiter == y.delimiter;
    case IOFWD_PUNCT:
      return x.punct == y.punct;
    case IOFWD_IDENT:
      return ident_text(x, options.ignore_raw_prefix) == ident_text(y, options.ignore_raw_prefix);
    case IOFWD_LITERAL:
      return view(x) == view(y);
  }
  return false;
}

std::string describe(const Entry& e, CompareOptions options) {
  if (e.token == nullptr) return "<end of group>";
  const Token& t = *e.token;
  switch (t.kind) {
    case IOFWD_GROUP:
      return t.delimiter == IOFWD_PARENTHESIS ? "("
             : t.delimiter == IOFWD_BRACKET   ? "["
             : t.delimiter == IOFWD_BRACE     ? "{"
                                              : "<invisible group>";
    case IOFWD_PUNCT:
      return std::string(1, static_cast<char>(t.punct));
    case IOFWD_IDENT:
      return std::string(ident_text(t, options.ignore_raw_prefix));
    default:
      return std::string(view(t));
  }
}

// Up to a few entries from `at` on, for a message.
std::string context(const std::vector<Entry>& v, size_t at, CompareOptions options) {
  if (at >= v.size()) return "<end of input>";
  std::string out;
  // Eight entries at most, to keep the message short.
  for (size_t i = at; i < v.size() && i < at + 8; ++i) {
    if (!out.empty()) out += ' ';
    out += describe(v[i], options);
  }
  return out;
}

}  // namespace

std::string canonical_text(const TokenStream& stream, CompareOptions options) {
  std::string out;
  for (const Entry& e : entries(stream, options)) {
    if (!out.empty()) out += ' ';
    // Uses the one-character mark in place of describe's longer wording for messages.
    out += e.token == nullptr ? "\u00bb" : describe(e, options);
  }
  return out;
}

TokenDifference compare_tokens(const TokenStream& left, const TokenStream& right,
                               CompareOptions options) {
  std::vector<Entry> a = entries(left, options);
  std::vector<Entry> b = entries(right, options);
  TokenDifference d;
  size_t i = 0;
  while (i < a.size() && i < b.size() && same(a[i], b[i], options)) ++i;
  if (i == a.size() && i == b.size()) return d;
  d.same = false;
  // For `a b` against `a b c` the index is 2, left reads `<end of input>` and right reads `c`.
  d.index = i;
  d.left = context(a, i, options);
  d.right = context(b, i, options);
  return d;
}

}  // namespace iofwd::expand
