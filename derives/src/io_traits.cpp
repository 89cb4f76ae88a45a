// The four I/O derives' expansion steps and the C entry points the Rust side
// calls; the traits they forward are in io_trait_definitions.h.
#include "io_traits.h"

#include "bridge/bridge.h"
#include "io_trait_definitions.h"
#include "lib/parse_input.h"

namespace {

using iofwd::ast::EnumData;
using iofwd::tokens::TokenStream;
using namespace iofwd::io_traits;

// A template because each token table is a constexpr `auto` whose type may differ from the next.
// Path and definition must belong to the same trait; nothing here checks that they match.
template <class Path, class Definition>
TokenStream expand(const EnumData& data, const Path& path, const Definition& definition) {
  return iofwd::detail::derive_from_tokens(data, iofwd::tokens::build(path),
                                           iofwd::tokens::build(definition), {});
}

// Handed to the bridge as a callback, so the signature must stay one that `run_derive` accepts.
TokenStream expand_read(EnumData data) {
  return expand(data, kReadPathTokens, kReadDefinitionTokens);
}
TokenStream expand_write(EnumData data) {
  return expand(data, kWritePathTokens, kWriteDefinitionTokens);
}
// Only `seek` is forwarded; `rewind` and `stream_position` keep std's default bodies, which call
// `seek`.
TokenStream expand_seek(EnumData data) {
  return expand(data, kSeekPathTokens, kSeekDefinitionTokens);
}
// `read_until` and `read_line` have defaults in std, but forwarding them lets a wrapped type's own
// versions run.
TokenStream expand_buf_read(EnumData data) {
  return expand(data, kBufReadPathTokens, kBufReadDefinitionTokens);
}

}  // namespace

// Returns nothing, so the caller learns the result through `out`.
extern "C" void iofwd_derive_read(const iofwd_stream* input, iofwd_output* out) {
  iofwd::bridge::run_derive(input, expand_read, out);
}
extern "C" void iofwd_derive_write(const iofwd_stream* input, iofwd_output* out) {
  iofwd::bridge::run_derive(input, expand_write, out);
}
extern "C" void iofwd_derive_seek(const iofwd_stream* input, iofwd_output* out) {
  iofwd::bridge::run_derive(input, expand_seek, out);
}
extern "C" void iofwd_derive_buf_read(const iofwd_stream* input, iofwd_output* out) {
  iofwd::bridge::run_derive(input, expand_buf_read, out);
}
