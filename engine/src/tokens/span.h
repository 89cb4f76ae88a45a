// Spans: opaque handles for source positions.
//
// The engine never looks inside a span. Whoever produced the tokens decides what
// a handle means: the compiler bridge maps it to the compiler's own span, the
// lexer to an entry of a SourceMap. Handle 0 is always the call site, the span
// that every token the engine creates carries.
#pragma once

#include <cstdint>

namespace iofwd::tokens {

struct Span {
  uint32_t id = 0;

  static constexpr Span call_site() { return Span{0}; }
  constexpr bool is_call_site() const { return id == 0; }
  friend constexpr bool operator==(Span a, Span b) { return a.id == b.id; }
  friend constexpr bool operator!=(Span a, Span b) { return a.id != b.id; }
};

}  // namespace iofwd::tokens
