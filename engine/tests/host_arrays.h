// A host's token arrays built by hand, for the C++ programs that drive the C
// ABI directly (the boundary's tests, the leak driver): entry i gets span
// handle i + 1, as the Rust side gives them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "io_forward/bridge.h"

namespace iofwd::testing {

struct HostArrays {
  std::vector<iofwd_token> tokens;
  std::string text;
  std::vector<size_t> open;

  iofwd_stream view() const { return {tokens.data(), tokens.size(), text.data(), text.size()}; }

  HostArrays& leaf(uint8_t kind, std::string_view s) {
    iofwd_token t{};
    t.kind = kind;
    t.span = static_cast<uint32_t>(tokens.size() + 1);
    t.text_start = static_cast<uint32_t>(text.size());
    t.text_len = static_cast<uint32_t>(s.size());
    text += s;
    tokens.push_back(t);
    return *this;
  }
  HostArrays& ident(std::string_view s) { return leaf(IOFWD_IDENT, s); }
  HostArrays& literal(std::string_view s) { return leaf(IOFWD_LITERAL, s); }
  HostArrays& punct(char c, uint8_t spacing = IOFWD_ALONE) {
    iofwd_token t{};
    t.kind = IOFWD_PUNCT;
    t.punct = static_cast<uint8_t>(c);
    t.spacing = spacing;
    t.span = static_cast<uint32_t>(tokens.size() + 1);
    tokens.push_back(t);
    return *this;
  }
  HostArrays& open_group(uint8_t delimiter) {
    iofwd_token t{};
    t.kind = IOFWD_GROUP;
    t.delimiter = delimiter;
    t.span = static_cast<uint32_t>(tokens.size() + 1);
    open.push_back(tokens.size());
    tokens.push_back(t);
    return *this;
  }
  HostArrays& close_group() {
    tokens[open.back()].size = static_cast<uint32_t>(tokens.size() - open.back() - 1);
    open.pop_back();
    return *this;
  }
};

}  // namespace iofwd::testing
