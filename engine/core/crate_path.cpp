#include "crate_path.h"

#include "ident_chars.h"
#include "pinned.h"

namespace iofwd::crate_path {
namespace {

// The texts of the two keys, in AsyncFamily order.
const char* const kKeys[kAsyncFamilies] = {"tokio", "futures_io"};

const char kExpectedList[] =
    "expected `#[io_forward(tokio = \"path\")]` or `#[io_forward(futures_io = \"path\")]`";
const char kExpectedKey[] = "expected `tokio = \"path\"` or `futures_io = \"path\"`";
const char kExpectedString[] = "expected a string literal holding a path, as in `tokio = \"path\"`";
const char kExpectedPath[] =
    "expected a path such as \"tokio\" or \"crate::reexports::tokio\" in the string";

// The attribute `#` [ … ] at `hash` is ours: its path is the one identifier
// `io_forward`.
bool is_ours(const Token* hash) {
  const Range in = unwrapped(hash + 1);
  return in.begin != in.end && is_ident(*in.begin, "io_forward") &&
         (next_tree(in.begin) == in.end || !is_punct(*next_tree(in.begin), ':'));
}

// The span of the last tree of `r`, which must not be empty.
uint32_t last_span(Range r) { return last_tree(r)->span; }

// Rejects our attribute among `attrs`, which belong to a variant or a field.
bool reject_misplaced(Range attrs, const char* message, Error* error) {
  for (const Token* t = attrs.begin; t != attrs.end; t = next_tree(next_tree(t)))
    if (is_ours(t)) return fail_at(error, message, t->span, next_tree(t)->span);
  return true;
}

// The end of the identifier that starts at `body[i]`, or `i` when none does
// there. Its characters, non-ASCII ones too, are those the compiler takes,
// so that every identifier made from it is one it accepts.
size_t scan_ident(Str body, size_t i) {
  uint32_t c = 0;
  size_t len = decode_utf8(body.ptr + i, body.len - i, &c);
  if (len == 0 || !is_ident_start(c)) return i;
  size_t at = i + len;
  while (at < body.len) {
    len = decode_utf8(body.ptr + at, body.len - at, &c);
    if (len == 0 || !is_ident_continue(c)) break;
    at += len;
  }
  return at;
}

enum StringForm { kPlainString, kRawString, kNotAString, kSuffixed };

// The body of a string literal token with no suffix: kPlainString for `"…"`,
// whose escapes are still to decode, kRawString for `r"…"` or `r#"…"#`.
// kSuffixed, with `*suffix` set, for such a string with a suffix
// (`"tokio"suffix`); kNotAString for anything else.
StringForm string_body(const Token& t, Str* body, Str* suffix) {
  const char* s = t.text;
  const size_t n = t.text_len;
  size_t hashes = 0;
  size_t at = 0;
  bool raw = false;
  if (n > 0 && s[0] == 'r') {
    raw = true;
    at = 1;
    while (at < n && s[at] == '#') ++at;
    hashes = at - 1;
  }
  if (at >= n || s[at] != '"') return kNotAString;
  // The closing quote and as many `#` as opened, then the suffix if any.
  size_t close = at + 1;
  for (;; ++close) {
    if (close >= n) return kNotAString;
    if (!raw && s[close] == '\\') {
      ++close;
      continue;
    }
    if (s[close] != '"') continue;
    size_t h = 0;
    while (h < hashes && close + 1 + h < n && s[close + 1 + h] == '#') ++h;
    if (h == hashes) break;
  }
  const size_t after = close + 1 + hashes;
  if (after < n) {
    *suffix = Str{s + after, n - after};
    return kSuffixed;
  }
  *body = Str{s + at + 1, close - at - 1};
  return raw ? kRawString : kPlainString;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Appends `c` to `out` as UTF-8; `c` is a scalar value.
size_t encode_utf8(uint32_t c, char* out) {
  if (c < 0x80) {
    out[0] = static_cast<char>(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = static_cast<char>(0xC0 | (c >> 6));
    out[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (c >> 12));
    out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (c & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (c >> 18));
  out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (c & 0x3F));
  return 4;
}

// The value of a plain string's body: its escapes decoded into the arena, so
// that `"to\x6bio"` names the path `tokio` as rustc reads the string. No
// escape decodes to more bytes than it is written with. rustc has checked the
// escapes; one that no string may hold (`\x80`, a surrogate, an unknown
// letter), which only another host could send, makes it no string: false,
// with the arena untouched when it failed for that reason.
bool decode_escapes(Arena* arena, Str body, Str* out, bool* no_memory) {
  *no_memory = false;
  if (std::memchr(body.ptr, '\\', body.len) == nullptr) {
    *out = body;
    return true;
  }
  char* text = static_cast<char*>(arena_alloc(arena, body.len));
  if (text == nullptr) {
    *no_memory = true;
    return false;
  }
  size_t n = 0;
  for (size_t i = 0; i < body.len;) {
    const char c = body.ptr[i++];
    if (c != '\\') {
      text[n++] = c;
      continue;
    }
    if (i == body.len) return false;
    const char e = body.ptr[i++];
    switch (e) {
      case 'n':
        text[n++] = '\n';
        break;
      case 'r':
        text[n++] = '\r';
        break;
      case 't':
        text[n++] = '\t';
        break;
      case '0':
        text[n++] = '\0';
        break;
      case '\\':
      case '\'':
      case '"':
        text[n++] = e;
        break;
      case '\n':
        // A line continuation: the line break and the white space after it.
        while (i < body.len && is_ascii_space(body.ptr[i])) ++i;
        break;
      case 'x': {
        if (body.len - i < 2) return false;
        const int hi = hex_digit(body.ptr[i]), lo = hex_digit(body.ptr[i + 1]);
        if (hi < 0 || hi > 7 || lo < 0) return false;
        text[n++] = static_cast<char>(hi * 16 + lo);
        i += 2;
        break;
      }
      case 'u': {
        if (i == body.len || body.ptr[i] != '{') return false;
        uint32_t value = 0;
        int digits = 0;
        for (++i; i < body.len && body.ptr[i] != '}'; ++i) {
          if (body.ptr[i] == '_' && digits > 0) continue;
          const int d = hex_digit(body.ptr[i]);
          if (d < 0 || ++digits > 6) return false;
          value = value * 16 + static_cast<uint32_t>(d);
        }
        if (i == body.len || digits == 0 || value > 0x10FFFF ||
            (value >= 0xD800 && value <= 0xDFFF))
          return false;
        ++i;
        n += encode_utf8(value, text + n);
        break;
      }
      default:
        return false;
    }
  }
  *out = Str{text, n};
  return true;
}

// "the string has the suffix `…`; " and kExpectedString, in the arena.
Str suffix_message(Arena* arena, Str suffix) {
  static const char kHead[] = "the string has the suffix `";
  static const char kMiddle[] = "`; ";
  const size_t head = sizeof kHead - 1, middle = sizeof kMiddle - 1;
  const size_t tail = sizeof kExpectedString - 1;
  char* out = static_cast<char*>(arena_alloc(arena, head + suffix.len + middle + tail));
  if (out == nullptr) return Str{kExpectedString, tail};
  std::memcpy(out, kHead, head);
  std::memcpy(out + head, suffix.ptr, suffix.len);
  std::memcpy(out + head + suffix.len, kMiddle, middle);
  std::memcpy(out + head + suffix.len + middle, kExpectedString, tail);
  return Str{out, head + suffix.len + middle + tail};
}

bool segment_is(Str s, const char* word) { return str_eq(s, word, std::strlen(word)); }

// Lexes `body` as a path: an optional leading `::`, then identifiers (raw
// ones too, of any characters Rust allows in one) separated by `::`;
// `crate` and `self` only first, `super` only after other `super`s or
// `self`, no other keyword. The tokens all carry `span` and point into
// `body`. False when `body` is not such a path.
bool lex_path(Arena* arena, Str body, uint32_t span, Range* out) {
  // At most one token per byte, and two for each `::`.
  Token* tokens = static_cast<Token*>(arena_alloc(arena, (body.len + 1) * sizeof(Token)));
  if (tokens == nullptr) return false;
  size_t n = 0;
  size_t i = 0;
  auto skip_space = [&] {
    while (i < body.len && is_ascii_space(body.ptr[i])) ++i;
  };
  auto take_separator = [&] {
    if (i + 1 >= body.len || body.ptr[i] != ':' || body.ptr[i + 1] != ':') return false;
    tokens[n] = Token{};
    tokens[n].kind = IOFWD_PUNCT;
    tokens[n].punct = ':';
    tokens[n].spacing = IOFWD_JOINT;
    tokens[n].span = span;
    tokens[n + 1] = tokens[n];
    tokens[n + 1].spacing = IOFWD_ALONE;
    n += 2;
    i += 2;
    return true;
  };
  skip_space();
  const bool leading = take_separator();
  bool only_prefixes = !leading;  // every segment so far was `self` or `super`
  size_t segments = 0;
  for (;;) {
    skip_space();
    const size_t from = i;
    const bool raw = i + 1 < body.len && body.ptr[i] == 'r' && body.ptr[i + 1] == '#';
    if (raw) i += 2;
    if (i >= body.len) return false;
    const size_t end = scan_ident(body, i);
    if (end == i) return false;
    i = end;
    const Str name{body.ptr + (raw ? from + 2 : from), i - (raw ? from + 2 : from)};
    Token ident{};
    ident.kind = IOFWD_IDENT;
    ident.text = body.ptr + from;
    ident.text_len = static_cast<uint32_t>(i - from);
    ident.span = span;
    const bool first = segments == 0 && !leading;
    if (raw) {
      // Words that cannot be raw identifiers at all.
      if (segment_is(name, "crate") || segment_is(name, "self") || segment_is(name, "super") ||
          segment_is(name, "Self") || segment_is(name, "_"))
        return false;
      only_prefixes = false;
    } else if (segment_is(name, "crate") || segment_is(name, "self")) {
      if (!first) return false;
      only_prefixes = segment_is(name, "self");
    } else if (segment_is(name, "super")) {
      if (!only_prefixes) return false;
    } else {
      // `_` is an identifier token, but no path segment.
      if (is_reserved(ident) || segment_is(name, "_")) return false;
      only_prefixes = false;
    }
    tokens[n++] = ident;
    ++segments;
    skip_space();
    if (i == body.len) break;
    if (!take_separator()) return false;
  }
  *out = Range{tokens, tokens + n};
  return true;
}

// `__pinned(Name)` at `p`, which `#[io_forward::pinned]` writes; `p` ends
// after it. Written by hand it is taken as the attribute would have written
// it, which is sound: the derive it names writes the projection and the
// guards from the enum as it is.
bool read_marker(Parser* p, const Token* hash, CratePaths* out, Error* error) {
  const Token* key = p->pos;
  const Token* list = next_tree(key);
  const Range which =
      list != p->end && is_group(*list, IOFWD_PARENTHESIS) ? inner_of(list) : Range{list, list};
  if (is_empty(which) || next_tree(which.begin) != which.end || !is_ident(*which.begin) ||
      !pinned::reads_marker(*which.begin))
    return fail_at(error,
                   "`__pinned` is written by `#[io_forward::pinned]`: put that attribute above the "
                   "`#[derive]` instead",
                   hash->span, next_tree(hash)->span);
  if (out->pinned_by != nullptr)
    return fail_at(error, "`#[io_forward::pinned]` given twice", hash->span, next_tree(hash)->span);
  out->pinned_by = which.begin;
  bump_n(p, 2);
  return true;
}

// One `key = "path"` entry at `p`; `p` ends after the value. `hash` is the
// attribute's `#`.
bool read_entry(Derive* d, Parser* p, const Token* hash, CratePaths* out, Error* error) {
  const Token* key = p->pos;
  if (!is_ident(*key)) return fail_at(error, kExpectedKey, key->span, key->span);
  if (is_ident(*key, "crate"))
    return fail_at(error,
                   "`crate` would not say which family: use `tokio = \"path\"` or "
                   "`futures_io = \"path\"`",
                   key->span, key->span);
  if (is_ident(*key, "__pinned")) return read_marker(p, hash, out, error);
  // What the attribute once wrote, or a guess at it: the attribute is the
  // way to ask for a projection.
  if (is_ident(*key, "pinned"))
    return fail_at(error,
                   "`pinned` is not a key of `#[io_forward]`: put `#[io_forward::pinned]` above "
                   "the `#[derive]` instead",
                   hash->span, next_tree(hash)->span);
  int family = -1;
  for (int f = 0; f < kAsyncFamilies; ++f)
    if (is_ident(*key, kKeys[f])) family = f;
  if (family < 0)
    return fail_at(error, "unknown key: expected `tokio` or `futures_io`", key->span, key->span);
  if (!is_empty(out->paths[family]))
    return fail_at(error,
                   family == kTokioFamily ? "`tokio` given twice" : "`futures_io` given twice",
                   key->span, key->span);
  bump(p);
  if (!peek_punct(*p, '=') || peek_op(*p, "=="))
    return fail_at(error,
                   family == kTokioFamily ? "expected `= \"path\"` after `tokio`"
                                          : "expected `= \"path\"` after `futures_io`",
                   key->span, key->span);
  const Token* eq = p->pos;
  bump(p);
  if (at_end(*p) || peek_punct(*p, ',')) return fail_at(error, kExpectedString, eq->span, eq->span);
  const Token* value = p->pos;
  if (is_group(*value, IOFWD_NONE)) {
    const Range in = unwrapped(value);
    if (in.begin != in.end && next_tree(in.begin) == in.end && is_literal(*in.begin))
      value = in.begin;
  }
  Str body{"", 0}, suffix{"", 0};
  const StringForm form = is_literal(*value) ? string_body(*value, &body, &suffix) : kNotAString;
  if (form == kSuffixed) {
    *error = Error{suffix_message(&d->arena, suffix), value->span, value->span};
    return false;
  }
  bool no_memory = false;
  if (form == kPlainString && !decode_escapes(&d->arena, body, &body, &no_memory)) {
    if (no_memory) return fail_at(error, kOutOfMemory, value->span, value->span);
    return fail_at(error, kExpectedString, value->span, value->span);
  }
  if (form != kPlainString && form != kRawString) {
    // The value, up to the next comma.
    const Token* last = value;
    while (!at_end(*p) && !peek_punct(*p, ',')) {
      last = p->pos;
      bump(p);
    }
    return fail_at(error, kExpectedString, value->span, last->span);
  }
  bump(p);
  Range path;
  if (!lex_path(&d->arena, body, value->span, &path)) {
    if (d->arena.failed) return fail_at(error, kOutOfMemory, value->span, value->span);
    return fail_at(error, kExpectedPath, value->span, value->span);
  }
  out->paths[family] = path;
  return true;
}

// One `#[io_forward(…)]`.
bool read_attribute(Derive* d, const Token* hash, CratePaths* out, Error* error) {
  const Range in = unwrapped(hash + 1);
  const Token* name = in.begin;
  const Token* after = next_tree(name);
  if (after == in.end) return fail_at(error, kExpectedList, name->span, name->span);
  if (!is_group(*after, IOFWD_PARENTHESIS) || next_tree(after) != in.end) {
    const Range rest{is_group(*after, IOFWD_PARENTHESIS) ? next_tree(after) : after, in.end};
    return fail_at(error, kExpectedList, rest.begin->span, last_span(rest));
  }
  Error unused{Str{"", 0}, 0, 0};
  Parser p = inner(Parser{after, in.end, 0, &d->arena, &unused});
  if (at_end(p)) return fail_at(error, kExpectedKey, after->span, after->span);
  while (!at_end(p)) {
    if (!read_entry(d, &p, hash, out, error)) return false;
    if (at_end(p)) break;
    if (!peek_punct(p, ',')) return fail_at(error, "expected `,`", p.pos->span, p.pos->span);
    bump(&p);
  }
  return true;
}

}  // namespace

bool read_crate_paths(Derive* d, const ast::EnumData& data, CratePaths* out, Error* error) {
  *out = CratePaths{};
  for (const Token* t = data.attrs.begin; t != data.attrs.end; t = next_tree(next_tree(t)))
    if (is_ours(t) && !read_attribute(d, t, out, error)) return false;
  for (uint32_t i = 0; i < data.n_variants; ++i) {
    const ast::Variant& v = data.variants[i];
    if (!reject_misplaced(v.attrs, "`#[io_forward]` belongs on the enum, not on a variant",
                          error) ||
        !reject_misplaced(v.first_field_attrs,
                          "`#[io_forward]` belongs on the enum, not on a field", error))
      return false;
  }
  return true;
}

}  // namespace iofwd::crate_path
