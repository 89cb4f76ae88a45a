// Token comparison over the flat buffers, both walked in step.
#include "token_compare.h"

#include <string_view>
#include <vector>

namespace iofwd::expand {
namespace {

using tokens::Kind;
using tokens::Token;
using tokens::TokenStream;

// One entry of the sequence that is compared: a token, or the end of a group.
struct Entry {
  const Token* token;  // nullptr: a group ends here
};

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
    while (!open.empty() && open.back().end == t) {
      if (open.back().visible) out.push_back(Entry{nullptr});
      open.pop_back();
    }
    if (t == end) break;
    if (options.ignore_trailing_commas && t->is_punct(',')) {
      const bool last = open.empty() ? t + 1 == end : open.back().end == t + 1;
      if (last || (t + 1 != end && t[1].is_group(tokens::Delimiter::Brace))) continue;
    }
    if (t->is_group()) {
      bool visible = !(options.ignore_invisible_groups && t->is_group(tokens::Delimiter::None));
      open.push_back(Open{t + 1 + t->size, visible});
      if (!visible) continue;
    }
    out.push_back(Entry{t});
  }
  return out;
}

std::string_view ident_text(const Token& t, bool ignore_raw_prefix) {
  std::string_view text = t.text;
  if (ignore_raw_prefix && text.substr(0, 2) == "r#") text.remove_prefix(2);
  return text;
}

bool same(const Entry& a, const Entry& b, CompareOptions options) {
  if (a.token == nullptr || b.token == nullptr) return a.token == b.token;
  const Token& x = *a.token;
  const Token& y = *b.token;
  if (x.kind != y.kind) return false;
  switch (x.kind) {
    case Kind::Group:
      return x.delimiter == y.delimiter;
    case Kind::Punct:
      return x.punct == y.punct;
    case Kind::Ident:
      return ident_text(x, options.ignore_raw_prefix) == ident_text(y, options.ignore_raw_prefix);
    case Kind::Literal:
      return x.text == y.text;
  }
  return false;
}

std::string describe(const Entry& e, CompareOptions options) {
  if (e.token == nullptr) return "<end of group>";
  const Token& t = *e.token;
  switch (t.kind) {
    case Kind::Group:
      return t.delimiter == tokens::Delimiter::Parenthesis ? "("
             : t.delimiter == tokens::Delimiter::Bracket   ? "["
             : t.delimiter == tokens::Delimiter::Brace     ? "{"
                                                           : "<invisible group>";
    case Kind::Punct:
      return std::string(1, t.punct);
    case Kind::Ident:
      return std::string(ident_text(t, options.ignore_raw_prefix));
    default:
      return t.text.str();
  }
}

// Up to a few entries from `at` on, for a message.
std::string context(const std::vector<Entry>& v, size_t at, CompareOptions options) {
  if (at >= v.size()) return "<end of input>";
  std::string out;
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
  d.index = i;
  d.left = context(a, i, options);
  d.right = context(b, i, options);
  return d;
}

}  // namespace iofwd::expand
