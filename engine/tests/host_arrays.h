// A host's token array built by hand, for the C++ programs that drive the C
// ABI directly (the boundary's tests, the leak driver): entry i gets span
// handle i + 1, as the Rust side gives them, and every text lives as long as
// the builder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "io_forward/abi.h"

namespace iofwd::testing {

class HostArrays {
 public:
  const iofwd_token* data() const { return tokens.data(); }
  size_t size() const { return tokens.size(); }

  HostArrays& leaf(iofwd_kind kind, std::string_view s) {
    texts_.push_back(std::make_unique<std::string>(s));
    iofwd_token t{};
    t.kind = static_cast<uint8_t>(kind);
    t.span = next_span();
    t.text = texts_.back()->data();
    t.text_len = static_cast<uint32_t>(s.size());
    tokens.push_back(t);
    return *this;
  }
  HostArrays& ident(std::string_view s) { return leaf(IOFWD_IDENT, s); }
  HostArrays& literal(std::string_view s) { return leaf(IOFWD_LITERAL, s); }
  HostArrays& punct(char c, iofwd_spacing spacing = IOFWD_ALONE) {
    iofwd_token t{};
    t.kind = IOFWD_PUNCT;
    t.punct = static_cast<uint8_t>(c);
    t.spacing = static_cast<uint8_t>(spacing);
    t.span = next_span();
    tokens.push_back(t);
    return *this;
  }
  HostArrays& open_group(iofwd_delimiter delimiter) {
    iofwd_token t{};
    t.kind = IOFWD_GROUP;
    t.delimiter = static_cast<uint8_t>(delimiter);
    t.span = next_span();
    open_.push_back(tokens.size());
    tokens.push_back(t);
    return *this;
  }
  HostArrays& close_group() {
    tokens[open_.back()].size = static_cast<uint32_t>(tokens.size() - open_.back() - 1);
    open_.pop_back();
    return *this;
  }

  // The entries, open to damage by a test.
  std::vector<iofwd_token> tokens;

 private:
  uint32_t next_span() const { return static_cast<uint32_t>(tokens.size() + 1); }

  std::vector<std::unique_ptr<std::string>> texts_;
  std::vector<size_t> open_;
};

}  // namespace iofwd::testing
