// A trait definition known at compile time, as the impl writer reads it.
//
// The derives this crate ships hand the engine their traits as tables
// (fixed.h) rather than text, so a derive never lexes or parses a trait.
#pragma once

#include "enum_impl.h"
#include "fixed.h"

namespace iofwd::parse {

struct FixedTrait {
  Range path;           // the trait's path, as a table of its own
  const Token* tokens;  // the definition's table, which the methods index
  const fixed::Method* methods;
  uint32_t n_methods;
  // What `$0` … in the tables stand for, and a bound every wrapped type must
  // also meet; see TraitView.
  const Range* holes;
  uint32_t n_holes;
  Range extra_bound;
  const Token* projection;
};

template <size_t N, size_t P>
constexpr FixedTrait fixed_trait(const fixed::Trait<N>& def, const fixed::Tokens<P>& path) {
  return FixedTrait{fixed::range(path),      def.def.tokens, def.methods, def.n_methods, nullptr, 0,
                    Range{nullptr, nullptr}, nullptr};
}

// An expansion step (detail::ExpansionStep) whose context is a FixedTrait.
void derive_fixed(Derive* d, const ast::EnumData& data, const void* fixed_trait);

}  // namespace iofwd::parse
