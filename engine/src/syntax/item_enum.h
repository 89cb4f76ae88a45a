// The enum item: attributes, visibility, name, generics, variants.
#pragma once

#include <optional>
#include <vector>

#include "syntax/attribute.h"
#include "syntax/generics.h"
#include "syntax/type.h"

namespace iofwd::syntax {

struct Field {
  std::vector<Attribute> attrs;
  Visibility vis;
  TokenStream name;  // the identifier and `:` of a named field; empty for unnamed ones
  Type ty;
  TokenStream comma;
};

struct Fields {
  enum class Kind { Named, Unnamed, Unit };

  Kind kind = Kind::Unit;
  TokenStream group;  // the whole parenthesis or brace group; empty for unit
  std::vector<Field> fields;

  // fields: `(` ( field `,` )* field? `)` | `{` ( named-field `,` )* named-field? `}` | nothing
  static Result<Fields> parse(ParseStream& ps);
  void print(TokenStream& out) const { out.append(group); }
};

struct Discriminant {
  TokenStream eq_token;
  TokenStream expr;
};

struct Variant {
  std::vector<Attribute> attrs;
  Visibility vis;
  TokenStream ident;
  Fields fields;
  std::optional<Discriminant> discriminant;
  TokenStream comma;

  // variant: attrs visibility ident fields ( `=` expr )?
  static Result<Variant> parse(ParseStream& ps);
  // The variant as written, without the comma after it.
  void print(TokenStream& out) const;
  const Token& ident_token() const { return ident.tokens()[0]; }
};

struct ItemEnum {
  std::vector<Attribute> attrs;
  Visibility vis;
  TokenStream enum_token;
  TokenStream ident;
  Generics generics;
  Span brace_span;
  std::vector<Variant> variants;

  // enum: attrs visibility `enum` ident generics where-clause? `{` ( variant `,` )* variant? `}`
  static Result<ItemEnum> parse(ParseStream& ps);
  void print(TokenStream& out) const;
  const Token& ident_token() const { return ident.tokens()[0]; }
};

// An error over the trees of `printed`: from the first tree's span to the
// last's, passing over trees that print nothing; the call site when there
// are none.
Error spanning_error(std::string message, const TokenStream& printed);

}  // namespace iofwd::syntax
