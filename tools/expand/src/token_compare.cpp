// Token comparison over the flat buffers, both walked in step.
#include "token_compare.h"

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

bool same(const Entry& a, const Entry& b) {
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
    case Kind::Literal:
      return x.text == y.text;
  }
  return false;
}

std::string describe(const Entry& e) {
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
    default:
      return t.text;
  }
}

// Up to a few entries from `at` on, for a message.
std::string context(const std::vector<Entry>& v, size_t at) {
  if (at >= v.size()) return "<end of input>";
  std::string out;
  for (size_t i = at; i < v.size() && i < at + 8; ++i) {
    if (!out.empty()) out += ' ';
    out += describe(v[i]);
  }
  return out;
}

}  // namespace

TokenDifference compare_tokens(const TokenStream& left, const TokenStream& right,
                               CompareOptions options) {
  std::vector<Entry> a = entries(left, options);
  std::vector<Entry> b = entries(right, options);
  TokenDifference d;
  size_t i = 0;
  while (i < a.size() && i < b.size() && same(a[i], b[i])) ++i;
  if (i == a.size() && i == b.size()) return d;
  d.same = false;
  d.index = i;
  d.left = context(a, i);
  d.right = context(b, i);
  return d;
}

}  // namespace iofwd::expand
