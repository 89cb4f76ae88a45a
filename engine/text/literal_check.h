// What the compiler accepts between the quotes of a character, byte or string
// literal: escapes, characters that must be escaped, ASCII-only bodies, NULs
// in C strings.
//
// The lexer finds where a literal ends; this file decides whether its body is
// one the compiler would accept, so that text the compiler rejects does not
// lex as a valid literal here either.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace iofwd::text {

enum class QuotedKind { Char, Byte, Str, ByteStr, CStr, RawStr, RawByteStr, RawCStr };

struct LiteralProblem {
  size_t lo;  // byte offsets into the body
  size_t hi;
  std::string message;
  bool whole_literal = false;  // the compiler underlines the literal, quotes included
};

// Checks the text between the quotes of a literal of `kind`. A carriage return
// directly before a line feed is a line ending and always accepted.
// Precondition: `body` is valid UTF-8.
std::optional<LiteralProblem> check_quoted_body(QuotedKind kind, std::string_view body);

}  // namespace iofwd::text
