// Helpers shared by the engine's tests: lexing text with positions, naming a
// span's region as "line:column-line:column", wrapping a fragment in the
// invisible groups a macro hands on, and reading a derive's output.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "text/lexer.h"
#include "text/output.h"
#include "text/printer.h"
#include "text/source_map.h"

namespace iofwd::testing {

struct Lexed {
  text::SourceMap map;
  text::TokenStream stream;
};

// Lexes text that the test knows to be valid.
inline Lexed lex_ok(std::string_view source) {
  Lexed out;
  text::Result<text::TokenStream> r = text::lex(source, &out.map);
  if (!r)
    ADD_FAILURE() << "does not lex: " << source << ": " << r.error().first().text;
  else
    out.stream = std::move(r).value();
  return out;
}

inline std::string position(const text::SourceMap& map, uint32_t span, bool end) {
  const text::SpanData* d = map.lookup(span);
  if (d == nullptr) return "call-site";
  text::LineColumn lc = end ? d->end : d->start;
  return std::to_string(lc.line) + ":" + std::to_string(lc.column);
}

// The source region from the start of `start` to the end of `end`, as the
// compiler underlines it.
inline std::string region(const text::SourceMap& map, uint32_t start, uint32_t end) {
  return position(map, start, false) + "-" + position(map, end, true);
}

// Text with its spacing normalised: lexed and printed again.
inline std::string normalized(std::string_view source) {
  text::Result<text::TokenStream> r = text::lex(source);
  if (!r) {
    ADD_FAILURE() << "does not lex: " << source;
    return std::string(source);
  }
  return text::print(*r);
}

// `text` lexed and printed again with every punctuation character joint:
// the same tokens give the same text however they were spaced.
inline std::string canonical(std::string_view text) {
  Lexed lexed = lex_ok(text);
  text::TokenStream joined = lexed.stream;
  for (size_t i = 0; i < joined.size(); ++i)
    if (is_punct(joined[i])) joined.at(i).spacing = IOFWD_JOINT;
  return text::print(joined);
}

// `text` lexed, with its `@` replaced by `inner` inside `depth` invisible
// groups: a fragment (`$v:vis`, `$p:path`) handed on through that many
// macros. `in` keeps the lexed text, whose map names the spans.
struct WithInvisible {
  Lexed in;
  text::TokenStream stream;
};

inline WithInvisible with_invisible(std::string_view text, std::string_view inner, size_t depth) {
  WithInvisible out{lex_ok(text), {}};
  text::TokenStream inner_tokens = lex_ok(inner).stream;
  // Open groups of the input: where each ends, and its index in the output.
  std::vector<std::pair<const Token*, size_t>> open;
  const std::vector<Token>& t = out.in.stream.tokens();
  for (const Token* p = t.data(); p != t.data() + t.size(); ++p) {
    while (!open.empty() && open.back().first == p) {
      out.stream.close_group(open.back().second);
      open.pop_back();
    }
    if (is_group(*p)) {
      open.emplace_back(next_tree(p),
                        out.stream.open_group(static_cast<iofwd_delimiter>(p->delimiter), p->span));
    } else if (is_punct(*p, '@')) {
      std::vector<size_t> groups;
      for (size_t i = 0; i < depth; ++i) groups.push_back(out.stream.open_group(IOFWD_NONE));
      out.stream.append(inner_tokens);
      for (auto g = groups.rbegin(); g != groups.rend(); ++g) out.stream.close_group(*g);
    } else {
      out.stream.push_raw(*p);
    }
  }
  for (auto g = open.rbegin(); g != open.rend(); ++g) out.stream.close_group(g->second);
  return out;
}

// A derive's result, read out of its iofwd_output and owning its texts, so
// that the output can be freed at once.
struct Expansion {
  text::TokenStream stream;  // spans and `source` as the derive set them
  std::string abort;         // the abort message; empty when the derive ran
  bool aborted = false;
};

// Reads `out` and frees it.
inline Expansion take_output(iofwd_output* out) {
  Expansion e;
  if (out->abort_message != nullptr) {
    e.aborted = true;
    e.abort.assign(out->abort_message, out->abort_message_len);
  }
  text::Result<text::TokenStream> read = text::read_output(out->tokens, out->len);
  if (read)
    e.stream = std::move(*read);
  else
    ADD_FAILURE() << "the output cannot be read: " << read.error().first().text;
  iofwd_output_free(out);
  return e;
}

}  // namespace iofwd::testing
