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
  struct Args {
    const char* path;
    size_t path_len;
    const char* definition;
    size_t definition_len;
    const char* const* assoc_names;
    const size_t* assoc_lens;
    size_t n_assoc;
    std::string_view path_text;
    std::string_view definition_text;
    std::vector<std::string> assoc;
  } args{path, path_len, definition, definition_len, assoc_names, assoc_lens, n_assoc, {}, {}, {}};
  // Only a pointer is captured: a std::function keeps a callable that small
  // in place, so making it allocates nothing and cannot throw out here.
  Args* a = &args;
  iofwd::bridge::run_derive(
      input,
      [a]() -> iofwd::detail::ExpansionStep {
        a->path_text = text_arg(a->path, a->path_len, "trait path");
        a->definition_text = text_arg(a->definition, a->definition_len, "trait definition");
        if (a->n_assoc != 0 && (a->assoc_names == nullptr || a->assoc_lens == nullptr))
          iofwd::abort_derive("io-forward: null associated type names");
        a->assoc.reserve(a->n_assoc);
        for (size_t i = 0; i < a->n_assoc; ++i)
          a->assoc.emplace_back(
              text_arg(a->assoc_names[i], a->assoc_lens[i], "associated type name"));
        // parse_input runs the step at most once, so it may take the names.
        return [a](iofwd::ast::EnumData data) {
          return iofwd::detail::derive_from_text(data, a->path_text, a->definition_text,
                                                 std::move(a->assoc));
        };
      },
      out);
}
