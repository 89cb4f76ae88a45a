// Fuzz target: arbitrary trait definitions through the text entry point, which
// a front end uses for a trait of its own, derived on a few fixed enums.
//
// The input's first line is the trait's path, its second line the supertrait
// associated type names (separated by spaces), and the rest the definition.
// A definition or path the engine cannot use may abort, as it would fail the
// derive of the front end that wrote it; whatever it is, nothing may crash,
// leak or hang, and every other output must be one compile error or one impl
// of the right shape, whose printed text lexes back to the same tokens.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "invariants.h"
#include "io_forward/abi.h"
#include "text/lexer.h"

namespace {

// Plain, generic with every kind of parameter and a where clause, empty, and
// unfit (an error the item itself causes).
constexpr std::string_view kItems[] = {
    "enum E { A(u8), B(::std::vec::Vec<u8>) }",
    "#[doc = \"g\"] pub(crate) enum G<'a, T: ?Sized + 'a, U, const N: usize> where U: Clone "
    "{ A(&'a mut T), B { inner: U }, C([U; N]) }",
    "enum Z {}",
    "enum Bad { A, B(u8) }",
};

std::vector<iofwd::text::TokenStream> lex_items() {
  std::vector<iofwd::text::TokenStream> items;
  for (std::string_view text : kItems) {
    iofwd::text::Result<iofwd::text::TokenStream> lexed = iofwd::text::lex(text);
    if (!lexed) iofwd::fuzz::fail("setup", "a fixed item does not lex");
    items.push_back(iofwd::fuzz::with_entry_spans(*lexed));
  }
  return items;
}

// The text up to the next newline, which `rest` then starts after.
std::string_view take_line(std::string_view& rest) {
  const size_t end = rest.find('\n');
  std::string_view line = rest.substr(0, end);
  rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  return line;
}

std::vector<std::string_view> words(std::string_view line) {
  std::vector<std::string_view> out;
  while (!line.empty()) {
    const size_t space = line.find(' ');
    if (space != 0) out.push_back(line.substr(0, space));
    line = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > iofwd::fuzz::kMaxInput) return -1;  // not added to the corpus
  static const std::vector<iofwd::text::TokenStream> items = lex_items();

  std::string_view rest(reinterpret_cast<const char*>(data), size);
  const std::string_view path = take_line(rest);
  const std::vector<std::string_view> assoc = words(take_line(rest));
  const std::string_view definition = rest;
  std::vector<const char*> names;
  std::vector<size_t> lens;
  for (std::string_view a : assoc) {
    names.push_back(a.data());
    lens.push_back(a.size());
  }

  for (const iofwd::text::TokenStream& item : items) {
    iofwd_output out{};
    iofwd_derive_trait(item.tokens().data(), item.size(), path.data(), path.size(),
                       definition.data(), definition.size(), names.data(), lens.data(),
                       names.size(), &out);
    // The engine keeps a definition's paths and bounds as the runs of tokens
    // they are, so an impl made from a garbled one need not parse; rustc
    // reports it where the derive is used. Its shape must hold all the same.
    iofwd::fuzz::check_output("trait", out, item, iofwd::fuzz::ImplCheck::Shape, "core");
  }
  return 0;
}
