/*
 * Rebuilds a trait stored as constant tables of token offsets into the pointer-based view that
 * derive_impl writes an impl from.
 */
#include "fixed_trait.h"

namespace iofwd::parse {

void derive_fixed(Derive* d, const ast::EnumData& data, const void* context) {
  const FixedTrait& t = *static_cast<const FixedTrait*>(context);
  // n_methods must not exceed kMaxMethods, nor a method's n_args kMaxArgs.
  TraitItem items[fixed::kMaxMethods];
  Range args[fixed::kMaxMethods][fixed::kMaxArgs];
  for (uint32_t i = 0; i < t.n_methods; ++i) {
    const fixed::Method& m = t.methods[i];
    // Offsets are half-open: begin 3 and end 5 cover tokens 3 and 4.
    for (uint32_t a = 0; a < m.n_args; ++a)
      args[i][a] = Range{t.tokens + m.arg_begin[a], t.tokens + m.arg_end[a]};
    items[i] = TraitItem{kMethod,
                         m.pinned ? kPinned : kSelfOrRef,
                         Range{t.tokens + m.attrs_begin, t.tokens + m.attrs_end},
                         Range{t.tokens + m.sig_begin, t.tokens + m.sig_end},
                         t.tokens + m.ident,
                         args[i],
                         m.n_args,
                         false};
  }
  TraitView trait{};
  trait.path = t.path;
  trait.items = items;
  trait.n_items = t.n_methods;
  trait.holes = t.holes;
  trait.n_holes = t.n_holes;
  trait.extra_bound = t.extra_bound;
  trait.projection = t.projection;
  // The view points into this frame's items and args, so it is valid only until this function
  // returns.
  derive_impl(d, data, trait);
}

}  // namespace iofwd::parse
