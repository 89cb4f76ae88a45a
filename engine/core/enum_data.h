// EnumData: the user's enum, validated, with the one wrapped type of each
// variant.
//
// Parsing is the only place where the user's input is judged. A successful
// parse guarantees at least one variant, no discriminant, and exactly one
// unnamed field per variant, whose type is kept (as a view of the input, spans
// and all) in `types`, in variant order. The impl writer relies on that and
// checks none of it again.
#pragma once

#include "generics.h"

namespace iofwd::ast {

enum FieldsKind : uint8_t { kUnitFields, kNamedFields, kUnnamedFields };

struct Variant {
  Range attrs;
  const Token* ident;
  FieldsKind fields_kind;
  const Token* fields;  // the parenthesis or brace group; null for a unit variant
  uint32_t n_fields;
  Range first_field_attrs;
  Range first_field_type;
  const Token* eq;     // `=` of a discriminant
  Range discriminant;  // the discriminant's expression
};

struct EnumData {
  Range attrs;
  const Token* ident;
  Generics generics;  // with the where clause, if any
  const Token* body;  // the brace group of the variants
  Variant* variants;
  uint32_t n_variants;
  Range* types;  // one per variant

  // enum: attrs visibility `enum` ident generics where-clause?
  //       `{` ( variant `,` )* variant? `}`
  // Parses one enum item and nothing after it, then validates it. On failure
  // writes the one error to report, the first one met, to `p.error`.
  static bool parse(Parser* p, EnumData* out);

  // The identifiers of the variants, in declaration order.
  const Token* variant_ident(uint32_t i) const { return variants[i].ident; }
  // The wrapped type of each variant, in declaration order.
  const Range* field_types() const { return types; }
};

}  // namespace iofwd::ast
