// compare_impls: checks that the expander printed the same impls as the
// compiler's own expansion of the same file.
//
//   compare_impls RUSTC_EXPANDED EXPANDER_OUTPUT
//
// Both files are lexed with the engine's lexer. From the compiler's output it
// takes every impl of a std derive's trait, by its path in the table of
// derives (with the attributes before it), wherever it is (at the top or in a
// `mod`); from the
// expander's output every impl. The two lists must hold the same impls, token
// for token. The order is not compared: the compiler puts the impls of a
// later `#[derive]` attribute before those of an earlier one. Three liberties
// of the compiler's printer are allowed for: it drops the trailing comma of a
// list, cannot show invisible groups, and writes `r#` only before keywords.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/derives.h"
#include "cursor.h"
#include "text/lexer.h"
#include "token_compare.h"

namespace {

using iofwd::is_group;
using iofwd::is_ident;
using iofwd::is_joint;
using iofwd::is_punct;
using iofwd::Token;
using iofwd::expand::Cursor;
using iofwd::text::TokenStream;

bool read_file(const char* path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream s;
  s << in.rdbuf();
  out = s.str();
  return true;
}

// The end of an impl whose `impl` keyword is at `c`: after its first brace
// group outside angle brackets.
Cursor impl_end(Cursor c) {
  int angles = 0;
  const Token* prev = nullptr;
  for (; !c.eof(); c = c.next()) {
    if (is_punct(*c, '<')) ++angles;
    if (is_punct(*c, '>') && !(prev && (is_joint(*prev, '-') || is_joint(*prev, '='))) &&
        angles > 0)
      --angles;
    if (angles == 0 && is_group(*c, IOFWD_BRACE)) return c.next();
    prev = &*c;
  }
  return c;
}

// The std derives' trait paths, lexed from the table of derives.
const std::vector<TokenStream>& std_trait_paths() {
  static const std::vector<TokenStream> paths = [] {
    std::vector<TokenStream> out;
    for (const iofwd::derives::Row& row : iofwd::derives::kRows) {
      if (row.family != iofwd::derives::kStd) continue;
      iofwd::text::Result<TokenStream> lexed = iofwd::text::lex(row.path);
      if (!lexed) std::abort();  // the table's own paths always lex
      out.push_back(std::move(*lexed));
    }
    return out;
  }();
  return paths;
}

// Whether `c` starts the tokens of `path` (no groups), followed by `for`
// before `to`.
bool starts_trait_for(Cursor c, Cursor to, const TokenStream& path) {
  for (const Token& want : path.tokens()) {
    if (c == to || c.eof() || c->kind != want.kind) return false;
    if (want.kind == IOFWD_PUNCT ? c->punct != want.punct
                                 : iofwd::text::view(*c) != iofwd::text::view(want))
      return false;
    c = c.next();
  }
  return c != to && !c.eof() && is_ident(*c, "for");
}

// Whether the impl in [from, to) implements one of the std derives' traits.
bool is_io_impl(Cursor from, Cursor to) {
  for (Cursor c = from; c != to && !c.eof(); c = c.next())
    for (const TokenStream& path : std_trait_paths())
      if (starts_trait_for(c, to, path)) return true;
  return false;
}

// Every impl item, with its outer attributes, on any level outside macro bodies.
std::vector<TokenStream> impls(const TokenStream& file, bool io_only) {
  std::vector<TokenStream> out;
  std::vector<Cursor> levels{Cursor::of(file)};
  while (!levels.empty()) {
    Cursor c = levels.back();
    levels.pop_back();
    bool item_start = true;
    while (!c.eof()) {
      Cursor start = c;
      // Outer attributes, then `unsafe`? `impl`.
      Cursor at = c;
      while (!at.eof() && is_punct(*at, '#') && !at.next().eof() &&
             is_group(*at.next(), IOFWD_BRACKET))
        at = at.next().next();
      if (!at.eof() && is_ident(*at, "unsafe")) at = at.next();
      if (item_start && !at.eof() && is_ident(*at, "impl")) {
        Cursor end = impl_end(at);
        if (!io_only || is_io_impl(at, end)) {
          TokenStream one;
          one.append(start.until(end));
          out.push_back(std::move(one));
        }
        c = end;
        continue;
      }
      if (is_ident(*c) && !c.next().eof() && is_punct(*c.next(), '!')) {
        // A macro's body is no item.
        c = c.next().next();
        while (!c.eof() && !is_group(*c)) c = c.next();
        if (!c.eof()) c = c.next();
        item_start = false;
        continue;
      }
      item_start = is_punct(*c, ';') || is_group(*c, IOFWD_BRACE);
      if (is_group(*c)) {
        levels.push_back(c.next());
        c = c.inner();
        item_start = true;
        continue;
      }
      c = c.next();
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: compare_impls RUSTC_EXPANDED EXPANDER_OUTPUT\n");
    return 2;
  }
  std::string texts[2];
  TokenStream streams[2];
  for (int i = 0; i < 2; ++i) {
    if (!read_file(argv[i + 1], texts[i])) {
      std::fprintf(stderr, "compare_impls: cannot read %s\n", argv[i + 1]);
      return 2;
    }
    iofwd::text::Result<TokenStream> lexed = iofwd::text::lex(texts[i]);
    if (!lexed) {
      std::fprintf(stderr, "compare_impls: %s does not lex: %s\n", argv[i + 1],
                   lexed.error().first().text.c_str());
      return 1;
    }
    streams[i] = std::move(lexed).value();
  }
  iofwd::expand::CompareOptions options;
  options.ignore_trailing_commas = true;
  options.ignore_invisible_groups = true;
  options.ignore_raw_prefix = true;
  std::vector<TokenStream> sides[2] = {impls(streams[0], true), impls(streams[1], false)};
  std::vector<std::string> keys[2];
  for (int i = 0; i < 2; ++i) {
    for (const TokenStream& s : sides[i])
      keys[i].push_back(iofwd::expand::canonical_text(s, options));
    std::sort(keys[i].begin(), keys[i].end());
  }
  if (keys[0] == keys[1]) {
    std::printf("same %zu impls\n", keys[0].size());
    return 0;
  }
  std::printf("the compiler generated %zu I/O impls, the expander %zu\n", keys[0].size(),
              keys[1].size());
  std::vector<std::string> only[2];
  std::set_difference(keys[0].begin(), keys[0].end(), keys[1].begin(), keys[1].end(),
                      std::back_inserter(only[0]));
  std::set_difference(keys[1].begin(), keys[1].end(), keys[0].begin(), keys[0].end(),
                      std::back_inserter(only[1]));
  // Unmatched impls side by side, from where their texts part.
  for (size_t i = 0; i < std::max(only[0].size(), only[1].size()); ++i) {
    const std::string a = i < only[0].size() ? only[0][i] : "";
    const std::string b = i < only[1].size() ? only[1][i] : "";
    size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
    size_t from = at > 80 ? a.rfind(' ', at - 80) : 0;
    if (from == std::string::npos) from = 0;
    std::printf("impl %zu differs after: ...%s\n  compiler: %s\n  expander: %s\n", i + 1,
                a.substr(from, at - from).c_str(), a.substr(at, 120).c_str(),
                b.substr(at, 120).c_str());
  }
  return 1;
}
