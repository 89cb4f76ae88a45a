// Decoding and classification of code points; the tables are generated.
#include "text/unicode.h"

namespace iofwd::text {
namespace {

// Binary search over inclusive ranges, which must be sorted and must not overlap. The candidates
// are the half-open `[lo, hi)`, so an empty table finds nothing.
bool in_table(const unicode_detail::CodePointTable& t, char32_t c) {
  size_t lo = 0, hi = t.size;
  while (lo < hi) {
    size_t mid = lo + (hi - lo) / 2;
    if (c < t.ranges[mid].lo) {
      hi = mid;
    } else if (c > t.ranges[mid].hi) {
      lo = mid + 1;
    } else {
      return true;
    }
  }
  return false;
}

void append_hex_escape(std::string& out, char32_t c) {
  static constexpr char kDigits[] = "0123456789abcdef";
  out += "\\u{";
  int shift = 20;
  while (shift > 0 && ((c >> shift) & 0xF) == 0) shift -= 4;
  for (; shift >= 0; shift -= 4) out += kDigits[(c >> shift) & 0xF];
  out += '}';
}

}  // namespace

// On failure the offset is that of the sequence's lead byte, even when a later byte is the bad
// one. `min` is the smallest code point that needs the sequence's length.
size_t find_invalid_utf8(std::string_view s) {
  size_t i = 0;
  const size_t n = s.size();
  while (i < n) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      ++i;
      continue;
    }
    size_t len;
    char32_t min;
    char32_t c;
    if ((b & 0xE0) == 0xC0) {
      len = 2, min = 0x80, c = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
      len = 3, min = 0x800, c = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
      len = 4, min = 0x10000, c = b & 0x07;
    } else {
      return i;
    }
    // A sequence cut off by the end of the text is invalid; checking here keeps the loop below
    // from reading past it.
    if (n - i < len) return i;
    for (size_t k = 1; k < len; ++k) {
      unsigned char cb = static_cast<unsigned char>(s[i + k]);
      if ((cb & 0xC0) != 0x80) return i;
      c = (c << 6) | (cb & 0x3F);
    }
    // The bits are well placed but the value may not be: C0 80 decodes to 0, below the two-byte
    // minimum 0x80, so it is overlong. Four bytes can also encode values past U+10FFFF.
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return i;
    i += len;
  }
  return std::string_view::npos;
}

// Checks nothing, so it relies on text that find_invalid_utf8 accepts. The lead byte gives the
// length and top bits, and each later byte adds six: E2 82 AC becomes 0x20AC.
size_t decode_utf8(std::string_view s, size_t at, char32_t* out) {
  unsigned char b = static_cast<unsigned char>(s[at]);
  if (b < 0x80) {
    *out = b;
    return 1;
  }
  size_t len = (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : 4;
  char32_t c = b & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
  for (size_t k = 1; k < len; ++k) c = (c << 6) | (static_cast<unsigned char>(s[at + k]) & 0x3F);
  *out = c;
  return len;
}

// Writes the shortest form and does not reject surrogates or values past U+10FFFF. For example,
// U+00E9 becomes C3 A9.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool is_rust_whitespace(char32_t c) {
  switch (c) {
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
    case ' ':
    case 0x85:
    case 0x200E:
    case 0x200F:
    case 0x2028:
    case 0x2029:
      return true;
    default:
      return false;
  }
}

bool is_id_start(char32_t c) {
  // ASCII is answered without the table, which also lets `_` in, as it is not part of XID_Start.
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
  return in_table(unicode_detail::xid_start_table, c);
}

bool is_id_continue(char32_t c) {
  if (c < 0x80) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  }
  return in_table(unicode_detail::xid_continue_table, c);
}

void append_escape_debug(std::string& out, char32_t c) {
  switch (c) {
    case '\0':
      out += "\\0";
      return;
    case '\t':
      out += "\\t";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\\':
    case '\'':
    case '"':
      out += '\\';
      out += static_cast<char>(c);
      return;
    default:
      break;
  }
  // Within ASCII only the control characters and DEL remain to be escaped here; beyond it the
  // table decides.
  bool escaped =
      c < 0x80 ? (c < 0x20 || c == 0x7F) : in_table(unicode_detail::debug_escaped_table, c);
  if (escaped) {
    append_hex_escape(out, c);
  } else {
    append_utf8(out, c);
  }
}

std::string quote_char_for_message(char32_t c) {
  std::string out;
  if (c >= 0x20 && c <= 0x7E) {
    out += static_cast<char>(c);
  } else if (c == '\t') {
    out += "\\t";
  } else if (c == '\r') {
    out += "\\r";
  } else if (c == '\n') {
    out += "\\n";
  } else {
    append_hex_escape(out, c);
  }
  return out;
}

}  // namespace iofwd::text
