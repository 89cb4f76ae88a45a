// iofwd_derive_trait, the C entry point that takes the trait as Rust text. Kept
// apart from bridge.cpp because it needs the lexer, which a front end with
// its traits already in tokens does not build.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bridge/bridge.h"

namespace iofwd::bridge {
namespace {

std::string_view text_arg(const char* text, size_t len, const char* what) {
  if (len == 0) return {};
  if (text == nullptr) abort_derive(std::string("io-forward: null ") + what);
  return std::string_view(text, len);
}

}  // namespace
}  // namespace iofwd::bridge

extern "C" void iofwd_derive_trait(const iofwd_stream* input, const char* path, size_t path_len,
                                   const char* definition, size_t definition_len,
                                   const char* const* assoc_names, const size_t* assoc_lens,
                                   size_t n_assoc, iofwd_output* out) {
  using iofwd::bridge::text_arg;
  std::string_view path_text;
  std::string_view definition_text;
  std::vector<std::string> assoc;
  iofwd::bridge::run_derive(
      input,
      [&]() -> iofwd::detail::ExpansionStep {
        path_text = text_arg(path, path_len, "trait path");
        definition_text = text_arg(definition, definition_len, "trait definition");
        if (n_assoc != 0 && (assoc_names == nullptr || assoc_lens == nullptr))
          iofwd::abort_derive("io-forward: null associated type names");
        assoc.reserve(n_assoc);
        for (size_t i = 0; i < n_assoc; ++i)
          assoc.emplace_back(text_arg(assoc_names[i], assoc_lens[i], "associated type name"));
        // parse_input runs the step at most once, so it may take the names.
        return [&](iofwd::ast::EnumData data) {
          return iofwd::detail::derive_from_text(data, path_text, definition_text,
                                                 std::move(assoc));
        };
      },
      out);
}
