// Validation of literal bodies, following the compiler's unescaping rules and
// wording its messages the way the compiler does.
#include "text/literal_check.h"

#include "text/unicode.h"

namespace iofwd::text {
namespace {

// The defaults describe an ordinary string literal, so a kind sets only the fields in which it
// differs.
struct Rules {
  bool single = false;          // a char or byte: exactly one character
  bool ascii_only = false;      // bytes and byte strings
  bool unicode_escapes = true;  // `\u{..}`
  bool hex_over_7f = false;     // `\x80` and up
  bool nul_forbidden = false;   // C strings
  bool raw = false;
  // Read only when ascii_only is set, so a kind that sets one must set the other.
  const char* non_ascii_message = "";
  // Read only for the single-character kinds.
  const char* must_escape_prefix = "";  // "character constant" or "byte constant"
};

Rules rules_for(QuotedKind kind) {
  Rules r;
  switch (kind) {
    case QuotedKind::Char:
      r.single = true;
      r.must_escape_prefix = "character constant";
      break;
    case QuotedKind::Byte:
      r.single = true;
      r.ascii_only = true;
      r.unicode_escapes = false;
      r.hex_over_7f = true;
      r.non_ascii_message = "non-ASCII character in byte literal";
      r.must_escape_prefix = "byte constant";
      break;
    case QuotedKind::Str:
      break;
    case QuotedKind::ByteStr:
      r.ascii_only = true;
      r.unicode_escapes = false;
      r.hex_over_7f = true;
      r.non_ascii_message = "non-ASCII character in byte string literal";
      break;
    case QuotedKind::CStr:
      r.hex_over_7f = true;
      r.nul_forbidden = true;
      break;
    case QuotedKind::RawStr:
      r.raw = true;
      break;
    // Raw kinds leave the escape fields at their defaults, because a backslash in a raw body is a
    // plain character and no escape is parsed.
    case QuotedKind::RawByteStr:
      r.raw = true;
      r.ascii_only = true;
      r.non_ascii_message = "non-ASCII character in raw byte string literal";
      break;
    case QuotedKind::RawCStr:
      r.raw = true;
      r.nul_forbidden = true;
      break;
  }
  return r;
}

// Returns -1 for anything but a hex digit, which callers test before using the value.
int hex_value(char32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  return -1;
}

constexpr const char* kNulInCStr = "null characters in C string literals are not supported";

// A single forward pass over the body that stops at the first problem. The helpers share the
// cursor i_, which stands just past whatever was read last, so a span from a saved start to i_
// covers exactly that text. The cursor is not rewound, so an instance serves for one run.
class BodyChecker {
 public:
  BodyChecker(QuotedKind kind, std::string_view body) : rules_(rules_for(kind)), body_(body) {}

  std::optional<LiteralProblem> run() {
    if (rules_.single) return run_single();
    while (i_ < body_.size()) {
      size_t start = i_;
      char32_t c = next();
      // Only the CR is skipped here; the line feed comes round as the next character and passes as
      // plain text. This has to precede the bare CR checks in both the raw and the escaped branch.
      if (c == '\r' && at('\n')) continue;
      if (rules_.raw) {
        if (c == '\r') return problem(start, i_, "bare CR not allowed in raw string");
        if (auto p = check_plain(start, c)) return p;
        continue;
      }
      if (c == '\\') {
        // A backslash before a lone CR is not a continuation; it goes on to escape() and is
        // reported as an unknown escape.
        if (at('\n') || (at('\r') && body_.substr(i_, 2) == "\r\n")) {
          skip_continuation();
          continue;
        }
        char32_t value = 0;
        if (auto p = escape(start, &value)) return p;
        if (rules_.nul_forbidden && value == 0) return problem(start, i_, kNulInCStr);
        continue;
      }
      if (c == '\r') return problem(start, i_, "bare CR not allowed in string, use `\\r` instead");
      if (auto p = check_plain(start, c)) return p;
    }
    return std::nullopt;
  }

 private:
  std::optional<LiteralProblem> run_single() {
    if (i_ == body_.size()) return problem(0, 0, "empty character literal");
    size_t start = i_;
    char32_t c = next();
    // A CRLF pair counts as one line feed, so it is reported as `\n` needing an escape, while the
    // span from start still covers both bytes.
    if (c == '\r' && at('\n')) c = next();
    if (c == '\\') {
      char32_t value = 0;
      if (auto p = escape(start, &value)) return p;
    } else if (c == '\n' || c == '\t' || c == '\'' || c == '\r') {
      // The compiler words a carriage return the same in bytes and chars.
      const char* what = c == '\r' ? "character constant" : rules_.must_escape_prefix;
      return problem(start, i_,
                     std::string(what) + " must be escaped: `" + quote_char_for_message(c) + "`");
    } else if (auto p = check_plain(start, c)) {
      return p;
    }
    // Tested last, so a fault in the first character wins over excess length. For the body `ab`
    // the cursor is at 1 of 2 bytes, and the problem spans both.
    if (i_ != body_.size()) {
      auto p = problem(0, body_.size(), "character literal may only contain one codepoint");
      p->whole_literal = true;
      return p;
    }
    return std::nullopt;
  }

