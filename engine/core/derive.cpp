// The pipeline every derive runs, the compile-error form, and the C ABI's
// boundary: the host's array checked, the output published.
//
// The host's array is untrusted: every field that a walk relies on is checked
// before the engine reads it, so a malformed array is an abort message
// instead of undefined behaviour.
#include "derive.h"

#include <cstdio>
#include <cstdlib>

namespace iofwd {

const Token* made_ident(Derive* d, Str prefix, Str suffix) {
  const size_t len = prefix.len + suffix.len;
  char* text = static_cast<char*>(arena_alloc(&d->arena, len + 1));
  Token* t = static_cast<Token*>(arena_alloc(&d->arena, sizeof(Token)));
  if (text == nullptr || t == nullptr) return nullptr;
  std::memcpy(text, prefix.ptr, prefix.len);
  std::memcpy(text + prefix.len, suffix.ptr, suffix.len);
  text[len] = '\0';
  *t = Token{};
  t->kind = IOFWD_IDENT;
  t->text = text;
  t->text_len = static_cast<uint32_t>(len);
  return t;
}

void derive_abort(Derive* d, const char* message, size_t len) {
  if (derive_aborted(*d)) return;
  d->abort = arena_copy(&d->arena, message, len);
  // Even a message that cannot be copied must end the derive.
  if (d->arena.failed) d->abort = kOutOfMemoryStr;
}

namespace {

// Aborts for entry `index`; returns false, for `return malformed(…)`.
bool malformed(Derive* d, size_t index, const char* what) {
  char message[160];
  const int n = std::snprintf(message, sizeof message,
                              "io-forward: malformed input token array: entry %zu %s", index, what);
  derive_abort(d, message, n > 0 ? static_cast<size_t>(n) : 0);
  return false;
}

bool fail(Derive* d, const char* message) {
  derive_abort(d, message, std::strlen(message));
  return false;
}

// Checks everything that parsing relies on. Fields that a kind does not use
// are ignored, except `size`: walks skip `size` entries after any token, so
// it must be 0 outside groups.
bool validate(Derive* d) {
  const Token* t = d->input;
  const size_t len = d->input_len;
  if (len != 0 && t == nullptr) return fail(d, "io-forward: input stream without its token array");
  // Source indices are 32-bit.
  if (len >= UINT32_MAX) return fail(d, "io-forward: the input has too many tokens");
  // The ends of the open groups, innermost last, and the innermost one's
  // end (or `len`) kept at hand: this runs once per entry of every input.
  List<size_t> ends;
  size_t limit = len;
  for (size_t i = 0; i < len; ++i) {
    while (limit == i) {
      --ends.len;
      limit = ends.len == 0 ? len : ends.items[ends.len - 1];
    }
    switch (t[i].kind) {
      case IOFWD_GROUP: {
        if (t[i].delimiter > IOFWD_NONE) return malformed(d, i, "has an unknown delimiter");
        if (t[i].size > limit - i - 1)
          return malformed(d, i, "is a group that overruns its parent");
        size_t* end = list_push(&d->arena, &ends);
        if (end == nullptr) return fail(d, kOutOfMemory);
        *end = limit = i + 1 + t[i].size;
        continue;
      }
      case IOFWD_PUNCT:
        if (t[i].spacing > IOFWD_JOINT) return malformed(d, i, "has an unknown spacing");
        if (t[i].punct != '\'' && !is_punct_char(static_cast<char>(t[i].punct)))
          return malformed(d, i, "is not a punctuation character");
        break;
      case IOFWD_IDENT:
      case IOFWD_LITERAL:
        if (t[i].text_len == 0) return malformed(d, i, "has empty text");
        if (t[i].text == nullptr) return malformed(d, i, "has no text");
        break;
      case IOFWD_RUN:
        return malformed(d, i, "is a run marker, which only an output holds");
      default:
        return malformed(d, i, "has an unknown kind");
    }
    if (t[i].size != 0) return malformed(d, i, "is not a group but has contents");
  }
  return true;
}

// The message as a Rust string literal, in the arena.
Str string_literal(Arena* a, Str text) {
  static const char kHex[] = "0123456789abcdef";
  // At most `\u{xx}` (6 bytes) per byte, and the quotes.
  char* out = static_cast<char*>(arena_alloc(a, text.len * 6 + 2));
  // Never published: the failed arena ends the derive with kOutOfMemory.
  if (out == nullptr) return Str{"\"\"", 2};
  size_t n = 0;
  out[n++] = '"';
  for (size_t i = 0; i < text.len; ++i) {
    const unsigned char c = static_cast<unsigned char>(text.ptr[i]);
    const char* escape = nullptr;
    switch (c) {
      case '"':
        escape = "\\\"";
        break;
      case '\\':
        escape = "\\\\";
        break;
      case '\n':
        escape = "\\n";
        break;
      case '\r':
        escape = "\\r";
        break;
      case '\t':
        escape = "\\t";
        break;
      case '\0':
        escape = "\\0";
        break;
      default:
        break;
    }
    if (escape != nullptr) {
      out[n++] = escape[0];
      out[n++] = escape[1];
    } else if (c < 0x20 || c == 0x7f) {
      std::memcpy(out + n, "\\u{", 3);
      n += 3;
      out[n++] = kHex[c >> 4];
      out[n++] = kHex[c & 0xf];
      out[n++] = '}';
    } else {
      out[n++] = static_cast<char>(c);
    }
  }
  out[n++] = '"';
  return Str{out, n};
}

// What an iofwd_output owns, behind `internal`.
struct Owned {
  Arena arena;
  TokenBuf out;
};

void publish_static_abort(iofwd_output* out, const char* message, size_t len) {
  *out = iofwd_output{};
  out->abort_message = message;
  out->abort_message_len = len;
}

// Hands the derive's tokens or its abort to `out`, and with them its memory.
void publish(Derive* d, iofwd_output* out) {
  *out = iofwd_output{};
  if (!derive_aborted(*d) && d->out.too_large)
    derive_abort(d, "io-forward: the output has too many tokens", 42);
  else if (!derive_aborted(*d) && (d->out.failed || d->arena.failed))
    derive_abort(d, kOutOfMemoryStr.ptr, kOutOfMemoryStr.len);
  Owned* owned = static_cast<Owned*>(std::malloc(sizeof(Owned)));
  if (owned == nullptr || (derive_aborted(*d) && d->arena.failed)) {
    std::free(owned);
    arena_free(&d->arena);
    buf_free(&d->out);
    publish_static_abort(out, kOutOfMemoryStr.ptr, kOutOfMemoryStr.len);
    return;
  }
  owned->arena = d->arena;
  owned->out = d->out;
  if (derive_aborted(*d)) {
    buf_free(&owned->out);
    out->abort_message = d->abort.ptr;
    out->abort_message_len = d->abort.len;
  } else {
    out->tokens = owned->out.data;
    out->len = owned->out.len;
  }
  out->internal = owned;
}

}  // namespace

namespace detail {

void to_compile_error(Derive* d, const Error& error) {
  TokenBuf* out = &d->out;
  buf_punct(out, ':', IOFWD_JOINT, error.start);
  buf_punct(out, ':', IOFWD_ALONE, error.start);
  buf_ident(out, d->error_crate == ErrorCrate::kCore ? "core" : "std", error.start);
  buf_punct(out, ':', IOFWD_JOINT, error.start);
  buf_punct(out, ':', IOFWD_ALONE, error.start);
  buf_ident(out, "compile_error", error.start);
  buf_punct(out, '!', IOFWD_ALONE, error.start);
  const size_t group = buf_open(out, IOFWD_BRACE, error.end);
  buf_literal(out, string_literal(&d->arena, error.message), error.end);
  buf_close(out, group);
}

void parse_input(Derive* d, ExpansionStep step, const void* context) {
  Error error{Str{"", 0}, 0, 0};
  Parser p = parser_of(Range{d->input, d->input + d->input_len}, &d->arena, &error);
  ast::EnumData data;
  if (!ast::EnumData::parse(&p, &data) || !expect_end(&p)) {
    to_compile_error(d, error);
    return;
  }
  step(d, data, context);
}

void abort_output(iofwd_output* out, const char* message) {
  if (out != nullptr) publish_static_abort(out, message, std::strlen(message));
}

void run_derive(const Token* tokens, size_t len, ExpansionStep step, const void* context,
                iofwd_output* out, ErrorCrate error_crate) {
  if (out == nullptr) return;
  Derive d{tokens, len, Arena{}, TokenBuf{}, Str{nullptr, 0}, error_crate};
  d.out.input = tokens;
  d.out.input_len = len;
  if (validate(&d)) parse_input(&d, step, context);
  publish(&d, out);
}

void run_attribute(const Token* tokens, size_t args_len, size_t len, AttributeStep step,
                   iofwd_output* out) {
  if (out == nullptr) return;
  Derive d{tokens, len, Arena{}, TokenBuf{}, Str{nullptr, 0}, ErrorCrate::kStd};
  d.out.input = tokens;
  d.out.input_len = len;
  if (validate(&d)) {
    // The two parts must each be whole trees: a group of the arguments that
    // ran on into the item would make both ranges lie.
    if (args_len > len) {
      fail(&d, "io-forward: the attribute's arguments are longer than the input");
    } else {
      const Token* split = tokens + args_len;
      const Token* t = tokens;
      while (t < split) t = next_tree(t);
      if (t != split)
        fail(&d, "io-forward: the attribute's arguments end inside a group");
      else
        step(&d, Range{tokens, split}, Range{split, tokens + len});
    }
  }
  publish(&d, out);
}

}  // namespace detail
}  // namespace iofwd

extern "C" uint32_t iofwd_abi_version(void) { return IOFWD_ABI_VERSION; }

extern "C" void iofwd_output_free(iofwd_output* out) {
  if (out == nullptr) return;
  iofwd::Owned* owned = static_cast<iofwd::Owned*>(out->internal);
  if (owned != nullptr) {
    iofwd::arena_free(&owned->arena);
    iofwd::buf_free(&owned->out);
    std::free(owned);
  }
  *out = iofwd_output{};
}
