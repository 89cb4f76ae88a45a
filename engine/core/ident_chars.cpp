// UTF-8 decoding and the identifier classes; the table is generated
// (ident_chars_table.cpp).
#include "ident_chars.h"

namespace iofwd {
namespace {

// The class bits of a non-ASCII code point: 0, 1 (continue) or 3 (start).
uint32_t class_of(uint32_t c) {
  using ident_chars_detail::kClassChangeCount;
  using ident_chars_detail::kClassChanges;
  // The last change at or before `c`; the table starts at U+0080.
  size_t lo = 0, hi = kClassChangeCount;
  while (hi - lo > 1) {
    const size_t mid = lo + (hi - lo) / 2;
    if ((kClassChanges[mid] >> 2) <= c)
      lo = mid;
    else
      hi = mid;
  }
  return kClassChanges[lo] & 3;
}

bool is_ascii_start(uint32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

}  // namespace

size_t decode_utf8(const char* s, size_t n, uint32_t* c) {
  const unsigned char b = static_cast<unsigned char>(s[0]);
  size_t len;
  uint32_t min;
  if (b < 0x80) {
    *c = b;
    return 1;
  } else if ((b & 0xE0) == 0xC0) {
    len = 2, min = 0x80, *c = b & 0x1F;
  } else if ((b & 0xF0) == 0xE0) {
    len = 3, min = 0x800, *c = b & 0x0F;
  } else if ((b & 0xF8) == 0xF0) {
    len = 4, min = 0x10000, *c = b & 0x07;
  } else {
    return 0;
  }
  if (n < len) return 0;
  for (size_t k = 1; k < len; ++k) {
    const unsigned char cb = static_cast<unsigned char>(s[k]);
    if ((cb & 0xC0) != 0x80) return 0;
    *c = (*c << 6) | (cb & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF.
  if (*c < min || *c > 0x10FFFF || (*c >= 0xD800 && *c <= 0xDFFF)) return 0;
  return len;
}

bool is_ident_start(uint32_t c) { return c < 0x80 ? is_ascii_start(c) : class_of(c) == 3; }

bool is_ident_continue(uint32_t c) {
  return c < 0x80 ? is_ascii_start(c) || (c >= '0' && c <= '9') : (class_of(c) & 1) != 0;
}

}  // namespace iofwd