  // Expects the cursor already past c, so that the span includes every byte of a multi-byte
  // character.
  std::optional<LiteralProblem> check_plain(size_t start, char32_t c) {
    if (rules_.ascii_only && c >= 0x80) return problem(start, i_, rules_.non_ascii_message);
    if (rules_.nul_forbidden && c == 0) return problem(start, i_, kNulInCStr);
    return std::nullopt;
  }

  // After a backslash at `start`.
  std::optional<LiteralProblem> escape(size_t start, char32_t* value) {
    if (i_ == body_.size()) return problem(start, i_, "invalid trailing slash in literal");
    char32_t c = next();
    switch (c) {
      case '"':
      case '\'':
      case '\\':
        *value = c;
        return std::nullopt;
      case 'n':
        *value = '\n';
        return std::nullopt;
      case 'r':
        *value = '\r';
        return std::nullopt;
      case 't':
        *value = '\t';
        return std::nullopt;
      case '0':
        *value = 0;
        return std::nullopt;
      case 'x':
        return hex_escape(start, value);
      case 'u':
        return unicode_escape(start, value);
      default:
        // The compiler points at the character after the backslash.
        return problem(start + 1, i_,
                       std::string(rules_.unicode_escapes ? "unknown character escape: `"
                                                          : "unknown byte escape: `") +
                           quote_char_for_message(c) + "`");
    }
  }

  // Entered with the cursor after the `x`; exactly two digits are taken. `\x7F` gives 7 * 16 + 15
  // = 127 and passes everywhere, while `\x80` gives 128 and needs hex_over_7f.
  std::optional<LiteralProblem> hex_escape(size_t start, char32_t* value) {
    int digits[2];
    for (int& d : digits) {
      if (i_ == body_.size()) return problem(start, i_, "numeric character escape is too short");
      size_t at_digit = i_;
      char32_t c = next();
      d = hex_value(c);
      if (d < 0) {
        return problem(
            at_digit, i_,
            "invalid character in numeric character escape: `" + quote_char_for_message(c) + "`");
      }
    }
    *value = static_cast<char32_t>(digits[0] * 16 + digits[1]);
    if (!rules_.hex_over_7f && *value > 0x7F) return problem(start, i_, "out of range hex escape");
    return std::nullopt;
  }

  std::optional<LiteralProblem> unicode_escape(size_t start, char32_t* value) {
    if (!at('{')) return problem(start, i_, "incorrect unicode escape sequence");
    ++i_;
    if (i_ == body_.size()) return problem(start, i_, "unterminated unicode escape");
    size_t first_at = i_;
    char32_t c = next();
    if (c == '_') return problem(first_at, i_, "invalid start of unicode escape: `_`");
    if (c == '}') return problem(start, i_, "empty unicode escape");
    int d = hex_value(c);
    if (d < 0) return invalid_in_unicode(first_at, c);
    uint32_t v = static_cast<uint32_t>(d);
    int n_digits = 1;
    while (true) {
      if (i_ == body_.size()) return problem(start, i_, "unterminated unicode escape");
      size_t here = i_;
      c = next();
      // Underscores after the first digit are separators and do not count towards the six digits.
      if (c == '_') continue;
      if (c == '}') break;
      d = hex_value(c);
      if (d < 0) return invalid_in_unicode(here, c);
      ++n_digits;
      // Past six digits the value is wrong anyway; stop before it overflows.
      if (n_digits <= 6) v = v * 16 + static_cast<uint32_t>(d);
    }
    if (n_digits > 6) return problem(start, i_, "overlong unicode escape");
    if (!rules_.unicode_escapes) return problem(start, i_, "unicode escape in byte string");
    // Surrogates are not characters, and 0x10FFFF is the last code point.
    if (v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) {
      return problem(start, i_, "invalid unicode character escape");
    }
    *value = v;
    return std::nullopt;
  }

  std::optional<LiteralProblem> invalid_in_unicode(size_t at_char, char32_t c) {
    return problem(at_char, i_,
                   "invalid character in unicode escape: `" + quote_char_for_message(c) + "`");
  }

  // The whitespace after a backslash at the end of a line is not part of the string.
  void skip_continuation() {
    // Crosses blank lines as well as indentation. Comparing bytes is enough, as no byte of a
    // multi-byte UTF-8 character equals these ASCII values.
    while (i_ < body_.size()) {
      char b = body_[i_];
      if (b != ' ' && b != '\t' && b != '\n' && b != '\r') break;
      ++i_;
    }
  }

  // Compares one byte, so c must be ASCII; at the end of the body it is false.
  bool at(char c) const { return i_ < body_.size() && body_[i_] == c; }

  // Has no bounds check: callers make sure that i_ is before the end. It also relies on the body
  // being valid UTF-8.
  char32_t next() {
    char32_t c;
    i_ += decode_utf8(body_, i_, &c);
    return c;
  }

  // Offsets are bytes into the body, with hi exclusive.
  static std::optional<LiteralProblem> problem(size_t lo, size_t hi, std::string message) {
    return LiteralProblem{lo, hi, std::move(message)};
  }

  Rules rules_;
  std::string_view body_;
  size_t i_ = 0;
};

}  // namespace

// An empty result means the body is accepted.
std::optional<LiteralProblem> check_quoted_body(QuotedKind kind, std::string_view body) {
  return BodyChecker(kind, body).run();
}

}  // namespace iofwd::text
