// Outer attributes (`#[…]`) and visibility (`pub`, `pub(crate)`, `pub(in path)`).
#pragma once

#include <vector>

#include "syntax/parse_stream.h"

namespace iofwd::syntax {

// One outer attribute: `#` and its bracket group, spans kept.
struct Attribute {
  TokenStream tokens;

  // attribute: `#` `[` … `]`
  static Result<Attribute> parse(ParseStream& ps);
  void print(TokenStream& out) const { out.append(tokens); }
};

// Zero or more outer attributes.
Result<std::vector<Attribute>> parse_outer_attributes(ParseStream& ps);
void print_attributes(const std::vector<Attribute>& attrs, TokenStream& out);

// A visibility; empty when inherited.
struct Visibility {
  TokenStream tokens;

  // visibility: ( `pub` ( `(` ( `crate` | `self` | `super` | `in` path ) `)` )? )?
  // A group after `pub` that holds anything else is left alone: in a tuple field
  // `pub (u8, u16)` it is the field's type. A visibility passed through a
  // macro as `$v:vis` arrives as an invisible group, possibly empty.
  static Visibility parse(ParseStream& ps);
  void print(TokenStream& out) const { out.append(tokens); }
};

}  // namespace iofwd::syntax
