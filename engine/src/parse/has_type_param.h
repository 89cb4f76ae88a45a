// HasTypeParam: does a type mention one of the enum's type parameters?
//
// Any identifier counts, at any depth: in generic arguments, qualified paths,
// array lengths, macro invocations, as a path segment, and as the name part of
// a lifetime (`'T` is `'` followed by the identifier `T`). Over-counting only
// adds a bound that holds anyway; missing one would make the impl fail.
#pragma once

#include <string>
#include <vector>

#include "syntax/type.h"

namespace iofwd::parse {

class HasTypeParam {
 public:
  explicit HasTypeParam(const std::vector<std::string>& type_param_names)
      : names_(type_param_names) {}

  // Exact text equality; a raw identifier keeps its `r#`.
  bool check_ident(const tokens::Token& ident) const;
  bool visit_type(const syntax::Type& ty) const;
  // Every identifier of the trees in [from, to), at any depth. Stops at the first match.
  bool visit_token_stream(tokens::Cursor from, tokens::Cursor to) const;
  bool visit_token_stream(const tokens::TokenStream& s) const {
    tokens::Cursor c = s.cursor();
    return visit_token_stream(c, tokens::Cursor(c.end(), c.end()));
  }

 private:
  const std::vector<std::string>& names_;
};

}  // namespace iofwd::parse
