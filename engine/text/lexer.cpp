// The lexer: Rust source text to token trees, as the compiler's lexer followed
// by its conversion to proc_macro tokens would produce them (edition 2021).
//
// It owns the lexical grammar (comments, identifiers, lifetimes, literals,
// punctuation), the balancing of delimiters with an explicit stack, the
// doc-comment rewrite into `#[doc = "…"]`, and the spans of what it produces.
// Literal bodies are checked by literal_check.cpp, code point classes come from
// unicode.cpp. The first problem found ends lexing with an Error.
#include "text/lexer.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "text/literal_check.h"
#include "text/unicode.h"

namespace iofwd::text {
namespace {

// What peeking past the end of the text sees; not a code point.
constexpr char32_t kEof = 0x110000;

// The characters that are one punctuation token each, from the ABI's one
// table. A `'` is not among them: it only ever starts a lifetime or a literal,
// and the compiler does not count a lifetime as punctuation when it decides
// the spacing of the token before it.
bool is_punct_char(char32_t c) { return c < 0x80 && iofwd::is_punct_char(static_cast<char>(c)); }

bool is_ascii_digit(char32_t c) { return c >= '0' && c <= '9'; }

bool is_ascii_id_continue(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool is_hex_digit(char32_t c) {
  return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Identifiers the compiler refuses to write raw: `r#self` and friends.
bool can_be_raw(std::string_view name) {
  return !(name.empty() || name == "_" || name == "self" || name == "Self" || name == "super" ||
           name == "crate");
}

// The text as the compiler sees it after normalizing line endings to `\n`.
std::string normalize_newlines(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') continue;
    out += s[i];
  }
  return out;
}

enum class DocStyle { None, Outer, Inner };

// Line and column of byte offsets, walked forward from the last answer so that
// a pass over the text in order costs linear time in total.
class LineTracker {
 public:
  explicit LineTracker(std::string_view text) : text_(text) {}

  LineColumn at(size_t offset) {
    if (offset < byte_) {
      byte_ = 0;
      line_ = 1;
      column_ = 1;
    }
    while (byte_ < offset) {
      unsigned char b = static_cast<unsigned char>(text_[byte_]);
      if (b == '\n') {
        ++line_;
        column_ = 1;
      } else if ((b & 0xC0) != 0x80) {
        // Counting lead bytes counts characters, as the compiler's columns do.
        ++column_;
      }
      ++byte_;
    }
    return LineColumn{line_, column_};
  }

 private:
  std::string_view text_;
  size_t byte_ = 0;
  uint32_t line_ = 1;
  uint32_t column_ = 1;
};

struct OpenGroup {
  size_t index;  // of the group entry in the output
  char open;
  size_t lo;
  LineColumn start;
};

class Lexer {
 public:
  Lexer(std::string_view text, SourceMap* map) : text_(text), map_(map), lines_(text) {}

  Result<TokenStream> run() {
    if (text_.size() > UINT32_MAX) {
      return Error("input is too large to lex", 0);
    }
    size_t bad = find_invalid_utf8(text_);
    if (bad != std::string_view::npos) {
      return error_at("input is not valid UTF-8", bad, bad + 1);
    }
    if (text_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
    // Rust text averages more than three bytes a token; growing the buffer
    // instead costs a copy of every token lexed so far.
    out_.reserve(text_.size() / 3 + 4);
    skip_shebang();
    while (true) {
      if (!skip_trivia()) return take_error();
      if (pos_ >= text_.size()) break;
      if (!lex_token()) return take_error();
    }
    if (!groups_.empty()) {
      const OpenGroup& g = groups_.back();
      return error_at(std::string("unclosed delimiter: `") + g.open + "`", g.lo, g.lo + 1);
    }
    return std::move(out_);
  }

 private:
  // ---- Characters ----

  char32_t char_at(size_t at, size_t* len = nullptr) const {
    if (at >= text_.size()) {
      if (len) *len = 0;
      return kEof;
    }
    // Almost all Rust source is ASCII; decoding is for the rest.
    unsigned char b = static_cast<unsigned char>(text_[at]);
    if (b < 0x80) {
      if (len) *len = 1;
      return b;
    }
    char32_t c;
    size_t n = decode_utf8(text_, at, &c);
    if (len) *len = n;
    return c;
  }

  // The code point `n` characters after the current one (0: the current one).
  char32_t nth(size_t n) const {
    size_t at = pos_;
    size_t len = 0;
    char32_t c = char_at(at, &len);
    while (n > 0 && c != kEof) {
      at += len;
      c = char_at(at, &len);
      --n;
    }
    return c;
  }
  char32_t first() const { return char_at(pos_); }
  char32_t second() const { return nth(1); }

  void bump() {
    size_t len;
    char_at(pos_, &len);
    pos_ += len;
  }

  template <class Pred>
  void eat_while(Pred pred) {
    while (true) {
      size_t len;
      char32_t c = char_at(pos_, &len);
      if (c == kEof || !pred(c)) return;
      pos_ += len;
    }
  }

  // An identifier or a literal's suffix, if one starts here.
  void eat_identifier() {
    if (!is_id_start(first())) return;
    bump();
    eat_while(is_id_continue);
  }

  bool starts_with(size_t at, std::string_view s) const { return text_.substr(at, s.size()) == s; }

  // ---- Errors and spans ----

  Error error_at(std::string message, size_t lo, size_t hi) {
    uint32_t span = 0;
    if (map_) {
      // Errors may point back into a token already passed, so they get their
      // own tracker rather than rewinding the one that spans tokens.
      LineTracker lines(text_);
      SpanData d;
      d.lo = static_cast<uint32_t>(lo);
      d.hi = static_cast<uint32_t>(hi);
      d.start = lines.at(lo);
      d.end = lines.at(hi);
      span = map_->add(d);
    }
    return Error(std::move(message), span, span);
  }

  bool fail(std::string message, size_t lo, size_t hi) {
    if (!error_) error_ = error_at(std::move(message), lo, hi);
    return false;
  }

  Error take_error() { return std::move(*error_); }

  uint32_t make_span(size_t lo, size_t hi) {
    if (!map_) return 0;
    SpanData d;
    d.lo = static_cast<uint32_t>(lo);
    d.hi = static_cast<uint32_t>(hi);
    d.start = lines_.at(lo);
    d.end = lines_.at(hi);
    return map_->add(d);
  }

  // ---- Output ----

  void emit_ident(std::string_view text, uint32_t span) { out_.push_ident(text, span); }
  void emit_punct(char c, iofwd_spacing spacing, uint32_t span) {
    out_.push_punct(c, spacing, span);
  }
  void emit_literal(std::string_view text, uint32_t span) { out_.push_literal(text, span); }

  void emit_literal_from(size_t lo) {
    emit_literal(normalize_newlines(text_.substr(lo, pos_ - lo)), make_span(lo, pos_));
  }

  // A literal's suffix, if one starts here; the compiler refuses a bare `_`.
  bool eat_suffix() {
    size_t lo = pos_;
    eat_identifier();
    if (pos_ - lo == 1 && text_[lo] == '_') {
      return fail("underscore literal suffix is not allowed", lo, pos_);
    }
    return true;
  }

  // ---- Trivia ----

  DocStyle line_doc_style(size_t at) const {
    char c2 = at + 2 < text_.size() ? text_[at + 2] : '\0';
    char c3 = at + 3 < text_.size() ? text_[at + 3] : '\0';
    if (c2 == '!') return DocStyle::Inner;
    if (c2 == '/' && c3 != '/') return DocStyle::Outer;
    return DocStyle::None;
  }

  // `/**/` and `/***…` are ordinary comments.
  DocStyle block_doc_style(size_t at) const {
    char c2 = at + 2 < text_.size() ? text_[at + 2] : '\0';
    char c3 = at + 3 < text_.size() ? text_[at + 3] : '\0';
    if (c2 == '!') return DocStyle::Inner;
    if (c2 == '*' && c3 != '*' && c3 != '/') return DocStyle::Outer;
    return DocStyle::None;
  }

  size_t line_end(size_t at) const {
    size_t nl = text_.find('\n', at);
    return nl == std::string_view::npos ? text_.size() : nl;
  }

  // The offset just past the block comment starting at `at`, or npos when it
  // is never closed. Nesting is a counter, however deep it goes.
  size_t block_comment_end(size_t at) const {
    size_t depth = 1;
    size_t i = at + 2;
    while (i < text_.size()) {
      if (text_[i] == '/' && i + 1 < text_.size() && text_[i + 1] == '*') {
        ++depth;
        i += 2;
      } else if (text_[i] == '*' && i + 1 < text_.size() && text_[i + 1] == '/') {
        i += 2;
        if (--depth == 0) return i;
      } else {
        ++i;
      }
    }
    return std::string_view::npos;
  }

  // Skips whitespace and ordinary comments; stops before doc comments, which
  // are tokens.
  bool skip_trivia() {
    while (pos_ < text_.size()) {
      char b = text_[pos_];
      if (b == ' ' || b == '\n' || b == '\t') {
        ++pos_;
        continue;
      }
      size_t len;
      char32_t c = char_at(pos_, &len);
      if (is_rust_whitespace(c)) {
        pos_ += len;
      } else if (starts_with(pos_, "//")) {
        if (line_doc_style(pos_) != DocStyle::None) return true;
        pos_ = line_end(pos_);
      } else if (starts_with(pos_, "/*")) {
        if (block_doc_style(pos_) != DocStyle::None) return true;
        size_t end = block_comment_end(pos_);
        if (end == std::string_view::npos) {
          return fail("unterminated block comment", pos_, text_.size());
        }
        pos_ = end;
      } else {
        return true;
      }
    }
    return true;
  }

  // `#!` at the very start is a shebang line unless what follows it, past
  // whitespace and ordinary comments, is `[`: then it starts an inner attribute.
  void skip_shebang() {
    if (!starts_with(pos_, "#!")) return;
    size_t at = pos_ + 2;
    while (at < text_.size()) {
      size_t len;
      char32_t c = char_at(at, &len);
      if (is_rust_whitespace(c)) {
        at += len;
      } else if (starts_with(at, "//") && line_doc_style(at) == DocStyle::None) {
        at = line_end(at);
      } else if (starts_with(at, "/*") && block_doc_style(at) == DocStyle::None) {
        at = block_comment_end(at);
        if (at == std::string_view::npos) at = text_.size();
      } else {
        break;
      }
    }
    if (at < text_.size() && text_[at] == '[') return;
    pos_ = line_end(pos_);
  }

  // ---- Tokens ----

  bool lex_token() {
    char32_t c = first();
    switch (c) {
      case '/':
        if (starts_with(pos_, "//")) return lex_line_doc();
        if (starts_with(pos_, "/*")) return lex_block_doc();
        return lex_punct();
      case '(':
      case '[':
      case '{':
        open_group(static_cast<char>(c));
        return true;
      case ')':
      case ']':
      case '}':
        return close_group(static_cast<char>(c));
      case '\'':
        return lex_lifetime_or_char();
      case '"': {
        size_t lo = pos_;
        bump();
        return lex_double_quoted(lo, QuotedKind::Str, "unterminated double quote string");
      }
      case 'r':
        return lex_r();
      case 'b':
      case 'c':
        return lex_b_or_c(c);
      default:
        break;
    }
    if (is_ascii_digit(c)) return lex_number();
    if (is_id_start(c)) return lex_ident_or_unknown_prefix(pos_);
    if (is_punct_char(c)) return lex_punct();
    size_t len;
    char_at(pos_, &len);
    return fail("unknown start of token: " + quote_char_for_message(c), pos_, pos_ + len);
  }

  bool lex_punct() {
    size_t lo = pos_;
    char c = text_[pos_];
    bump();
    // The compiler glues punctuation that touches into one token, which
    // proc_macro splits again into joint characters; comments do not touch.
    char32_t next = first();
    bool joint = is_punct_char(next) &&
                 !(next == '/' && (starts_with(pos_, "//") || starts_with(pos_, "/*")));
    emit_punct(c, joint ? IOFWD_JOINT : IOFWD_ALONE, make_span(lo, pos_));
    return true;
  }

  void open_group(char open) {
    size_t lo = pos_;
    bump();
    iofwd_delimiter d = open == '(' ? IOFWD_PARENTHESIS : open == '[' ? IOFWD_BRACKET : IOFWD_BRACE;
    size_t index = out_.open_group(d);
    groups_.push_back(OpenGroup{index, open, lo, map_ ? lines_.at(lo) : LineColumn{}});
  }

  bool close_group(char close) {
    size_t lo = pos_;
    bump();
    if (groups_.empty()) {
      return fail(std::string("unexpected closing delimiter: `") + close + "`", lo, pos_);
    }
    OpenGroup g = groups_.back();
    char expected = g.open == '(' ? ')' : g.open == '[' ? ']' : '}';
    if (close != expected) {
      return fail(std::string("mismatched closing delimiter: `") + close + "`", lo, pos_);
    }
    groups_.pop_back();
    out_.close_group(g.index);
    if (map_) {
      SpanData d;
      d.lo = static_cast<uint32_t>(g.lo);
      d.hi = static_cast<uint32_t>(pos_);
      d.start = g.start;
      d.end = lines_.at(pos_);
      out_.set_group_span(g.index, map_->add(d));
    }
    return true;
  }

  bool lex_line_doc() {
    DocStyle style = line_doc_style(pos_);
    size_t lo = pos_;
    size_t hi = line_end(pos_);
    // A CRLF line ending is a line ending, not part of the comment.
    if (hi > lo && hi < text_.size() && text_[hi - 1] == '\r') --hi;
    pos_ = line_end(pos_);
    return emit_doc(style, lo, hi, text_.substr(lo + 3, hi - lo - 3));
  }

  bool lex_block_doc() {
    DocStyle style = block_doc_style(pos_);
    size_t lo = pos_;
    size_t end = block_comment_end(pos_);
    if (end == std::string_view::npos) {
      return fail("unterminated block doc-comment", lo, text_.size());
    }
    pos_ = end;
    // `/*!*/` is an inner doc comment with nothing in it.
    size_t content_lo = lo + 3;
    size_t content_hi = end - 2;
    std::string_view content =
        content_hi > content_lo ? text_.substr(content_lo, content_hi - content_lo) : "";
    return emit_doc(style, lo, end, content);
  }

  // `#[doc = "…"]`, or `#![doc = "…"]` for an inner comment, every token with
  // the comment's span, as the compiler hands doc comments to proc macros.
  bool emit_doc(DocStyle style, size_t lo, size_t hi, std::string_view raw) {
    for (size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] == '\r' && (i + 1 == raw.size() || raw[i + 1] != '\n')) {
        size_t at = static_cast<size_t>(raw.data() - text_.data()) + i;
        return fail("bare CR not allowed in doc-comment", at, at + 1);
      }
    }
    std::string content = normalize_newlines(raw);
    std::string literal = "\"";
    literal.reserve(content.size() + 2);
    for (size_t i = 0; i < content.size();) {
      char32_t c;
      i += decode_utf8(content, i, &c);
      append_escape_debug(literal, c);
    }
    literal += '"';
    uint32_t span = make_span(lo, hi);
    emit_punct('#', IOFWD_ALONE, span);
    if (style == DocStyle::Inner) emit_punct('!', IOFWD_ALONE, span);
    size_t group = out_.open_group(IOFWD_BRACKET, span);
    emit_ident("doc", span);
    emit_punct('=', IOFWD_ALONE, span);
    emit_literal(std::move(literal), span);
    out_.close_group(group);
    return true;
  }

  bool lex_ident_or_unknown_prefix(size_t lo) {
    bump();
    while (pos_ < text_.size() && is_ascii_id_continue(text_[pos_])) ++pos_;
    eat_while(is_id_continue);
    char32_t next = first();
    // Edition 2021 reserves every `prefix#`, `prefix"…"` and `prefix'…'`.
    if (next == '#' || next == '"' || next == '\'') {
      return fail("prefix `" + std::string(text_.substr(lo, pos_ - lo)) + "` is unknown", lo, pos_);
    }
    emit_ident(std::string(text_.substr(lo, pos_ - lo)), make_span(lo, pos_));
    return true;
  }

  bool lex_r() {
    size_t lo = pos_;
    char32_t c1 = second();
    if (c1 == '#' && is_id_start(nth(2))) {
      pos_ += 2;
      eat_identifier();
      std::string_view name = text_.substr(lo + 2, pos_ - lo - 2);
      if (!can_be_raw(name)) {
        return fail("`" + std::string(name) + "` cannot be a raw identifier", lo, pos_);
      }
      emit_ident(std::string(text_.substr(lo, pos_ - lo)), make_span(lo, pos_));
      return true;
    }
    if (c1 == '#' || c1 == '"') {
      bump();
      return lex_raw_string(lo, QuotedKind::RawStr);
    }
    return lex_ident_or_unknown_prefix(lo);
  }

  bool lex_b_or_c(char32_t prefix) {
    size_t lo = pos_;
    char32_t c1 = second();
    if (prefix == 'b' && c1 == '\'') {
      pos_ += 2;
      return lex_single_quoted(lo, QuotedKind::Byte, "unterminated byte constant");
    }
    if (c1 == '"') {
      pos_ += 2;
      return prefix == 'b' ? lex_double_quoted(lo, QuotedKind::ByteStr,
                                               "unterminated double quote byte string")
                           : lex_double_quoted(lo, QuotedKind::CStr, "unterminated C string");
    }
    char32_t c2 = nth(2);
    if (c1 == 'r' && (c2 == '"' || c2 == '#')) {
      pos_ += 2;
      return lex_raw_string(lo, prefix == 'b' ? QuotedKind::RawByteStr : QuotedKind::RawCStr);
    }
    return lex_ident_or_unknown_prefix(lo);
  }

  // `lo` is where the literal starts, `pos_` where it ends.
  bool check_body(QuotedKind kind, size_t lo, size_t body_lo, size_t body_hi) {
    auto problem = check_quoted_body(kind, text_.substr(body_lo, body_hi - body_lo));
    if (!problem) return true;
    if (problem->whole_literal) return fail(problem->message, lo, pos_);
    return fail(problem->message, body_lo + problem->lo, body_lo + problem->hi);
  }

  // After the opening `"` of a literal starting at `lo`.
  bool lex_double_quoted(size_t lo, QuotedKind kind, const char* unterminated) {
    size_t quote = pos_ - 1;
    size_t body_lo = pos_;
    while (true) {
      if (pos_ >= text_.size()) return fail(unterminated, quote, text_.size());
      char b = text_[pos_];
      if (b == '"') break;
      if (b == '\\' && pos_ + 1 < text_.size() &&
          (text_[pos_ + 1] == '\\' || text_[pos_ + 1] == '"')) {
        pos_ += 2;
      } else {
        ++pos_;
      }
    }
    size_t body_hi = pos_;
    ++pos_;
    if (!eat_suffix()) return false;
    if (!check_body(kind, lo, body_lo, body_hi)) return false;
    emit_literal_from(lo);
    return true;
  }

  // After the `r` of a raw string literal starting at `lo`.
  bool lex_raw_string(size_t lo, QuotedKind kind) {
    size_t hashes = 0;
    while (first() == '#') {
      ++hashes;
      ++pos_;
    }
    char32_t c = first();
    if (c != '"') {
      std::string found = c == kEof ? "end of input" : quote_char_for_message(c);
      size_t len;
      char_at(pos_, &len);
      return fail(
          "found invalid character; only `#` is allowed in raw string delimitation: " + found, lo,
          pos_ + len);
    }
    ++pos_;
    size_t body_lo = pos_;
    size_t body_hi;
    while (true) {
      size_t quote = text_.find('"', pos_);
      if (quote == std::string_view::npos) {
        pos_ = text_.size();
        return fail("unterminated raw string", lo, text_.size());
      }
      pos_ = quote + 1;
      // Only as many `#` as opened it close it: `r#"a"##` is a string and a `#`.
      size_t closing = 0;
      while (closing < hashes && first() == '#') {
        ++closing;
        ++pos_;
      }
      if (closing == hashes) {
        body_hi = quote;
        break;
      }
    }
    if (hashes > 255) {
      return fail(
          "too many `#` symbols: raw strings may be delimited by up to 255 `#` symbols, but "
          "found " +
              std::to_string(hashes),
          lo, pos_);
    }
    if (!eat_suffix()) return false;
    if (!check_body(kind, lo, body_lo, body_hi)) return false;
    emit_literal_from(lo);
    return true;
  }

  // After the opening `'` of a char or byte literal starting at `lo`: scans to
  // the closing quote as the compiler does, giving up at a `/` (likely a
  // comment) or at a line end not followed by a quote.
  bool lex_single_quoted(size_t lo, QuotedKind kind, const char* unterminated) {
    size_t quote = pos_ - 1;
    size_t body_lo = pos_;
    if (second() == '\'' && first() != '\\') {
      bump();
    } else {
      while (true) {
        char32_t c = first();
        if (c == '\'') break;
        if (c == '/' || c == kEof || (c == '\n' && second() != '\'')) {
          return fail(unterminated, quote, pos_);
        }
        if (c == '\\') bump();
        bump();
      }
    }
    size_t body_hi = pos_;
    ++pos_;
    if (!eat_suffix()) return false;
    if (!check_body(kind, lo, body_lo, body_hi)) return false;
    emit_literal_from(lo);
    return true;
  }

  bool lex_lifetime_or_char() {
    size_t lo = pos_;
    bump();
    char32_t c = first();
    // `'x'` is a char; `'x` followed by anything else could be a lifetime.
    bool can_be_lifetime = second() != '\'' && (is_id_start(c) || is_ascii_digit(c));
    if (!can_be_lifetime) {
      return lex_single_quoted(lo, QuotedKind::Char, "unterminated character literal");
    }
    if (c == 'r' && second() == '#' && is_id_start(nth(2))) {
      pos_ += 2;
      eat_identifier();
      if (first() == '\'') return lex_overlong_char(lo);
      std::string_view name = text_.substr(lo + 3, pos_ - lo - 3);
      if (!can_be_raw(name)) {
        return fail("`" + std::string(name) + "` cannot be a raw lifetime", lo, pos_);
      }
      return emit_lifetime(lo);
    }
    bool starts_with_number = is_ascii_digit(c);
    bump();
    eat_while(is_id_continue);
    char32_t next = first();
    if (next == '\'') return lex_overlong_char(lo);
    if (starts_with_number) return fail("lifetimes cannot start with a number", lo, pos_);
    if (next == '#') {
      return fail("prefix `" + std::string(text_.substr(lo, pos_ - lo)) + "` is unknown", lo, pos_);
    }
    return emit_lifetime(lo);
  }

  // `'ab'` or `'r#a'`: what looked like a lifetime ends in a quote, so it is a
  // char literal with too much in it, and the body check says so.
  bool lex_overlong_char(size_t lo) {
    ++pos_;
    if (!check_body(QuotedKind::Char, lo, lo + 1, pos_ - 1)) return false;
    emit_literal_from(lo);
    return true;
  }

  bool emit_lifetime(size_t lo) {
    emit_punct('\'', IOFWD_JOINT, make_span(lo, lo + 1));
    emit_ident(std::string(text_.substr(lo + 1, pos_ - lo - 1)), make_span(lo + 1, pos_));
    return true;
  }

  bool eat_digits(bool hex) {
    bool any = false;
    while (true) {
      char32_t c = first();
      if (c == '_') {
        ++pos_;
      } else if (hex ? is_hex_digit(c) : is_ascii_digit(c)) {
        any = true;
        ++pos_;
      } else {
        return any;
      }
    }
  }

  // A number's digits, then its suffix. Like the compiler, binary and octal
  // numbers eat every decimal digit and complain about the wrong ones, and a
  // `.` belongs to the number only when neither another `.` nor an identifier
  // follows it (`1..2`, `1.foo()`).
  bool lex_number() {
    size_t lo = pos_;
    char32_t first_digit = first();
    bump();
    int base = 10;
    bool empty_int = false;
    bool is_float = false;
    bool empty_exponent = false;
    bool done = false;
    if (first_digit == '0') {
      char32_t c = first();
      if (c == 'b' || c == 'o' || c == 'x') {
        base = c == 'b' ? 2 : c == 'o' ? 8 : 16;
        ++pos_;
        if (!eat_digits(base == 16)) {
          empty_int = true;
          done = true;
        }
      } else if (is_ascii_digit(c) || c == '_') {
        eat_digits(false);
      } else if (c != '.' && c != 'e' && c != 'E') {
        done = true;
      }
    } else {
      eat_digits(false);
    }
    if (!done) {
      char32_t c = first();
      if (c == '.' && second() != '.' && !is_id_start(second())) {
        ++pos_;
        is_float = true;
        if (is_ascii_digit(first())) {
          eat_digits(false);
          if (first() == 'e' || first() == 'E') {
            ++pos_;
            empty_exponent = !eat_exponent();
          }
        }
      } else if (c == 'e' || c == 'E') {
        ++pos_;
        is_float = true;
        empty_exponent = !eat_exponent();
      }
    }
    size_t suffix_lo = pos_;
    if (!eat_suffix()) return false;
    if (empty_int) return fail("no valid digits found for number", lo, suffix_lo);
    if (is_float) {
      if (empty_exponent) return fail("expected at least one digit in exponent", lo, pos_);
      if (base != 10) {
        const char* name = base == 16 ? "hexadecimal" : base == 8 ? "octal" : "binary";
        return fail(std::string(name) + " float literal is not supported", lo, suffix_lo);
      }
    } else if (base == 2 || base == 8) {
      for (size_t i = lo + 2; i < suffix_lo; ++i) {
        char d = text_[i];
        if (d != '_' && d - '0' >= base) {
          return fail("invalid digit for a base " + std::to_string(base) + " literal", i, i + 1);
        }
      }
    }
    emit_literal_from(lo);
    return true;
  }

  bool eat_exponent() {
    if (first() == '-' || first() == '+') ++pos_;
    return eat_digits(false);
  }

  std::string_view text_;
  SourceMap* map_;
  LineTracker lines_;
  size_t pos_ = 0;
  TokenStream out_;
  std::vector<OpenGroup> groups_;
  std::optional<Error> error_;
};

}  // namespace

Result<TokenStream> lex(std::string_view text, SourceMap* map) { return Lexer(text, map).run(); }

}  // namespace iofwd::text
