// The C ABI boundary: host token arrays in, engine TokenStreams through the
// pipeline, host token arrays out.
//
// The host's array is untrusted input: every field a cursor or a copy relies on
// is checked before the engine sees it, so a malformed array becomes an abort
// message instead of undefined behaviour. The engine's result is checked the
// same way before it is handed back, so a host can rebuild it without checks of
// its own deciding memory safety. Nothing thrown gets past this file: the
// extern "C" functions have no exception specifier in the public header, so
// they forward to noexcept functions that catch everything (as does the text
// entry point in derive_trait_entry.cpp, through run_derive).
#include "bridge/bridge.h"

#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bridge/host_stream.h"
#include "support/result.h"
#include "tokens/token.h"

namespace iofwd::bridge {
namespace {

// What an iofwd_output owns, behind its `internal` pointer.
struct Storage {
  HostStream stream;
  std::string message;
};

// Used when not even the storage for a message can be allocated; static so that
// reporting it allocates nothing.
constexpr std::string_view kOutOfMemory = "io-forward: out of memory";

[[noreturn]] void malformed(const char* which, size_t index, const char* what) {
  std::string m = "io-forward: malformed ";
  m += which;
  m += " token array: entry ";
  m += std::to_string(index);
  m += ' ';
  m += what;
  abort_derive(std::move(m));
}

bool is_punct_char(uint8_t c) {
  // The characters the compiler accepts in a Punct, and no others. A switch
  // rather than a search: every punctuation token of both arrays comes here.
  switch (c) {
    case '=':
    case '<':
    case '>':
    case '!':
    case '~':
    case '+':
    case '-':
    case '*':
    case '/':
    case '%':
    case '^':
    case '&':
    case '|':
    case '@':
    case '.':
    case ',':
    case ';':
    case ':':
    case '#':
    case '$':
    case '?':
    case '\'':
      return true;
    default:
      return false;
  }
}

// Checks everything that conversion and cursors rely on. Fields that a kind does
// not use are ignored, except `size`: cursors skip `size` entries after any
// token, so it must be 0 outside groups.
void validate(const iofwd_token* tokens, size_t len, size_t text_len, const char* which) {
  std::vector<size_t> ends;  // one past the last entry of each open group
  // The innermost open group's end, or `len`: kept rather than recomputed,
  // since this runs once per entry of every input and output.
  size_t limit = len;
  for (size_t i = 0; i < len; ++i) {
    while (limit == i) {
      ends.pop_back();
      limit = ends.empty() ? len : ends.back();
    }
    const iofwd_token& t = tokens[i];
    switch (t.kind) {
      case IOFWD_GROUP:
        if (t.delimiter > IOFWD_NONE) malformed(which, i, "has an unknown delimiter");
        if (t.size > limit - i - 1) malformed(which, i, "is a group that overruns its parent");
        ends.push_back(i + 1 + t.size);
        limit = ends.back();
        continue;
      case IOFWD_PUNCT:
        if (t.spacing > IOFWD_JOINT) malformed(which, i, "has an unknown spacing");
        if (!is_punct_char(t.punct)) malformed(which, i, "is not a punctuation character");
        break;
      case IOFWD_IDENT:
      case IOFWD_LITERAL:
        if (t.text_len == 0) malformed(which, i, "has empty text");
        if (t.text_start > text_len || t.text_len > text_len - t.text_start)
          malformed(which, i, "has text outside the text buffer");
        break;
      default:
        malformed(which, i, "has an unknown kind");
    }
    if (t.size != 0) malformed(which, i, "is not a group but has contents");
  }
}

void publish(iofwd_output* out, std::unique_ptr<Storage> storage) noexcept {
  out->stream = storage->stream.view();
  out->internal = storage.release();
}

void publish_static_abort(iofwd_output* out, std::string_view message) noexcept {
  *out = iofwd_output{};
  out->abort_message = message.data();
  out->abort_message_len = message.size();
}

void publish_abort(iofwd_output* out, std::string_view message) noexcept {
  *out = iofwd_output{};
  try {
    auto storage = std::make_unique<Storage>();
    storage->message.assign(message.data(), message.size());
    out->abort_message = storage->message.data();
    out->abort_message_len = storage->message.size();
    out->internal = storage.release();
  } catch (...) {
    publish_static_abort(out, kOutOfMemory);
  }
}

// Runs `body`, which returns the finished storage, and publishes it or whatever
// stopped it. `out` is written only here, so a failure leaves no partial output.
template <class Body>
void guarded(iofwd_output* out, Body&& body) noexcept {
  if (out == nullptr) return;
  *out = iofwd_output{};
  try {
    publish(out, body());
  } catch (const detail::Abort& abort) {
    publish_abort(out, abort.message);
  } catch (const std::bad_alloc&) {
    publish_static_abort(out, kOutOfMemory);
  } catch (const std::exception& e) {
    publish_abort(out, e.what());
  } catch (...) {
    publish_static_abort(out, "io-forward: the engine threw an unknown exception");
  }
}

std::unique_ptr<Storage> convert_and_run(const iofwd_stream* input,
                                         const detail::ExpansionStep& step) {
  if (input == nullptr) abort_derive("io-forward: no input stream");
  auto storage = std::make_unique<Storage>();
  storage->stream = to_host(detail::parse_input(from_host(*input), step));
  const HostStream& out = storage->stream;
  validate(out.tokens.data(), out.tokens.size(), out.text.size(), "output");
  return storage;
}

void output_free(iofwd_output* out) noexcept {
  if (out == nullptr) return;
  delete static_cast<Storage*>(out->internal);
  *out = iofwd_output{};
}

}  // namespace

tokens::TokenStream from_host(const iofwd_stream& host, const char* which) {
  if (host.len != 0 && host.tokens == nullptr)
    abort_derive(std::string("io-forward: ") + which + " stream without its token array");
  if (host.text_len != 0 && host.text == nullptr)
    abort_derive(std::string("io-forward: ") + which + " stream without its text buffer");
  validate(host.tokens, host.len, host.text_len, which);

  tokens::TokenStream stream;
  stream.reserve(host.len);
  for (size_t i = 0; i < host.len; ++i) {
    const iofwd_token& h = host.tokens[i];
    tokens::Token t;
    t.kind = static_cast<tokens::Kind>(h.kind);
    t.span = tokens::Span{h.span};
    switch (t.kind) {
      case tokens::Kind::Group:
        t.delimiter = static_cast<tokens::Delimiter>(h.delimiter);
        t.size = h.size;
        break;
      case tokens::Kind::Punct:
        t.spacing = static_cast<tokens::Spacing>(h.spacing);
        t.punct = static_cast<char>(h.punct);
        break;
      case tokens::Kind::Ident:
      case tokens::Kind::Literal:
        t.text = std::string_view(host.text + h.text_start, h.text_len);
        break;
    }
    stream.push_raw(std::move(t));
  }
  return stream;
}

HostStream to_host(const tokens::TokenStream& stream) {
  HostStream host;
  const std::vector<tokens::Token>& in = stream.tokens();
  host.tokens.reserve(in.size());
  // One pass to size the text buffer, then plain copies into it: cheaper
  // than growing it token by token.
  size_t text_size = 0;
  for (const tokens::Token& t : in) text_size += t.text.size();
  host.text.resize(text_size);
  size_t text_at = 0;
  for (const tokens::Token& t : in) {
    iofwd_token h{};
    h.kind = static_cast<uint8_t>(t.kind);
    h.span = t.span.id;
    h.size = t.size;
    switch (t.kind) {
      case tokens::Kind::Group:
        h.delimiter = static_cast<uint8_t>(t.delimiter);
        break;
      case tokens::Kind::Punct:
        h.spacing = static_cast<uint8_t>(t.spacing);
        h.punct = static_cast<uint8_t>(t.punct);
        break;
      case tokens::Kind::Ident:
      case tokens::Kind::Literal:
        // Offsets are 32-bit in the ABI.
        if (t.text.size() > UINT32_MAX - text_at)
          abort_derive("io-forward: output text exceeds 4 GiB");
        h.text_start = static_cast<uint32_t>(text_at);
        h.text_len = static_cast<uint32_t>(t.text.size());
        std::memcpy(&host.text[text_at], t.text.data(), t.text.size());
        text_at += t.text.size();
        break;
    }
    host.tokens.push_back(h);
  }
  return host;
}

void run_derive(const iofwd_stream* input, const detail::ExpansionStep& step,
                iofwd_output* out) noexcept {
  guarded(out, [&] { return convert_and_run(input, step); });
}

void run_derive(const iofwd_stream* input, const std::function<detail::ExpansionStep()>& prepare,
                iofwd_output* out) noexcept {
  guarded(out, [&] { return convert_and_run(input, prepare()); });
}

}  // namespace iofwd::bridge

extern "C" void iofwd_output_free(iofwd_output* out) { iofwd::bridge::output_free(out); }
