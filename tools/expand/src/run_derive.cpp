// Running a derive through the C ABI, and reading its compile errors.
#include "run_derive.h"

#include <cstdint>
#include <string_view>

#include "cursor.h"
#include "io_forward/abi.h"
#include "text/output.h"
#include "text/unicode.h"

namespace iofwd::expand {
namespace {

using text::view;

// `::std::compile_error! { "message" }` at `c`: its message, the span of its
// first token and of its brace group, and the cursor after it.
bool take_compile_error(Cursor& c, Diagnostic& out) {
  // One-character entries are matched as punctuation, longer ones as identifiers; the test on
  // `want[1]` below tells them apart.
  static const char* const kShape[] = {":", ":", "std", ":", ":", "compile_error", "!"};
  // Matching moves a copy, and `out` is filled only after every check has passed, so a failed
  // match leaves both arguments as they were. `c` must not be at its end, since its span is read
  // before the first eof test.
  Cursor at = c;
  uint32_t start = at->span;
  for (const char* want : kShape) {
    if (at.eof()) return false;
    bool ok = want[1] == '\0' ? is_punct(*at, want[0]) : is_ident(*at, want);
    if (!ok) return false;
    at = at.next();
  }
  if (at.eof() || !is_group(*at)) return false;
  Cursor inside = at.inner();
  // The group must hold exactly one literal and nothing after it.
  if (inside.eof() || !is_literal(*inside) || !inside.next().eof()) return false;
  out.message = string_value(std::string(view(*inside)));
  out.start = start;
  out.end = at->span;
  c = at.next();
  return true;
}

// The end of the item that starts at `c`, in a derive's output: the derives
// write items that end with a brace group (an impl's body, a
// `compile_error!`'s), followed by the next item's `#` or by nothing. A brace
// group before that end is a type's const argument or a where clause's.
Cursor item_end(Cursor c) {
  while (!c.eof()) {
    Cursor after = c.next();
    if (is_group(*c, IOFWD_BRACE) && (after.eof() || is_punct(*after, '#'))) return after;
    c = after;
  }
  return c;
}

// The digit's value, or -1 for any other character; callers test the sign before they use it.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// Decodes a plain quoted literal. Text that does not both start and end with `"`, such as a raw
// string, comes back unchanged.
std::string string_value(const std::string& literal) {
  if (literal.size() < 2 || literal.front() != '"' || literal.back() != '"') return literal;
  std::string_view body(literal.data() + 1, literal.size() - 2);
  std::string out;
  for (size_t i = 0; i < body.size(); ++i) {
    // A backslash in last place is copied as it is, which keeps the read of the character after it
    // inside `body`.
    if (body[i] != '\\' || i + 1 == body.size()) {
      out += body[i];
      continue;
    }
    char e = body[++i];
    switch (e) {
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case '0':
        out += '\0';
        break;
      case '\\':
        out += '\\';
        break;
      case '"':
        out += '"';
        break;
      case '\'':
        out += '\'';
        break;
      case 'x':
        // Both digits must lie inside the body. For `\x41` this gives 4 * 16 + 1 = 65, an `A`.
        if (i + 2 < body.size() && hex_value(body[i + 1]) >= 0 && hex_value(body[i + 2]) >= 0) {
          out += static_cast<char>(hex_value(body[i + 1]) * 16 + hex_value(body[i + 2]));
          i += 2;
        }
        break;
      case 'u': {
        size_t close = body.find('}', i);
        if (i + 1 < body.size() && body[i + 1] == '{' && close != std::string_view::npos) {
          uint32_t c = 0;
          for (size_t j = i + 2; j < close; ++j) {
            if (hex_value(body[j]) >= 0) c = c * 16 + static_cast<uint32_t>(hex_value(body[j]));
          }
          text::append_utf8(out, static_cast<char32_t>(c));
          i = close;
        }
        break;
      }
      case '\n':
        // A line continuation: the newline and the next line's indentation vanish.
        while (i + 1 < body.size() && (body[i + 1] == ' ' || body[i + 1] == '\t' ||
                                       body[i + 1] == '\n' || body[i + 1] == '\r'))
          ++i;
        break;
      // An escape not listed above is kept with its backslash.
      default:
        out += '\\';
        out += e;
    }
  }
  return out;
}

Expansion run_derive(const DeriveCall& call, const CfgSet& cfg) {
  iofwd_output output{};
  iofwd_derive(static_cast<uint32_t>(call.trait), call.input.tokens().data(), call.input.size(),
               &output);

  Expansion result;
  auto panicked = [&](std::string message) {
    result.errors.push_back(Diagnostic{"proc-macro derive panicked", call.path_start, call.path_end,
                                       "message: " + std::move(message)});
  };
  if (output.abort_message != nullptr) {
    panicked(std::string(output.abort_message, output.abort_message_len));
    iofwd_output_free(&output);
    return result;
  }
  // Read out of the output before it is freed; the compiler's bridge would
  // panic on an array it cannot walk, and so does this.
  text::Result<text::TokenStream> read = text::read_output(output.tokens, output.len);
  iofwd_output_free(&output);
  if (!read) {
    panicked("io-forward: the engine returned " + read.error().first().text);
    return result;
  }
  // Compile errors are taken out; everything else is what the derive added.
  const text::TokenStream& added = *read;
  const Token* begin = added.tokens().data();
  Cursor c(begin, begin + added.size());
  Cursor kept_from = c;
  while (!c.eof()) {
    const Cursor item = c;
    bool cfg_dropped = false;  // kept_from is past `item` then
    if (is_punct(*c, '#')) {
      // An item under a false `#[cfg]` is dropped whole.
      const Cursor end = item_end(c);
      if (!configure(c, end, cfg)) {
        append_owned(result.tokens, kept_from.until(item));
        kept_from = c = end;
        continue;
      }
      // As the compiler does, a kept item loses its true `#[cfg]`s.
      while (!c.eof() && is_punct(*c, '#')) {
        const Cursor attr = c;
        c = c.next().next();
        const Cursor inside = attr.next().inner();
        if (!inside.eof() && is_ident(*inside, "cfg")) {
          if (!cfg_dropped) append_owned(result.tokens, kept_from.until(attr));
          kept_from = c;
          cfg_dropped = true;
        }
      }
    }
    Diagnostic d;
    if (take_compile_error(c, d)) {
      // The error goes with the attributes it stood under.
      if (!cfg_dropped) append_owned(result.tokens, kept_from.until(item));
      // On the call site, the compiler says where the error came from.
      if (d.start == 0 && d.end == 0)
        d.note = "this error originates in the derive macro `" + call.path +
                 "` (in Nightly builds, run with -Z macro-backtrace for more info)";
      if (d.start == 0) d.start = call.path_start;
      if (d.end == 0) d.end = call.path_end;
      result.errors.push_back(std::move(d));
      kept_from = c;
    } else if (!c.eof()) {
      c = c.next();
    }
  }
  append_owned(result.tokens, kept_from.until(c));
  return result;
}

}  // namespace iofwd::expand
