// EnumData: the user's enum, validated, with the one wrapped type of each variant.
//
// Parsing is the only place where the user's input is judged. A successful
// parse guarantees: at least one variant, no discriminant, and exactly one
// unnamed field per variant, whose type is copied (spans included) into
// `types` in variant order. The impl builder relies on that and checks none
// of it again.
#pragma once

#include <vector>

#include "syntax/item_enum.h"

namespace iofwd::ast {

class EnumData {
 public:
  // Parses one enum item from `ps` and nothing after it, then validates it.
  static Result<EnumData> parse(syntax::ParseStream& ps);

  // The identifiers of the variants, in declaration order.
  std::vector<const tokens::Token*> variant_idents() const;
  // The wrapped type of each variant, in declaration order.
  const std::vector<syntax::Type>& field_types() const { return types_; }

  const syntax::ItemEnum& item() const { return item_; }
  const syntax::ItemEnum* operator->() const { return &item_; }
  const syntax::ItemEnum& operator*() const { return item_; }

 private:
  EnumData(syntax::ItemEnum item, std::vector<syntax::Type> types)
      : item_(std::move(item)), types_(std::move(types)) {}

  syntax::ItemEnum item_;
  std::vector<syntax::Type> types_;
};

}  // namespace iofwd::ast
