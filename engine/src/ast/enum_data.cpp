/*
 * Parses an enum and then judges its variants in declaration order, stopping at the first misfit
 * with an error spanned over the offending tokens. Wrapped types are gathered in the same loop, so
 * the type at index i belongs to variant i.
 */
#include "ast/enum_data.h"

namespace iofwd::ast {

using syntax::Fields;
using syntax::ItemEnum;
using syntax::spanning_error;
using syntax::Type;
using syntax::Variant;
using tokens::TokenStream;

namespace {

// Over the variant's attributes, name and fields. A visibility on a variant
// reaches the derive (rustc rejects it only later) but is not part of it.
Error variant_error(const char* message, const Variant& v) {
  TokenStream printed;
  syntax::print_attributes(v.attrs, printed);
  printed.append(v.ident);
  v.fields.print(printed);
  return spanning_error(message, printed);
}

}  // namespace

Result<EnumData> EnumData::parse(syntax::ParseStream& ps) {
  IOFWD_TRY(item, ItemEnum::parse(ps));
  if (item.variants.empty()) {
    TokenStream printed;
    item.print(printed);
    return spanning_error("may not be used on enums without variants", printed);
  }
  std::vector<Type> types;
  types.reserve(item.variants.size());
  for (const Variant& v : item.variants) {
    // Tested before the field count, so `A = 1` is reported for its discriminant and not for
    // having zero fields.
    if (v.discriminant)
      return spanning_error("may not be used on enums with discriminants", v.discriminant->expr);
    size_t count = v.fields.fields.size();
    if (count == 0)
      return variant_error("may not be used on enums with variants with zero fields", v);
    if (count != 1)
      return variant_error("may not be used on enums with variants with multiple fields", v);
    // Only single-field variants get here: `A { x: T }` is rejected as named, while `A {}` has
    // already failed as having zero fields.
    if (v.fields.kind == Fields::Kind::Named)
      return variant_error("may not be used on enums with variants with named fields", v);
    // Copied, not moved, because the item is kept whole beside the types.
    types.push_back(v.fields.fields[0].ty);
  }
  return EnumData(std::move(item), std::move(types));
}

// Returns pointers to the tokens instead of copies, so the result must not outlive this object.
std::vector<const tokens::Token*> EnumData::variant_idents() const {
  std::vector<const tokens::Token*> idents;
  idents.reserve(item_.variants.size());
  for (const Variant& v : item_.variants) idents.push_back(&v.ident_token());
  return idents;
}

}  // namespace iofwd::ast
